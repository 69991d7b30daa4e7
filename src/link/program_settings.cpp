/*
 * Builds the settings by laying INI files over one another in searchPath() order, so a later file
 * wins key by key and a key it leaves out keeps its earlier value. Each path laid on is recorded
 * in sources_, which load() also checks to skip repeats. A port's device is resolved only when
 * asked for, with the environment ahead of the files.
 */
#include "link/program_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace nx410 {

QStringList ProgramSettings::searchPath()
{
    QStringList paths;
    // applicationDirPath() needs an application object; without one, both paths relative to the
    // executable are left out.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        paths << QDir::cleanPath(exeDir + QStringLiteral("/../share/nx410/nx410.conf"));
        paths << exeDir + QStringLiteral("/nx410.conf");
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty())
        paths << config + QStringLiteral("/nx410/nx410.conf");
    const QString env = qEnvironmentVariable("NX410_SETTINGS");
    if (!env.isEmpty())
        paths << env;
    return paths;
}

ProgramSettings ProgramSettings::load()
{
    ProgramSettings s;
    // The same path string is read once, at its first place: $NX410_SETTINGS naming an earlier
    // file does not raise its rank.
    for (const QString& path : searchPath())
        if (QFileInfo(path).isFile() && !s.sources_.contains(path))
            s.overlay(path);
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
    QSettings ini(path, QSettings::IniFormat);
    sources_ << path;
    ini.beginGroup(QStringLiteral("manufacturer-codes"));
    for (const QString& key : ini.childKeys())
        codes_[key] = ini.value(key).toString();
    ini.endGroup();
    if (ini.contains(QStringLiteral("factory/switch")))
        factorySwitch_ = ini.value(QStringLiteral("factory/switch")).toString();
    if (ini.contains(QStringLiteral("factory/default-pin")))
        defaultPin_ = ini.value(QStringLiteral("factory/default-pin")).toString();
    ini.beginGroup(QStringLiteral("ports"));
    for (int port = 1; port <= 4; ++port) {
        // An empty entry leaves the earlier device in place, whereas an empty code or PIN above
        // replaces the earlier one.
        const QString device = ini.value(QStringLiteral("COM%1").arg(port)).toString();
        if (!device.isEmpty())
            ports_[port] = device;
    }
    ini.endGroup();
}

QString ProgramSettings::defaultDevice(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // Device numbers start at 0: port 1 is /dev/ttyS0, port 4 is /dev/ttyS3.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString ProgramSettings::deviceForPort(int port) const
{
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("NX410_COM%1").arg(port)));
    if (!env.isEmpty())
        return env;
    if (ports_.contains(port))
        return ports_.value(port);
    return defaultDevice(port);
}

} // namespace nx410
