#pragma once
// nx410-sim's command line. Codes and PINs given here are never echoed back in a message.

#include "sim/transmitter_model.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace nx410::sim {

struct Options {
    Config model;
    QString device; // a serial device to serve; empty: a new pseudo-terminal
    QString logPath; // wire trace; empty: none
    double speedup = 1.0;
};

struct ParsedOptions {
    std::optional<Options> options; // set when the simulator should run
    bool help = false; // --help was asked for
    bool version = false; // --version was asked for
    QString error; // what was wrong, when neither of the above
};

// `arguments` includes the program name, as QCoreApplication::arguments() gives it.
// Manufacturer codes come from --settings, else from ProgramSettings::load(), then --code.
ParsedOptions parseOptions(const QStringList& arguments);
QString helpText();
// "nx410-sim 3.31.0"
QString versionText();
// The one line a usage error prints: what is wrong and where to look.
QString usageErrorLine(const QString& error);

} // namespace nx410::sim
