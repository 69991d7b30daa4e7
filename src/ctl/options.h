#pragma once
// nx410ctl's command line: `nx410ctl COMMAND [options] OPERANDS`. Each command has its own
// options and its own --help; `--opt=value` and `--opt value` both work and `--` ends the
// options. The help texts and the system names come from the same tables the parser uses.

#include <QString>
#include <QStringList>
#include <optional>

namespace nx410::ctl {

// Exit codes of every command.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1; // the action failed: no verified echo, a field that is not a number
inline constexpr int kUsage = 2; // a usage or file error
inline constexpr int kNotAdvanced = 3; // programmed and verified, but --next could not save the next number
inline constexpr int kConflicts = 4; // register sync: an address given offline was given by a colleague too

// One parsed command line, ready to run.
struct Invocation {
    QString command; // "program"
    QStringList operands;
    QString port; // --port
    QString trace; // --trace
    QString version; // frequency-block --version: the transmitter's version reply
    QString slot; // frequency-block --slot
    double speedup = 1.0; // the link's clock runs this many times faster (tests only)
    bool next = false; // program --next: advance the file's transmitter number after success
    bool again = false; // program --again: program an address the journal shows as given without asking
    bool offline = false; // program --offline: program without the team's check when its server is out of reach
    QString mapPort; // ports --map COMn
    QString factorySwitch; // factory --switch: the factory switch, as the window takes it
    bool force = false; // new --force: an existing file may be replaced
    // journal: the conditions (--since, --until, --system, --address, --result, each as given)
    // and the form (--csv, --table; neither: a table at a terminal, CSV elsewhere).
    QString since, until, system, address, result;
    bool csv = false;
    bool table = false;
    // sheet --entry N (the number `journal` shows) or --last (the last system programming).
    QString entry;
    bool last = false;
    // program --next --sheets FOLDER: each transmitter's sheet saved in FOLDER as it is programmed.
    QString sheets;
    // journal: --xlsx PLIK, the journal as a spreadsheet
    QString xlsx;

    // The command talks to a transmitter over --port.
    bool usesLink() const;
    // The command draws (the commissioning sheet): it needs a GUI application object.
    bool draws() const;
};

// What the command line asks for: an invocation to run, or text to print and an exit code.
struct ParseOutcome {
    std::optional<Invocation> invocation;
    int exitCode = kOk;
    QString out; // --help or --version text, for standard output
    QString err; // one line saying what is wrong and where to look, for standard error
};

// `arguments` begins with the program's name, as QCoreApplication::arguments() gives it.
ParseOutcome parseArguments(const QStringList& given);

// The program's help (the list of commands) and one command's help.
QString programHelp();
QString commandHelp(const QString& command);
// Every command's name, in the order the help lists them.
QStringList commandNames();
// The systems' names as files and `new` know them ("okt dec vis nok mul"), from the registry.
QString systemNames();
// Their settings files' extensions (".okt .dec .vis .nok .mul").
QString settingsFileTypes();

} // namespace nx410::ctl
