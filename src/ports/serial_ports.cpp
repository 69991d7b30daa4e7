/*
 * Lists the serial devices of the system, finds one by name, reads back the speed of an open port
 * and explains why a port did not open. scan() fills the device records and attachStableNames adds
 * the link names, so findDevice can match either name. A failed open goes through
 * classifyOpenFailure, whose PortProblem selects the reason and fix that the explaining functions
 * put together. On Unix the device file itself is consulted; elsewhere the error of the serial
 * library decides alone.
 */
#include "ports/serial_ports.h"

#include "ports/adapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <iterator>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace nx410 {

namespace {

// "ttyUSB10" -> ("ttyUSB", 10); a name without a trailing number -> (name, -1).
std::pair<QString, qlonglong> splitTrailingNumber(const QString& name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit())
        --digits;
    if (digits == name.size())
        return {name, -1};
    // A run of digits too long for qlonglong reads as 0; naturalLess then falls back to comparing
    // the full names.
    return {name.left(digits), name.mid(digits).toLongLong()};
}

// Orders by prefix without regard to case, then by number, so "ttyUSB2" comes before "ttyUSB10".
// The -1 of a name without a number puts it ahead of the numbered ones. The plain comparison at
// the end separates names equal in both, such as "ttyS1" and "ttyS01".
bool naturalLess(const QString& a, const QString& b)
{
    const auto [prefixA, numberA] = splitTrailingNumber(a);
    const auto [prefixB, numberB] = splitTrailingNumber(b);
    if (const int c = QString::compare(prefixA, prefixB, Qt::CaseInsensitive); c != 0)
        return c < 0;
    if (numberA != numberB)
        return numberA < numberB;
    return a < b;
}

// "\\.\COM7" and "com7" both mean COM7.
QString windowsName(const QString& name)
{
    QString n = name;
    // The escaped literal stands for four characters, which is why four are cut off.
    if (n.startsWith(QStringLiteral("\\\\.\\")))
        n = n.mid(4);
    return n;
}

bool sameName(const QString& a, const QString& b)
{
    // A device may have no stable name; an empty text must not match anything.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Without a slash on either side the names are compared as Windows port names, ignoring case.
    // Paths with a slash must match exactly, since case matters in Unix file names.
    if (!a.contains('/') && !b.contains('/'))
        return QString::compare(windowsName(a), windowsName(b), Qt::CaseInsensitive) == 0;
    return a == b;
}

} // namespace

QString SerialDevice::usbId() const
{
    if (!usb)
        return {};
    return QStringLiteral("%1:%2").arg(vendorId, 4, 16, QChar('0')).arg(productId, 4, 16, QChar('0'));
}

// Works on its own copy and leaves the caller's list as it was. USB adapters come first, then the
// rest, each group in natural order of path.
QList<SerialDevice> sortDevices(QList<SerialDevice> devices)
{
    std::stable_sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
        if (a.usb != b.usb)
            return a.usb;
        return naturalLess(a.path, b.path);
    });
    return devices;
}

// The result points into `devices`: the list must outlive it and stay unchanged meanwhile, so do
// not pass a temporary. Null means no match or a blank name.
const SerialDevice* findDevice(const QList<SerialDevice>& devices, const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    for (const SerialDevice& d : devices)
        if (sameName(d.path, wanted) || sameName(d.stableName, wanted))
            return &d;
    // A link typed by hand (a by-id or by-path name) leads to the device's path.
    const QString target = QFileInfo(wanted).canonicalFilePath();
    // The canonical path is empty when the name leads nowhere. When it equals the wanted name, the
    // loop above has already compared it.
    if (!target.isEmpty() && target != wanted)
        for (const SerialDevice& d : devices)
            if (d.path == target)
                return &d;
    return nullptr;
}

void attachStableNames(QList<SerialDevice>& devices, const QString& directory)
{
    const QDir dir(directory);
    if (!dir.exists())
        return;
    // QDir::System is needed because a link to a device node does not count as a regular file.
    // Sorting by name makes the choice below the same on each run when several links lead to one
    // device.
    const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (SerialDevice& device : devices) {
        const QString devicePath = QFileInfo(device.path).canonicalFilePath();
        // A link that leads nowhere also has an empty canonical path, so a vanished device would
        // otherwise be matched with a dangling link.
        if (devicePath.isEmpty())
            continue;
        for (const QFileInfo& link : links) {
            if (link.isSymLink() && link.canonicalFilePath() == devicePath) {
                device.stableName = link.absoluteFilePath();
                break;
            }
        }
    }
}

QList<SerialDevice> SystemSerialPorts::scan() const
{
    QList<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice d;
#ifdef Q_OS_WIN
        d.path = info.portName();
#else
        d.path = info.systemLocation();
#endif
        d.description = info.description();
        d.manufacturer = info.manufacturer();
        d.serialNumber = info.serialNumber();
        // Both ids must be present, because the chip lookup needs the pair.
        d.usb = info.hasVendorIdentifier() && info.hasProductIdentifier();
        d.vendorId = info.vendorIdentifier();
        d.productId = info.productIdentifier();
#ifdef Q_OS_UNIX
        // Asks for reading and writing together, as the port is opened for both. Outside Unix the
        // field keeps its initial value.
        d.accessible = ::access(QFile::encodeName(d.path).constData(), R_OK | W_OK) == 0;
#endif
        devices << d;
    }
    attachStableNames(devices);
    return devices;
}

// Asks the terminal driver rather than QSerialPort, which would only repeat the speed requested.
// Empty when the port is closed, the query fails or the speed has no row; callers must take that
// as unknown, not as wrong.
std::optional<qint32> lineRateSet(const QSerialPort& port)
{
#ifdef Q_OS_UNIX
    if (!port.isOpen())
        return std::nullopt;
    termios tio{};
    if (::tcgetattr(port.handle(), &tio) != 0)
        return std::nullopt;
    // The driver writes back the speed it could set (a CP210x asked for 150 says 300).
    // Speeds outside the classic set read as a code that names no rate: nothing to tell then.
    struct Code {
        speed_t code;
        qint32 baud;
    };
    // The B constants need not equal the rate they name (on Linux they are bit codes), so they are
    // translated by table.
    static constexpr Code kCodes[] = {
        {B50, 50},     {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},      {B200, 200},
        {B300, 300},   {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},    {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    const speed_t speed = ::cfgetospeed(&tio);
    for (const Code& c : kCodes)
        if (c.code == speed)
            return c.baud;
    return std::nullopt;
#else
    Q_UNUSED(port);
    return std::nullopt;
#endif
}

QString deviceGroup(const QString& device)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0)
        return {};
    // Group 0 gives an empty text, so the hint does not tell a user to join root's group. getgrgid
    // returns null for an id without an entry, and its result may be overwritten by a later call,
    // so the name is copied at once.
    if (const group* g = ::getgrgid(st.st_gid); g && st.st_gid != 0)
        return QString::fromLocal8Bit(g->gr_name);
    return {};
#else
    Q_UNUSED(device);
    return {};
#endif
}

namespace {

QString groupHint(const QString& group)
{
    return QStringLiteral("Dodaj użytkownika do grupy \"%1\" (sudo usermod -aG %1 $USER) i zaloguj się ponownie.")
        .arg(group);
}

QString chooseElsewhere(const QString& whereToChoose)
{
    return whereToChoose.isEmpty() ? QString() : QStringLiteral(" Inny port wybierzesz w %1.").arg(whereToChoose);
}

// Every port problem in the user's words: the reason, and what to do about it.
struct ProblemText {
    PortProblem problem;
    const char* reason;
    const char* fix;
};

// Keep the Other row last: problemText falls back to the last row for a problem without one of its
// own.
const ProblemText kProblemTexts[] = {
    {PortProblem::Missing, "nie ma takiego urządzenia (przejściówka odłączona lub błędna nazwa)",
     "Podłącz przejściówkę USB albo sprawdź, które urządzenie jest przypisane do portu."},
    {PortProblem::NoPermission, "brak uprawnień do urządzenia", "Poproś administratora o dostęp do urządzenia."},
    {PortProblem::InUse, "port jest zajęty przez inny program",
     "Zamknij program, który go używa (np. drugie okno nx410-setup, nx410ctl albo program terminala), "
     "i spróbuj ponownie."},
    {PortProblem::NotSerial, "to urządzenie nie jest portem szeregowym",
     "Sprawdź, które urządzenie jest przypisane do portu."},
    {PortProblem::Gone, "urządzenie zamknęło linię (odłączone lub wyłączone)",
     "Sprawdź połączenie przejściówki z komputerem i z nadajnikiem."},
    {PortProblem::Other, "system nie pozwolił otworzyć urządzenia",
     "Sprawdź połączenie przejściówki i spróbuj ponownie."},
};

const ProblemText& problemText(PortProblem problem)
{
    for (const ProblemText& t : kProblemTexts)
        if (t.problem == problem)
            return t;
    return kProblemTexts[std::size(kProblemTexts) - 1];
}

} // namespace

QString portProblemReason(PortProblem problem) { return QString::fromUtf8(problemText(problem).reason); }

// A known group replaces the general advice with the exact command. The pointer to another port is
// added only where choosing a different device can help: missing, not serial or in use.
QString portProblemFix(PortProblem problem, const QString& group, const QString& whereToChoose)
{
    if (problem == PortProblem::NoPermission && !group.isEmpty())
        return groupHint(group);
    QString fix = QString::fromUtf8(problemText(problem).fix);
    if (problem == PortProblem::Missing || problem == PortProblem::NotSerial || problem == PortProblem::InUse)
        fix += chooseElsewhere(whereToChoose);
    return fix;
}

// The tests run from the general to the specific: does the path exist, is it a character device,
// may this user open it. Only when these pass can a permission error be read as another program's
// hold.
PortProblem classifyOpenFailure(const QString& device, QSerialPort::SerialPortError error)
{
#ifdef Q_OS_UNIX
    // What the device file says now decides first: the serial library reports a lock held by
    // another program as a permission error, and a missing device as several things.
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    // errno must be read straight after stat. EACCES here means that a directory on the way may
    // not be searched, so whether the device exists is not known.
    if (::stat(path.constData(), &st) != 0)
        return errno == EACCES ? PortProblem::NoPermission : PortProblem::Missing;
    // stat follows links, so a by-id name is judged by the device it leads to.
    if (!S_ISCHR(st.st_mode))
        return PortProblem::NotSerial;
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return PortProblem::NoPermission;
    // The device is there and this user may open it: a refusal now is another program's
    // hold on it (its lock file, or an exclusive open).
    if (error == QSerialPort::PermissionError)
        return PortProblem::InUse;
#endif
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return PortProblem::Missing;
    // Reached only outside Unix; there the block above has already turned this error into InUse.
    case QSerialPort::PermissionError:
        return PortProblem::NoPermission;
    case QSerialPort::UnsupportedOperationError:
        return PortProblem::NotSerial;
    // A device file with no hardware behind it (a ttyS port the computer does not have)
    // fails to open with an I/O error.
    case QSerialPort::ResourceError:
        return PortProblem::Missing;
    default:
        return PortProblem::Other;
    }
}

QString openFailureLine(const OpenFailure& failure)
{
    return QStringLiteral("%1: %2").arg(failure.device, portProblemReason(failure.problem));
}

QString explainOpenFailure(const OpenFailure& failure, const QString& whereToChoose)
{
    return QStringLiteral("Urządzenie %1: %2.\n%3")
        .arg(failure.device, portProblemReason(failure.problem),
             portProblemFix(failure.problem, failure.accessGroup, whereToChoose));
}

// Gives the longer details: the failure line, the group hint when a group is known, then the USB
// adapters present. An empty `present` leaves out the adapter section together with its advice on
// where to choose, which is what SerialLink relies on when it has no port source.
QString describeOpenFailure(const OpenFailure& failure, const QList<SerialDevice>& present,
                            const QString& whereToChoose)
{
    QString detail = openFailureLine(failure);
    if (failure.problem == PortProblem::NoPermission && !failure.accessGroup.isEmpty())
        detail += QStringLiteral("\n") + groupHint(failure.accessGroup);
    QStringList adapters;
    for (const SerialDevice& d : sortDevices(present))
        if (d.usb)
            adapters << QStringLiteral("  ") + deviceLabel(d);
    if (!adapters.isEmpty()) {
        detail += QStringLiteral("\n\nPodłączone przejściówki USB:\n") + adapters.join('\n');
        if (!whereToChoose.isEmpty())
            detail += QStringLiteral("\nPrzejściówkę wybierzesz w %1.").arg(whereToChoose);
    }
    return detail;
}

QString deviceLabel(const SerialDevice& device)
{
    QString label = device.path;
    QStringList about;
    if (!device.description.isEmpty())
        about << device.description;
    // The maker is left out when the description already names it, compared with case.
    if (!device.manufacturer.isEmpty() && !device.description.contains(device.manufacturer))
        about << device.manufacturer;
    if (device.usb)
        about << device.usbId();
    if (!about.isEmpty())
        label += QStringLiteral(" — ") + about.join(QStringLiteral(", "));
    // The two marks are independent and may both appear. An FT232R could read "/dev/ttyUSB0 —
    // FT232R, FTDI, 0403:6001 [nie obsługuje 150 bodów]".
    if (cannotRunLine(device))
        label += QStringLiteral(" [") + tooSlowMark() + QLatin1Char(']');
    if (!device.accessible)
        label += QStringLiteral(" [brak dostępu]");
    return label;
}

} // namespace nx410
