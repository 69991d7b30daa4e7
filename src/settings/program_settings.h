#pragma once
// The program's own settings. Two kinds of file hold them:
// - nx410.conf, installed with the program: which device each of COM1-COM4 means. A user's
//   copy may map the ports differently.
// - the factory settings file, nx410-factory.conf, which no package installs: the manufacturer
//   codes, the factory switch and the operator PIN proposed for new transmitters. The manufacturer
//   keeps it, and it is read only while it is private to its owner (mode 0600 on Linux); a
//   factory file others could read is refused, with a message that says why. Without one the
//   factory function stays locked.
// Codes and PINs are never printed or logged.

#include "link/manufacturer_codes.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace nx410 {

inline const QString kFactorySettingsName = QStringLiteral("nx410-factory.conf");

class ProgramSettings : public ManufacturerCodes {
public:
    // Reads every settings file that exists, each overriding what the ones before it set:
    // ../share/nx410/nx410.conf from the executable, nx410.conf beside it,
    // ~/.config/nx410/nx410.conf, then $NX410_SETTINGS; then the factory files the same way:
    // nx410-factory.conf beside the executable, ~/.config/nx410/nx410-factory.conf, then
    // $NX410_FACTORY_SETTINGS. A user's file that only maps a port thus keeps the rest.
    static ProgramSettings load();
    static ProgramSettings fromFile(const QString& path);
    // The files load() looks for, the most particular last.
    static QStringList searchPath();
    static QStringList factorySearchPath();
    // Takes every port the file maps over this one's. Factory settings found in such a file are
    // not taken (they would be readable by anyone); a warning says so.
    void overlay(const QString& path);
    // Takes every value the factory file sets over this one's, when the file is a regular file
    // private to the user who runs the program. Otherwise takes nothing, adds a warning and
    // returns false.
    bool overlayFactory(const QString& path);

    // The files the settings came from (empty when none was found).
    const QStringList& sources() const { return sources_; }
    // What the user should know about the settings files: a factory file refused, factory
    // settings in a file others can read. Never a code or a PIN.
    const QStringList& warnings() const { return warnings_; }

    // The built-in manufacturer code for a version reply ("D2", "D3", "D4", "G1"); empty if none.
    QString manufacturerCode(const QString& version) const override { return codes_.value(version); }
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

    // The text of the warning for a factory file that others may read (`mode`: its
    // permission bits) or that belongs to someone else.
    static QString refusedFactoryFileText(const QString& path, unsigned mode, bool foreignOwner);

private:
    QStringList sources_;
    QStringList warnings_;
    QMap<QString, QString> codes_;
    QString factorySwitch_;
    QString defaultPin_;
    QMap<int, QString> ports_;
};

// The sections and keys of an INI-style settings file: "[section]", "key=value", lines that
// begin with ";" or "#" are comments. Keys are "section/key" ("ports/COM1").
QMap<QString, QString> parseSettingsText(const QByteArray& text);

} // namespace nx410
