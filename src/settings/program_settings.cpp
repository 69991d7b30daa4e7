/*
 * Builds the program's settings by laying files over one another, the later file winning key by
 * key. load() first overlays the ordinary files, which supply only the port devices, and then the
 * factory files, which supply the manufacturer codes, the switch and the default PIN. A factory
 * file is used only after its owner and permissions pass on Unix. Refused files leave the settings
 * gathered so far as they were, and the reasons that the user should see collect in warnings_.
 * sources_ lists the files used and keeps a path from being applied twice.
 */
#include "settings/program_settings.h"

#include "base/errors.h"
#include "base/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace nx410 {

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr qint64 kMaxSettingsBytes = qint64{64} * 1024;

const QString kCodesSection = QStringLiteral("manufacturer-codes");
const QString kSwitchKey = QStringLiteral("factory/switch");
const QString kDefaultPinKey = QStringLiteral("factory/default-pin");

// An empty result tells the callers to leave this folder out; appending to an empty base would
// give "/nx410" at the root of the disk.
QString userConfigFolder()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/nx410");
}

// Reads a settings file, or nothing when it cannot be read (a folder, a FIFO, unreadable) or is
// larger than a settings file can be (`tooLarge` then set): never a part of it cut short.
std::optional<QMap<QString, QString>> readSettingsFile(const QString& path, files::FileFacts* facts = nullptr,
                                                       bool* tooLarge = nullptr)
{
    try {
        // One byte more than the limit is asked for, so that an oversized file shows itself: 65536
        // bytes are accepted, 65537 are refused.
        const QByteArray text = files::readRegularFile(path, kMaxSettingsBytes + 1, facts);
        if (text.size() > kMaxSettingsBytes) {
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        return parseSettingsText(text);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

QString tooLargeText(const QString& path, const QString& what)
{
    return QStringLiteral("%1 %2 jest większy niż %3 KiB, więc program go nie użył.")
        .arg(what, path)
        .arg(kMaxSettingsBytes / 1024);
}

bool isFactoryKey(const QString& key)
{
    return key.startsWith(kCodesSection + QLatin1Char('/')) || key.startsWith(QStringLiteral("factory/"));
}

} // namespace

// Returns a flat map with keys of the form "section/key": "switch = on" under [factory] becomes
// factory/switch with the value on. A repeated key keeps its last value. Only whole lines can be
// comments, so a semicolon after a value stays part of it.
QMap<QString, QString> parseSettingsText(const QByteArray& text)
{
    QMap<QString, QString> values;
    QString section;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips both a line without an equals sign (-1) and one with nothing before it (0).
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // The length test keeps a single quote mark from counting as both the opening and the
        // closing one. Spaces inside the quotes survive, since trimming came before.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        values[section.isEmpty() ? key : section + QLatin1Char('/') + key] = value;
    }
    return values;
}

// The order is the priority, lowest first. The path from NX410_SETTINGS is added to the others,
// not used in their place.
QStringList ProgramSettings::searchPath()
{
    QStringList paths;
    // applicationDirPath() needs an application object, so without one the folders around the
    // executable are left out.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        paths << QDir::cleanPath(exeDir + QStringLiteral("/../share/nx410/nx410.conf"));
        paths << exeDir + QStringLiteral("/nx410.conf");
    }
    const QString config = userConfigFolder();
    if (!config.isEmpty())
        paths << config + QStringLiteral("/nx410.conf");
    const QString env = qEnvironmentVariable("NX410_SETTINGS");
    if (!env.isEmpty())
        paths << env;
    return paths;
}

QStringList ProgramSettings::factorySearchPath()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QLatin1Char('/') + kFactorySettingsName;
    const QString config = userConfigFolder();
    if (!config.isEmpty())
        paths << config + QLatin1Char('/') + kFactorySettingsName;
    const QString env = qEnvironmentVariable("NX410_FACTORY_SETTINGS");
    if (!env.isEmpty())
        paths << env;
    return paths;
}

ProgramSettings ProgramSettings::load()
{
    ProgramSettings s;
    // A path named again by the environment is not read twice; it keeps its earlier place in the
    // order.
    for (const QString& path : searchPath())
        if (files::isRegularFile(path) && !s.sources_.contains(path))
            s.overlay(path);
    // Tests for existence, not for a regular file, so that a folder at this path reaches
    // overlayFactory and earns a warning.
    for (const QString& path : factorySearchPath())
        if (QFileInfo::exists(path) && !s.sources_.contains(path))
            s.overlayFactory(path);
    return s;
}

ProgramSettings ProgramSettings::fromFile(const QString& path)
{
    ProgramSettings s;
    s.overlay(path);
    return s;
}

void ProgramSettings::overlay(const QString& path)
{
    bool tooLarge = false;
    const auto values = readSettingsFile(path, nullptr, &tooLarge);
    if (tooLarge)
        warnings_ << tooLargeText(path, QStringLiteral("Plik ustawień"));
    // An unreadable ordinary file is passed over without a warning and does not enter sources_.
    if (!values)
        return;
    sources_ << path;
    bool factoryKeys = false;
    for (auto it = values->cbegin(); it != values->cend(); ++it)
        factoryKeys = factoryKeys || isFactoryKey(it.key());
    // Factory keys here only raise a warning; the ports of the same file are still taken below.
    if (factoryKeys)
        warnings_ << QStringLiteral("Plik %1 zawiera ustawienia producenta; program ich stąd nie czyta. "
                                    "Usuń z niego sekcje [manufacturer-codes] i [factory]: ich miejsce jest "
                                    "tylko w pliku ustawień producenta %2 (prawa 0600).")
                         .arg(path, kFactorySettingsName);
    // The ports as Qt's INI reader reads them: the user's settings writer quotes and escapes
    // device names with Qt's rules. The file was found to be a regular one just now.
    QSettings ini(path, QSettings::IniFormat);
    for (int port = 1; port <= 4; ++port) {
        // An empty device counts as not given, so the one from an earlier file stays.
        const QString device = ini.value(QStringLiteral("ports/COM%1").arg(port)).toString();
        if (!device.isEmpty())
            ports_[port] = device;
    }
}

QString ProgramSettings::refusedFactoryFileText(const QString& path, unsigned mode, bool foreignOwner)
{
    // A foreign owner is named before the permissions when both are wrong. The mask drops the file
    // type bits: 0100644 becomes 0644, printed as "644" and padded to "0644".
    const QString why = foreignOwner ? QStringLiteral("należy do innego użytkownika")
                                     : QStringLiteral("mogą go czytać inni użytkownicy (prawa %1)")
                                           .arg(QString::number(mode & 0777, 8).rightJustified(4, QLatin1Char('0')));
    return QStringLiteral("Plik ustawień producenta %1 %2, więc program go nie użył i programowanie "
                          "częstotliwości pozostaje zablokowane.\n"
                          "Ten plik musi należeć do użytkownika, który uruchamia program, i mieć prawa 0600 "
                          "(chmod 600 %1). Program szuka go obok siebie, w ~/.config/nx410/%3 "
                          "albo pod ścieżką ze zmiennej NX410_FACTORY_SETTINGS.")
        .arg(path, why, kFactorySettingsName);
}

// Takes the whole file or nothing: every refusal returns false with one warning, before any member
// other than warnings_ changes.
bool ProgramSettings::overlayFactory(const QString& path)
{
    files::FileFacts facts;
    bool tooLarge = false;
    const auto values = readSettingsFile(path, &facts, &tooLarge);
    // Must come before the test of values, which is empty in this case too and would give the less
    // exact message.
    if (tooLarge) {
        warnings_ << tooLargeText(path, QStringLiteral("Plik ustawień producenta")) +
                QStringLiteral(" Programowanie częstotliwości pozostaje zablokowane.");
        return false;
    }
    if (!values) {
        warnings_ << QStringLiteral("Nie można odczytać pliku ustawień producenta %1.").arg(path);
        return false;
    }
#ifdef Q_OS_UNIX
    const bool foreignOwner = facts.owner != static_cast<unsigned>(::geteuid());
    // Any right for the group or others refuses the file: 0600 & 077 is 0, while 0640 & 077 leaves
    // 040.
    if ((facts.mode & 077) != 0 || foreignOwner) {
        warnings_ << refusedFactoryFileText(path, facts.mode, foreignOwner);
        return false;
    }
#endif
    sources_ << path;
    // Codes merge over those of earlier factory files: a name given again is replaced, the rest
    // stay.
    for (auto it = values->cbegin(); it != values->cend(); ++it)
        if (it.key().startsWith(kCodesSection + QLatin1Char('/')))
            codes_[it.key().mid(kCodesSection.size() + 1)] = it.value();
    // Unlike a port, a key that is present but empty does replace the earlier value.
    if (values->contains(kSwitchKey))
        factorySwitch_ = values->value(kSwitchKey);
    if (values->contains(kDefaultPinKey))
        defaultPin_ = values->value(kDefaultPinKey);
    return true;
}

QString ProgramSettings::defaultDevice(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // Linux counts serial ports from 0, so port 1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

// The environment is asked at each call and wins over the files; a variable set to nothing counts
// as unset.
QString ProgramSettings::deviceForPort(int port) const
{
    QString env = qEnvironmentVariable(qPrintable(QStringLiteral("NX410_COM%1").arg(port)));
    if (!env.isEmpty())
        return env;
    if (ports_.contains(port))
        return ports_.value(port);
    return defaultDevice(port);
}

} // namespace nx410
