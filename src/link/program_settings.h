#pragma once
// The program's own settings: the manufacturer codes, the factory switch, the default operator
// PIN for new transmitters, and which device each of COM1-COM4 means. They live in nx410.conf,
// installed with the program, never in the source; codes and PINs are never printed or logged.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace nx410 {

class ProgramSettings {
public:
    // Reads every settings file that exists, each overriding what the ones before it set:
    // ../share/nx410/nx410.conf from the executable, nx410.conf beside it,
    // ~/.config/nx410/nx410.conf, then $NX410_SETTINGS. A user's file that only maps a port
    // thus keeps the installed codes.
    static ProgramSettings load();
    static ProgramSettings fromFile(const QString& path);
    // The files load() looks for, the most particular last.
    static QStringList searchPath();
    // Takes every value the file sets over this one's.
    void overlay(const QString& path);

    // The files the settings came from (empty when none was found).
    const QStringList& sources() const { return sources_; }

    // The built-in manufacturer code for a version reply ("D2", "D3", "D4", "G1"); empty if none.
    QString manufacturerCode(const QString& version) const { return codes_.value(version); }
    const QMap<QString, QString>& manufacturerCodes() const { return codes_; }
    const QString& factorySwitch() const { return factorySwitch_; }
    const QString& defaultOperatorPin() const { return defaultPin_; }

    // Device of port 1..4: $NX410_COMn, else the [ports] entry, else the platform default
    // (COMn on Windows, /dev/ttyS(n-1) elsewhere).
    QString deviceForPort(int port) const;
    static QString defaultDevice(int port);

    void setPortDevice(int port, const QString& device) { ports_[port] = device; }
    void setManufacturerCode(const QString& version, const QString& code) { codes_[version] = code; }
    void setFactorySwitch(const QString& s) { factorySwitch_ = s; }
    void setDefaultOperatorPin(const QString& pin) { defaultPin_ = pin; }

private:
    QStringList sources_;
    QMap<QString, QString> codes_;
    QString factorySwitch_;
    QString defaultPin_;
    QMap<int, QString> ports_;
};

} // namespace nx410
