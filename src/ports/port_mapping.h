#pragma once
// Which device each of COM1-COM4 means now, and who decides it: the environment variable
// NX410_COMn first, then the settings files in their layers, then the platform's default.
// A choice made in the window or with nx410ctl is stored in the user's own settings file.

#include <QList>
#include <QString>

namespace nx410 {

class ProgramSettings;

struct PortMapping {
    enum class Source {
        Environment, // NX410_COMn
        LaterFile, // a settings file read after the user's own (NX410_SETTINGS)
        Settings, // the user's file or an installed one
        Default, // nothing sets it
    };
    int port = 1;
    QString device;
    Source source = Source::Default;
    // The variable or the file that decides, for Environment and LaterFile.
    QString decidedBy;

    // A choice stored in the user's file would not take effect.
    bool locked() const { return source == Source::Environment || source == Source::LaterFile; }
    // Why the choice cannot be made here, for the user; empty when it can.
    QString lockNote() const;
};

// The mapping of port 1..4 as `settings` (read at start, with choices made since) gives it.
PortMapping portMapping(const ProgramSettings& settings, int port);
QList<PortMapping> portMappings(const ProgramSettings& settings);

// "COM1".."COM4" -> 1..4; 0 for anything else.
int portNumberOf(const QString& name);

// A device named for a COM port (nx410ctl ports --map, the window's "Opcje"), as it will be
// stored: an absolute path as it is, any other name in /dev ("ttyUSB0" and "pts/1" are
// "/dev/ttyUSB0" and "/dev/pts/1"). Refused, with the reason in the user's words: an empty name,
// a name with a ".." part, and a name that is a folder or a regular file (no device). A name
// that names nothing now is taken (its adapter may be unplugged); `present` says so.
struct PortDeviceChoice {
    QString device; // what to store; empty when refused
    QString refusal; // why not, naming the name as given (escaped, cut), without a full stop
    bool present = false;
    bool refused() const { return !refusal.isEmpty(); }
};
PortDeviceChoice portDeviceFor(const QString& given);

// Stores COMn -> device in the user's settings file (`path`, by default userSettingsPath())
// and in `settings`, so that the running program opens the new device from now on.
// Raises FileError when the file cannot be written.
void storePortDevice(ProgramSettings& settings, int port, const QString& device, const QString& path = {});

} // namespace nx410
