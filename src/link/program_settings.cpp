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
    const QString env = qEnvironmentVariable("NX410_SETTINGS");
    if (!env.isEmpty())
        paths << env;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty())
        paths << config + QStringLiteral("/nx410/nx410.conf");
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        paths << exeDir + QStringLiteral("/nx410.conf");
        paths << QDir::cleanPath(exeDir + QStringLiteral("/../share/nx410/nx410.conf"));
    }
    return paths;
}

ProgramSettings ProgramSettings::load()
{
    for (const QString& path : searchPath())
        if (QFileInfo(path).isFile())
            return fromFile(path);
    return {};
}

ProgramSettings ProgramSettings::fromFile(const QString& path)
{
    ProgramSettings s;
    QSettings ini(path, QSettings::IniFormat);
    s.source_ = path;
    ini.beginGroup(QStringLiteral("manufacturer-codes"));
    for (const QString& key : ini.childKeys())
        s.codes_[key] = ini.value(key).toString();
    ini.endGroup();
    s.factorySwitch_ = ini.value(QStringLiteral("factory/switch")).toString();
    s.defaultPin_ = ini.value(QStringLiteral("factory/default-pin")).toString();
    ini.beginGroup(QStringLiteral("ports"));
    for (int port = 1; port <= 4; ++port) {
        const QString device = ini.value(QStringLiteral("COM%1").arg(port)).toString();
        if (!device.isEmpty())
            s.ports_[port] = device;
    }
    ini.endGroup();
    return s;
}

QString ProgramSettings::defaultDevice(int port)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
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
