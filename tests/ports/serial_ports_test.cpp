// The device list, the adapter table and the texts built from them, from fixed device lists;
// the by-id links and the read-back line speed on real files and a real pseudo-terminal.

#include "ports/adapters.h"
#include "ports/serial_ports.h"
#include "support/pty.h"
#include "support/serial_devices.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

// Lets GoogleTest show a QString in a failure message as quoted text. It is found by
// argument-dependent lookup, so it has to stand in the global namespace, where QString lives, and
// not in the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace nx410;
using nx410::testing::builtInPort;
using nx410::testing::Pty;
using nx410::testing::usbAdapter;

namespace {

// The adapters shared by the tests below. The vendor and product ids decide what the adapter table
// says of a device; the last argument, where given, is its by-id link, which becomes the preferred
// name.
const SerialDevice kFtdi = usbAdapter("/dev/ttyUSB0", 0x0403, 0x6001, "FT232R USB UART",
                                      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const SerialDevice kCp2102 = usbAdapter("/dev/ttyUSB1", 0x10C4, 0xEA60, "CP2102 USB to UART Bridge Controller",
                                        "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0");
const SerialDevice kPl2303 =
    usbAdapter("/dev/ttyUSB2", 0x067B, 0x2303, "USB-Serial Controller",
               "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
const SerialDevice kCh340 = usbAdapter("/dev/ttyUSB3", 0x1A86, 0x7523, "USB2.0-Serial");
// Stands for a USB adapter whose ids have no row in the adapter table, so its lowest speed is
// unknown and only a speed read back from the line can tell against it.
const SerialDevice kUnknownUsb = usbAdapter("/dev/ttyACM0", 0x2341, 0x0043, "Arduino Uno");

// Reduces devices to their paths, in the same order, so that one comparison checks both which
// devices are listed and how they are sorted.
QStringList paths(const QList<SerialDevice>& devices)
{
    QStringList p;
    for (const SerialDevice& d : devices)
        p << d.path;
    return p;
}

// Numbers at the end of a name compare by value within each group: ttyS2 comes before ttyS10,
// where a plain text comparison would put ttyS10 first. Being a USB adapter outweighs the number,
// so COM7 precedes COM1.
TEST(DeviceList, UsbAdaptersComeFirstThenNumbersInOrder)
{
    struct Case {
        const char* what;
        QList<SerialDevice> given;
        QStringList sorted;
    };
    // The devices are given out of order, so a list handed through unsorted fails. The empty row
    // checks that having no ports at all gives an empty list.
    const Case cases[] = {
        {"linux",
         {builtInPort("/dev/ttyS10"), builtInPort("/dev/ttyS2"), kFtdi, builtInPort("/dev/ttyS0"), kUnknownUsb,
          usbAdapter("/dev/ttyUSB10", 0x067B, 0x2303)},
         {"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10"}},
        {"windows",
         {builtInPort("COM10"), builtInPort("COM3"), usbAdapter("COM7", 0x0403, 0x6001), builtInPort("COM1")},
         {"COM7", "COM1", "COM3", "COM10"}},
        {"nothing present", {}, {}},
    };
    for (const Case& c : cases) {
        FixedSerialPorts ports(c.given);
        EXPECT_EQ(paths(ports.devices()), c.sorted) << c.what;
    }
}

TEST(DeviceList, FindsADeviceByAnyNameItGoesBy)
{
    const QList<SerialDevice> linux = {builtInPort("/dev/ttyS0"), kFtdi};
    const QList<SerialDevice> windows = {builtInPort("COM1"), usbAdapter("COM7", 0x0403, 0x6001)};
    struct Case {
        // A pointer, so that the rows share the two lists above instead of each holding a copy;
        // both lists outlive the table.
        const QList<SerialDevice>* list;
        const char* name;
        const char* found; // path, or null
    };
    const Case cases[] = {
        {&linux, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {&linux, " /dev/ttyUSB0 ", "/dev/ttyUSB0"},
        {&linux, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0"},
        {&linux, "/dev/ttyS1", nullptr},
        {&linux, "/dev/ttys0", nullptr}, // paths are case-sensitive
        {&linux, "", nullptr},
        {&windows, "COM7", "COM7"},
        {&windows, "com7", "COM7"},
        {&windows, "\\\\.\\COM7", "COM7"},
        {&windows, "COM70", nullptr},
    };
    for (const Case& c : cases) {
        const SerialDevice* d = findDevice(*c.list, QString::fromLatin1(c.name));
        if (c.found) {
            // Has to be an ASSERT: it leaves the test when nothing was found, before the next line
            // would follow a null pointer.
            ASSERT_NE(d, nullptr) << c.name;
            EXPECT_EQ(d->path, QString::fromLatin1(c.found)) << c.name;
        } else {
            EXPECT_EQ(d, nullptr) << c.name;
        }
    }
}

// A by-id folder with links to stand-in device files: each device gets the link that leads
// to it; a link that leads nowhere and a device without a link are left alone. A link typed
// by hand also finds its device.
TEST(DeviceList, StableNamesComeFromTheLinksThatLeadToTheDevices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("dev/serial/by-id")));
    for (const char* name : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyS0"}) {
        QFile f(root.filePath(QString::fromLatin1(name)));
        // Opening for writing creates the empty file, and the QFile closes it at the end of each
        // round. Only the file's existence matters here, since links are matched by where they
        // lead.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString byId = root.filePath(QStringLiteral("dev/serial/by-id"));
    const QString ftdiLink = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const QString plLink = byId + QStringLiteral("/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
    // One link has a relative target and the next an absolute one, and both must resolve. The
    // relative target counts from the link's own folder: ../../ttyUSB0 seen from dev/serial/by-id
    // is dev/ttyUSB0.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB0"), ftdiLink));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("dev/ttyUSB1")), plLink));
    // ttyUSB9 is not among the files created above, so this link dangles; it must neither stop the
    // scan nor give its name to a device.
    ASSERT_TRUE(
        QFile::link(root.filePath(QStringLiteral("dev/ttyUSB9")), byId + QStringLiteral("/usb-gone-if00-port0")));

    // The paths are filled in afterwards because they depend on the temporary folder. The devices
    // are made as built-in ports, so the names they get below come from the links alone.
    QList<SerialDevice> devices = {builtInPort(""), builtInPort(""), builtInPort("")};
    devices[0].path = root.filePath(QStringLiteral("dev/ttyUSB0"));
    devices[1].path = root.filePath(QStringLiteral("dev/ttyUSB1"));
    devices[2].path = root.filePath(QStringLiteral("dev/ttyS0"));
    attachStableNames(devices, byId);
    EXPECT_EQ(devices[0].stableName, ftdiLink);
    EXPECT_EQ(devices[1].stableName, plLink);
    EXPECT_EQ(devices[2].stableName, QString());
    EXPECT_EQ(devices[0].preferredName(), ftdiLink);
    // Without a link the preferred name falls back to the path, so a device always has a name to
    // be stored or shown by.
    EXPECT_EQ(devices[2].preferredName(), devices[2].path);

    // Typed by hand, a link finds its device even when the list does not know it by that name.
    QList<SerialDevice> unnamed = {builtInPort("")};
    // This entry has a path but no stable name, so comparing names cannot succeed; the link itself
    // has to be followed on disk to dev/ttyUSB1.
    unnamed[0].path = devices[1].path;
    const SerialDevice* found = findDevice(unnamed, plLink);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path, devices[1].path);

    // No by-id folder at all (no USB adapter ever plugged in): nothing changes.
    QList<SerialDevice> untouched = devices;
    // The copy already carries its names, which shows that a missing folder does not clear what
    // was attached before.
    attachStableNames(untouched, root.filePath(QStringLiteral("no-such-folder")));
    EXPECT_EQ(untouched[0].stableName, ftdiLink);
}

TEST(Adapters, ChipsThatCannotRunTheLineAreMarkedOthersNot)
{
    struct Case {
        SerialDevice device;
        LineRateSupport support;
    };
    // The measure is the transmitter's 150 baud line. A chip is TooSlow when its lowest speed lies
    // above that, and Runs when the table says it gets down there. Ids without a row and built-in
    // ports stay Unknown.
    const Case cases[] = {
        {kFtdi, LineRateSupport::TooSlow},
        {usbAdapter("COM7", 0x0403, 0x6015, "USB Serial Port"), LineRateSupport::TooSlow},
        {kCp2102, LineRateSupport::TooSlow},
        {kPl2303, LineRateSupport::Runs},
        {kCh340, LineRateSupport::Runs},
        {kUnknownUsb, LineRateSupport::Unknown},
        {builtInPort("/dev/ttyS0"), LineRateSupport::Unknown},
    };
    for (const Case& c : cases) {
        const SerialDevice& d = c.device;
        EXPECT_EQ(lineRateSupport(d), c.support) << d.path.toStdString();
        const bool marked = deviceLabel(d).contains(tooSlowMark());
        // The label's mark, the warning and the line problem must all follow the same verdict.
        // Unknown counts as no complaint: a device is marked only when the table speaks against
        // it, not for want of a row.
        EXPECT_EQ(marked, c.support == LineRateSupport::TooSlow) << deviceLabel(d).toStdString();
        EXPECT_EQ(!tooSlowWarning(d).isEmpty(), c.support == LineRateSupport::TooSlow) << d.path.toStdString();
        // The speed passed as read back is the wanted 150, so it gives no cause for complaint, and
        // a text here can only come from the chip's row in the table.
        EXPECT_EQ(!lineProblem(d.path, &d, 150).isEmpty(), c.support == LineRateSupport::TooSlow)
            << d.path.toStdString();
    }
}

TEST(Adapters, EveryRowSaysWhereItsFigureComesFrom)
{
    QSet<quint32> seen;
    for (const AdapterChip& chip : adapterChips()) {
        // Packs both ids into one number for the set: 0x0403 and 0x6001 become 0x04036001. The
        // vendor id is widened before the shift, as a 16-bit value would be promoted to a signed
        // int and could overflow there.
        const quint32 id = quint32(chip.vendorId) << 16 | chip.productId;
        EXPECT_FALSE(seen.contains(id)) << chip.chip << " listed twice";
        seen.insert(id);
        EXPECT_GT(QString::fromUtf8(chip.source).size(), 10) << chip.chip;
        EXPECT_GT(chip.lowestRate, 0) << chip.chip;
        // Compares addresses, not contents: the lookup must return the very row of the table, so
        // neither a copy of it nor an earlier row with the same ids would pass.
        EXPECT_EQ(findAdapterChip(chip.vendorId, chip.productId), &chip);
    }
    // A known vendor is not enough for a match; the product id has to agree too.
    EXPECT_EQ(findAdapterChip(0x0403, 0x0000), nullptr);
    // The kinds that work are the table's own: the chips that reach 150 baud, no others.
    const QString working = workingAdapters();
    EXPECT_TRUE(working.contains("PL2303")) << working.toStdString();
    EXPECT_TRUE(working.contains("CH340")) << working.toStdString();
    EXPECT_FALSE(working.contains("FTDI")) << working.toStdString();
    EXPECT_FALSE(working.contains("CP210")) << working.toStdString();
}

TEST(Adapters, NoCommunicationDetailsSayWhyAndWhatWorks)
{
    // The arguments are the name to show, the device if it is known, and the speed read back from
    // the line. Here 150 was read back as asked, yet the table's 183 baud minimum for this chip
    // still makes it a problem.
    const QString ftdi = lineProblem(kFtdi.preferredName(), &kFtdi, 150);
    EXPECT_TRUE(ftdi.startsWith(kFtdi.preferredName())) << ftdi.toStdString();
    EXPECT_TRUE(ftdi.contains("FTDI")) << ftdi.toStdString();
    EXPECT_TRUE(ftdi.contains("183 bodów")) << ftdi.toStdString();
    EXPECT_TRUE(ftdi.contains("0403:6001")) << ftdi.toStdString();
    EXPECT_TRUE(ftdi.endsWith(workingAdapters())) << ftdi.toStdString();

    // The speed read back after opening tells on a chip the table does not know.
    const QString readBack = lineProblem(kUnknownUsb.path, &kUnknownUsb, 300);
    // The table has no row for this device, so the 300 read back in place of 150 is the only
    // evidence, and the text has to quote it.
    EXPECT_TRUE(readBack.contains("/dev/ttyACM0")) << readBack.toStdString();
    EXPECT_TRUE(readBack.contains("300 bodów")) << readBack.toStdString();
    EXPECT_TRUE(readBack.endsWith(workingAdapters())) << readBack.toStdString();
    // A null device means the port was not found in the list. The speed read back is enough to
    // report a problem even then.
    EXPECT_FALSE(lineProblem("/dev/pts/3", nullptr, 300).isEmpty());

    // The text stays empty unless something speaks against the line: a chip that reaches 150, or
    // an unknown device whose speed could not be read back (nullopt), gives no message. Callers
    // can therefore test for emptiness to learn whether there is a problem.
    EXPECT_EQ(lineProblem(kPl2303.path, &kPl2303, 150), QString());
    EXPECT_EQ(lineProblem(kUnknownUsb.path, &kUnknownUsb, std::nullopt), QString());
    EXPECT_EQ(lineProblem("/dev/pts/3", nullptr, std::nullopt), QString());
}

TEST(OpenFailure, DetailsNameTheDeviceTheReasonAndTheAdaptersPresent)
{
    // A failure holds the device, the kind of problem and the group that owns the device. The
    // group is used only for the permission hint and is left empty otherwise.
    const OpenFailure missing{QStringLiteral("/dev/ttyS0"), PortProblem::Missing, {}};
    const OpenFailure forbidden{QStringLiteral("/dev/ttyUSB0"), PortProblem::NoPermission, QStringLiteral("dialout")};
    const QString missingReason = QStringLiteral("nie ma takiego urządzenia (przejściówka odłączona lub błędna nazwa)");
    const QString groupHint = QStringLiteral(
        "Dodaj użytkownika do grupy \"dialout\" (sudo usermod -aG dialout $USER) i zaloguj się ponownie.");
    // Deliberately unsorted and mixed: the expected text lists ttyUSB0 before ttyUSB2 and leaves
    // ttyS1 out, so the description has to sort the devices and drop built-in ports itself.
    const QList<SerialDevice> present = {builtInPort("/dev/ttyS1"), kPl2303, kFtdi};
    struct Case {
        const char* what;
        OpenFailure failure;
        QList<SerialDevice> present;
        // Where the user can choose another port, worded to fit into the closing sentence. When
        // empty, that sentence is left out and the list of adapters ends the text.
        QString where;
        QString details;
    };
    // The list of adapters appears only when there is at least one to offer. With nothing present,
    // or built-in ports only, the details stay at a single line, without an empty heading.
    const Case cases[] = {
        {"nothing else present",
         missing,
         {},
         QStringLiteral("menu \"Opcje\""),
         QStringLiteral("/dev/ttyS0: ") + missingReason},
        {"built-in ports only",
         missing,
         {builtInPort("/dev/ttyS1")},
         QStringLiteral("menu \"Opcje\""),
         QStringLiteral("/dev/ttyS0: ") + missingReason},
        {"adapters present", missing, present, QStringLiteral("menu \"Opcje\""),
         QStringLiteral("/dev/ttyS0: ") + missingReason +
             QStringLiteral("\n\n"
                            "Podłączone przejściówki USB:\n"
                            "  /dev/ttyUSB0 — FT232R USB UART, 0403:6001 [nie obsługuje 150 bodów]\n"
                            "  /dev/ttyUSB2 — USB-Serial Controller, 067b:2303\n"
                            "Przejściówkę wybierzesz w menu \"Opcje\".")},
        {"adapters, nowhere to choose",
         missing,
         {kPl2303},
         QString(),
         QStringLiteral("/dev/ttyS0: ") + missingReason +
             QStringLiteral("\n\n"
                            "Podłączone przejściówki USB:\n"
                            "  /dev/ttyUSB2 — USB-Serial Controller, 067b:2303")},
        {"permission denied",
         forbidden,
         {},
         QString(),
         QStringLiteral("/dev/ttyUSB0: brak uprawnień do urządzenia\n") + groupHint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeOpenFailure(c.failure, c.present, c.where), c.details) << c.what;

    // The short form keeps to one line, the device and the reason. The second check passes a
    // failure that does name a group, and still expects no hint about joining it.
    EXPECT_EQ(openFailureLine(missing), QStringLiteral("/dev/ttyS0: ") + missingReason);
    EXPECT_EQ(openFailureLine(forbidden), QStringLiteral("/dev/ttyUSB0: brak uprawnień do urządzenia"));
}

// Under the message: the reason as its own sentence, then the fix. Every problem has Polish
// words of its own, and a port held by another program is never called a permission problem.
TEST(OpenFailure, ExplanationGivesTheReasonThenTheFix)
{
    // One row for each explanation: the problem with its group and place to choose go in, the
    // reason and the fix are expected back.
    struct Case {
        PortProblem problem;
        QString group;
        QString where;
        QString reason;
        QString fix;
    };
    const QString where = QStringLiteral("menu „Opcje”");
    // The place to choose a port is used for a missing device; the permission row is given one as
    // well and must not mention it. Permission has two fixes: joining the group when its name is
    // known, and asking the administrator when it is empty.
    const Case cases[] = {
        {PortProblem::Missing,
         {},
         where,
         QStringLiteral("nie ma takiego urządzenia (przejściówka odłączona lub błędna nazwa)"),
         QStringLiteral("Podłącz przejściówkę USB albo sprawdź, które urządzenie jest przypisane do portu. "
                        "Inny port wybierzesz w menu „Opcje”.")},
        {PortProblem::NoPermission, QStringLiteral("dialout"), where, QStringLiteral("brak uprawnień do urządzenia"),
         QStringLiteral(
             "Dodaj użytkownika do grupy \"dialout\" (sudo usermod -aG dialout $USER) i zaloguj się ponownie.")},
        {PortProblem::NoPermission,
         {},
         {},
         QStringLiteral("brak uprawnień do urządzenia"),
         QStringLiteral("Poproś administratora o dostęp do urządzenia.")},
        {PortProblem::InUse,
         {},
         {},
         QStringLiteral("port jest zajęty przez inny program"),
         QStringLiteral(
             "Zamknij program, który go używa (np. drugie okno nx410-setup, nx410ctl albo program terminala), "
             "i spróbuj ponownie.")},
        {PortProblem::NotSerial,
         {},
         {},
         QStringLiteral("to urządzenie nie jest portem szeregowym"),
         QStringLiteral("Sprawdź, które urządzenie jest przypisane do portu.")},
        {PortProblem::Gone,
         {},
         {},
         QStringLiteral("urządzenie zamknęło linię (odłączone lub wyłączone)"),
         QStringLiteral("Sprawdź połączenie przejściówki z komputerem i z nadajnikiem.")},
        {PortProblem::Other,
         {},
         {},
         QStringLiteral("system nie pozwolił otworzyć urządzenia"),
         QStringLiteral("Sprawdź połączenie przejściówki i spróbuj ponownie.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        EXPECT_EQ(portProblemReason(c.problem), c.reason);
        // Both texts go into one arg() call, which fills the two places in a single pass, so a
        // percent sign inside the reason could not be taken for a place to fill.
        EXPECT_EQ(explainOpenFailure({QStringLiteral("/dev/ttyUSB0"), c.problem, c.group}, c.where),
                  QStringLiteral("Urządzenie /dev/ttyUSB0: %1.\n%2").arg(c.reason, c.fix));
    }
    // Looks for the stem of the Polish word for permissions, which the NoPermission reason
    // contains, so another ending of the word would be caught as well.
    EXPECT_FALSE(portProblemReason(PortProblem::InUse).contains(QStringLiteral("uprawnie")));
}

// What the device file says decides: no file is a missing device, a file that is no character
// device is no serial port, and a refusal on a device this user may open is another program's
// hold on it, whatever the serial library called it.
TEST(OpenFailure, ClassifiedByTheDeviceFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("ttyFAKE"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has to stay on disk after closing: it is the case of a path that exists but is no
    // character device.
    file.close();
    // Supplies a real character device that this user may open, which a file in the temporary
    // folder cannot stand in for.
    Pty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    struct Case {
        const char* what;
        QString device;
        QSerialPort::SerialPortError error;
        PortProblem expected;
    };
    // The first two rows give different errors for the same absent path and expect the same
    // answer, because the device file is looked at before the error. For the pseudo-terminal the
    // file raises no objection, so there the error decides. The errors are passed in by hand; no
    // port is opened here.
    const Case cases[] = {
        {"no such file", dir.filePath(QStringLiteral("ttyUSB9")), QSerialPort::PermissionError, PortProblem::Missing},
        {"no such file, reported as not found", dir.filePath(QStringLiteral("ttyUSB9")),
         QSerialPort::DeviceNotFoundError, PortProblem::Missing},
        {"a regular file", plain, QSerialPort::UnknownError, PortProblem::NotSerial},
        {"locked by another program", pty.slave(), QSerialPort::PermissionError, PortProblem::InUse},
        {"not a terminal", pty.slave(), QSerialPort::UnsupportedOperationError, PortProblem::NotSerial},
        {"no hardware behind the device file", pty.slave(), QSerialPort::ResourceError, PortProblem::Missing},
        {"anything else", pty.slave(), QSerialPort::UnknownError, PortProblem::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyOpenFailure(c.device, c.error), c.expected) << c.what;
    // Without root's privileges a device this user may not open is a permission problem.
    if (::geteuid() != 0) {
        // Read access alone is not enough for a serial port, so the same refusal that meant InUse
        // above now means NoPermission. It has to come after the loop, whose pseudo-terminal rows
        // rely on full access. Root is left out because permission bits do not hold it back.
        ASSERT_TRUE(QFile::setPermissions(pty.slave(), QFile::ReadOwner));
        EXPECT_EQ(classifyOpenFailure(pty.slave(), QSerialPort::PermissionError), PortProblem::NoPermission);
    }
}

TEST(DeviceList, LabelsCarryDescriptionMakerIdAndAccess)
{
    // A copy, since the shared device is constant and other tests use it without a maker and as
    // accessible.
    SerialDevice d = kPl2303;
    d.manufacturer = QStringLiteral("Prolific Technology Inc.");
    d.accessible = false;
    EXPECT_EQ(
        deviceLabel(d),
        QStringLiteral("/dev/ttyUSB2 — USB-Serial Controller, Prolific Technology Inc., 067b:2303 [brak dostępu]"));
    // Parts that are not known leave no trace: with no description, maker or ids the label is the
    // bare path, without a dash or empty commas.
    EXPECT_EQ(deviceLabel(builtInPort("COM1")), QStringLiteral("COM1"));
}

// A pseudo-terminal keeps the speed it is given: 150 reads back as 150. (An adapter's driver
// writes back the speed it could set instead.)
TEST(LineRate, ReadBackAfterOpening)
{
    // An open QSerialPort watches its device through Qt's notifiers, which need an application
    // object, so this comes before the port is made.
    nx410::testing::ensureCoreApplication();
    // Declared before the port so that it is destroyed after it, and the terminal stays there for
    // as long as the port may be open.
    const Pty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    QSerialPort port(pty.slave());
    EXPECT_EQ(lineRateSet(port), std::nullopt); // not open: nothing to read back
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    // Set while the port is open, so that the speed reaches the terminal at once and can be read
    // back from it.
    ASSERT_TRUE(port.setBaudRate(150));
    EXPECT_EQ(lineRateSet(port), std::optional<qint32>(150));
    // A second speed shows that the answer follows the line and is not simply the 150 the program
    // asks for everywhere.
    ASSERT_TRUE(port.setBaudRate(9600));
    EXPECT_EQ(lineRateSet(port), std::optional<qint32>(9600));
    port.close();
}

} // namespace
