#pragma once
// nx410ctl's commands, over the same core as the window. main() parses the command line,
// builds the serial link, the clock and the terminal interaction, and hands them in here, as
// the window gets them; tests hand in a scripted link on a virtual clock instead.

#include "ctl/options.h"

#include <QTextStream>
#include <memory>

namespace nx410 {
class Clock;
class Journal;
class Link;
class ProgramSettings;
class SerialLink;
class SerialPortSource;
} // namespace nx410

namespace nx410::ctl {

class TerminalInteraction;

// What a command runs with. `link` is the port --port names, for the commands that talk to a
// transmitter (Invocation::usesLink()); it may be null for the others.
struct Context {
    QTextStream& out;
    QTextStream& err;
    TerminalInteraction& ui;
    const ProgramSettings& settings;
    Clock& clock;
    Link* link = nullptr;
    // Where every programming action is recorded (the window's journal); null: nowhere.
    const Journal* journal = nullptr;
    // The serial devices present, for `ports`; null: none.
    const SerialPortSource* ports = nullptr;
    // The user's settings file `ports --map` writes; empty: the user's own.
    QString userSettings;
    // Standard output is a terminal: `journal` prints its table there.
    bool outIsTerminal = false;
};

// The serial link for --port: COM1..COM4 through the settings' mapping, anything else a device path.
std::unique_ptr<SerialLink> serialLinkFor(const QString& port, const ProgramSettings& settings, Clock& clock);

// Runs one parsed command; returns its exit code (kOk, kFailed, kUsage). Every failure of
// the core ends here as a message and an exit code.
int execute(const Invocation& invocation, Context& context);

// Flushes what the command printed. Output that could not be written (a full disk, a closed
// pipe) makes a successful command fail with kUsage, with one line on standard error; any
// other exit code stays.
int finishOutput(QTextStream& out, QTextStream& err, int code);

} // namespace nx410::ctl
