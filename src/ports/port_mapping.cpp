/*
 * Works out which device a COM port stands for and what decided it, and checks and stores a new
 * choice. The device itself comes from ProgramSettings; the source is worked out separately by
 * asking the environment, then the later files, then the default. The order of those checks
 * therefore has to keep to the precedence by which the settings are read. portDeviceFor turns a
 * typed name into the path to hand to storePortDevice.
 */
#include "ports/port_mapping.h"

#include "settings/program_settings.h"
#include "settings/user_settings.h"

#include "base/printable.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace nx410 {

namespace {

QString environmentName(int port) { return QStringLiteral("NX410_COM%1").arg(port); }

QString portKey(int port) { return QStringLiteral("COM%1").arg(port); }

// The settings file read after the user's own that maps the port, if any.
QString overridingFile(int port)
{
    // Both sides are compared as absolute paths, since the search path may spell the same file
    // differently.
    const QString user = QFileInfo(userSettingsPath()).absoluteFilePath();
    const QStringList layers = ProgramSettings::searchPath();
    bool afterUser = false;
    QString decider;
    for (const QString& path : layers) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (absolute == user) {
            afterUser = true;
            // If the user's file is listed again, only files after its last place can override it.
            decider.clear();
            continue;
        }
        if (!afterUser || !QFileInfo(path).isFile())
            continue;
        QSettings ini(path, QSettings::IniFormat);
        // An empty value counts as no mapping. The loop goes on after a hit, so the last file that
        // maps the port wins.
        if (!ini.value(QStringLiteral("ports/") + portKey(port)).toString().isEmpty())
            decider = path;
    }
    return decider;
}

} // namespace

QString PortMapping::lockNote() const
{
    switch (source) {
    case Source::Environment:
        return QStringLiteral("Urządzenie portu COM%1 wskazuje zmienna środowiskowa %2; tu nie można go zmienić.")
            .arg(port)
            .arg(decidedBy);
    case Source::LaterFile:
        return QStringLiteral("Urządzenie portu COM%1 wskazuje plik %2 (zmienna NX410_SETTINGS); "
                              "tu nie można go zmienić.")
            .arg(port)
            .arg(decidedBy);
    case Source::Settings:
    case Source::Default:
        break;
    }
    return {};
}

PortMapping portMapping(const ProgramSettings& settings, int port)
{
    PortMapping m;
    m.port = port;
    m.device = settings.deviceForPort(port);
    // A variable that is set but empty counts as not set.
    if (!qEnvironmentVariable(qPrintable(environmentName(port))).isEmpty()) {
        m.source = PortMapping::Source::Environment;
        m.decidedBy = environmentName(port);
    } else if (const QString file = overridingFile(port); !file.isEmpty()) {
        m.source = PortMapping::Source::LaterFile;
        m.decidedBy = file;
    } else if (m.device != ProgramSettings::defaultDevice(port)) {
        // Only the device is compared, so an entry that names the default device leaves the source
        // at Default.
        m.source = PortMapping::Source::Settings;
    }
    return m;
}

QList<PortMapping> portMappings(const ProgramSettings& settings)
{
    QList<PortMapping> all;
    for (int port = 1; port <= 4; ++port)
        all << portMapping(settings, port);
    return all;
}

int portNumberOf(const QString& name)
{
    // Built once and reused. Case does not matter: "com3" gives 3, while "COM5" and "COM12" give
    // 0.
    static const QRegularExpression pattern(QStringLiteral("^COM([1-4])$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

PortDeviceChoice portDeviceFor(const QString& given)
{
    PortDeviceChoice choice;
    const QString shown = forMessage(given);
    if (given.trimmed().isEmpty()) {
        choice.refusal = QStringLiteral("nie podano nazwy urządzenia");
        return choice;
    }
    // Compares whole path parts, so "a..b" passes. This has to come before cleanPath, which would
    // resolve the dots away: "/dev/../etc/x" would become "/etc/x".
    if (given.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        choice.refusal = QStringLiteral("'%1': nazwa urządzenia nie może zawierać \"..\"").arg(shown);
        return choice;
    }
    const QString device =
        QDir::cleanPath(given.startsWith(QLatin1Char('/')) ? given : QStringLiteral("/dev/") + given);
    const QFileInfo info(device); // a link (a by-id name) is judged by what it leads to
    if (info.isDir()) {
        choice.refusal = QStringLiteral("'%1' jest folderem, nie urządzeniem szeregowym").arg(forMessage(device));
        return choice;
    }
    // A character device is neither folder nor regular file, and neither is a name that does not
    // exist, so both get past these two tests.
    if (info.isFile()) {
        choice.refusal =
            QStringLiteral("'%1' jest zwykłym plikiem, nie urządzeniem szeregowym").arg(forMessage(device));
        return choice;
    }
    choice.device = device;
    choice.present = info.exists();
    return choice;
}

void storePortDevice(ProgramSettings& settings, int port, const QString& device, const QString& path)
{
    // The file is written first: if that raises, the settings in memory still hold the old device
    // and agree with the file.
    setUserSetting(path.isEmpty() ? userSettingsPath() : path, QStringLiteral("ports"), portKey(port), device);
    settings.setPortDevice(port, device);
}

} // namespace nx410
