#include "ctl/options.h"

#include "link/clock.h"
#include "link/port_mapping.h"
#include "systems/system.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace nx410::ctl {

namespace {

const QString kProgram = QStringLiteral("nx410ctl");

enum class Opt { Port, Trace, Speedup, Version, Slot, Next, Map, Switch };

struct OptionSpec {
    Opt id;
    const char* name;
    const char* valueName; // null: a switch without a value
    const char* help;
    bool hidden; // for tests; left out of --help
};

const OptionSpec kOptions[] = {
    {Opt::Port, "port", "PORT",
     "the serial port: COM1..COM4, a device path or a /dev/serial/by-id/... name", false},
    {Opt::Trace, "trace", "FILE",
     "append every burst on the line to FILE (code and PIN bytes masked)", false},
    {Opt::Speedup, "speedup", "X", "run the link's clock X times faster", true},
    {Opt::Version, "version", "V", "the transmitter's version reply: D2, D3, D4, G1, ...", false},
    {Opt::Slot, "slot", "A|B|C|D", "the stored frequency the block programs", false},
    {Opt::Next, "next", nullptr,
     "after a verified success, advance the transmitter number stored in FILE by one (FILE is saved)", false},
    {Opt::Map, "map", "COMn", "store the device DEVICE for COMn (COM1..COM4) in the user's settings file", false},
    {Opt::Switch, "switch", "PRZEŁĄCZNIK", "przełącznik fabryczny, ten sam, który odblokowuje programowanie częstotliwości w oknie", false},
};

QString optionLabel(const OptionSpec& o)
{
    return o.valueName ? QStringLiteral("--%1 %2").arg(QLatin1String(o.name), QLatin1String(o.valueName))
                       : QStringLiteral("--%1").arg(QLatin1String(o.name));
}

const OptionSpec& optionSpec(Opt id)
{
    for (const OptionSpec& o : kOptions)
        if (o.id == id)
            return o;
    Q_UNREACHABLE();
}

struct Operand {
    QString name;
    QString help;
};

struct CommandSpec {
    QString name;
    std::vector<Operand> operands;
    std::vector<Opt> options;
    std::vector<Opt> required;
    QString summary;     // one line in the program's help
    QString description; // the command's help, after its usage line
    // Operands from this index on may be left out (the command's check decides).
    size_t optionalFrom = SIZE_MAX;
    // A further check of the parsed command line; returns what is wrong, or nothing.
    QString (*check)(const Invocation&) = nullptr;
};

// ports: DEVICE goes with --map and only with it; the COM name is one of COM1..COM4.
QString checkPorts(const Invocation& i)
{
    if (i.mapPort.isEmpty())
        return i.operands.isEmpty() ? QString() : QStringLiteral("unexpected argument '%1'.").arg(i.operands.first());
    if (portNumberOf(i.mapPort) == 0)
        return QStringLiteral("'%1' is not one of COM1, COM2, COM3, COM4.").arg(i.mapPort);
    return i.operands.isEmpty() ? QStringLiteral("--map %1 needs DEVICE.").arg(i.mapPort) : QString();
}

const std::vector<CommandSpec>& commands()
{
    static const std::vector<CommandSpec> table = [] {
        const Operand file{QStringLiteral("FILE"), QStringLiteral("a settings file; its extension names the system (%1)").arg(settingsFileTypes())};
        const QString pinNote = QStringLiteral(
            "The operator PIN is read from the first line of standard input; at a terminal it is asked for\n"
            "and not shown. \"****\" cancels. Messages are the window's own; the support detail goes to\n"
            "standard error.");
        const QString portNote = QStringLiteral(
            "\nCOM1..COM4 are mapped to devices by nx410.conf or NX410_COM1..NX410_COM4.");
        return std::vector<CommandSpec>{
            {QStringLiteral("new"),
             {{QStringLiteral("SYSTEM"), QStringLiteral("one of: %1").arg(systemNames())},
              {QStringLiteral("FILE"), QStringLiteral("the settings file to write")}},
             {},
             {},
             QStringLiteral("write a settings file with the panel's start values"),
             QStringLiteral("Writes FILE with the start values of SYSTEM's panel.")},
            {QStringLiteral("show"),
             {file},
             {},
             {},
             QStringLiteral("list the values stored in a settings file"),
             QStringLiteral("Prints each value stored in FILE as NAME=VALUE, one a line, in the record's order.")},
            {QStringLiteral("encode"),
             {file},
             {},
             {},
             QStringLiteral("print the blocks the file programs, one line each"),
             QStringLiteral("Loads FILE as the window does (the field rules run; their messages go to standard\n"
                            "error) and prints each block it programs as ten hex bytes, in the order sent.")},
            {QStringLiteral("program"),
             {file},
             {Opt::Port, Opt::Trace, Opt::Next, Opt::Speedup},
             {Opt::Port},
             QStringLiteral("program the transmitter with the file's settings"),
             QStringLiteral("Programs the transmitter on PORT with the settings in FILE and checks its echo.\n") +
                 pinNote + portNote},
            {QStringLiteral("select-frequency"),
             {{QStringLiteral("SLOT"), QStringLiteral("A, B, C or D: the stored frequency to work on")}},
             {Opt::Port, Opt::Trace, Opt::Speedup},
             {Opt::Port},
             QStringLiteral("switch the transmitter's working frequency"),
             QStringLiteral("Switches the transmitter on PORT to its stored frequency SLOT.\n") + pinNote + portNote},
            {QStringLiteral("factory"),
             {{QStringLiteral("A"), QStringLiteral("częstotliwość A w MHz, jak w oknie (158.9625); od 148 do 175 MHz")},
              {QStringLiteral("B"), QStringLiteral("częstotliwość B")},
              {QStringLiteral("C"), QStringLiteral("częstotliwość C")},
              {QStringLiteral("D"), QStringLiteral("częstotliwość D")}},
             {Opt::Port, Opt::Trace, Opt::Switch, Opt::Speedup},
             {Opt::Port, Opt::Switch},
             QStringLiteral("zaprogramuj fabrycznie cztery częstotliwości i nowy kod PIN"),
             QStringLiteral("Programuje nadajnik na porcie PORT tak jak okno \"Programowanie częstotliwości\":\n"
                            "częstotliwości A-D i nowy kod PIN operatora, z kodem producenta. Dozwolone tylko z\n"
                            "przełącznikiem fabrycznym zgodnym z ustawieniami programu. Nowy kod PIN (cztery litery\n"
                            "lub cyfry) jest czytany z pierwszego wiersza standardowego wejścia; na terminalu program\n"
                            "o niego pyta i go nie pokazuje.") +
                 portNote},
            {QStringLiteral("frequency-block"),
             {{QStringLiteral("TEXT"), QStringLiteral("the frequency in MHz as the factory panel takes it (158.9625); "
                                                      "148 to 175 MHz")}},
             {Opt::Version, Opt::Slot},
             {Opt::Version, Opt::Slot},
             QStringLiteral("print the block that programs one frequency"),
             QStringLiteral("Prints the block that stores frequency TEXT in SLOT of a transmitter whose version\n"
                            "reply is V, as ten hex bytes.")},
            {QStringLiteral("ports"),
             {{QStringLiteral("DEVICE"), QStringLiteral("with --map: a device path (/dev/ttyUSB0) or a stable "
                                                        "/dev/serial/by-id/... name")}},
             {Opt::Map},
             {},
             QStringLiteral("list the serial ports, or map COMn to a device"),
             QStringLiteral("Prints the device each of COM1..COM4 means now (the environment included), one line\n"
                            "each as \"COM1 = /dev/ttyS0\", a blank line, then one line per serial device present:\n"
                            "path, stable name, description, vendor:product and \"ok\" or \"no access\", separated\n"
                            "by tabs (\"-\" for what a device does not have; an adapter that cannot run the line's\n"
                            "150 baud is marked at the end of its line).\n"
                            "With --map COMn DEVICE, stores the device for COMn in the user's settings file\n"
                            "(~/.config/nx410/nx410.conf, section [ports]), where the window finds it too."),
             0,
             checkPorts},
            {QStringLiteral("journal"),
             {},
             {},
             {},
             QStringLiteral("print the journal of programming actions"),
             QStringLiteral("Prints the journal of programming actions (journal.csv in the user's data folder,\n"
                            "~/.local/share/nx410/) as stored: the header row, then one line per action.")},
            {QStringLiteral("sheet"),
             {file, {QStringLiteral("OUT"), QStringLiteral("the PDF file to write")}},
             {},
             {},
             QStringLiteral("write the commissioning sheet of a settings file"),
             QStringLiteral("Writes the commissioning sheet (an A4 PDF) of the settings in FILE to OUT.")},
        };
    }();
    return table;
}

const CommandSpec* findCommand(const QString& name)
{
    for (const CommandSpec& c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString usageLine(const CommandSpec& c)
{
    QString line = QStringLiteral("%1 %2").arg(kProgram, c.name);
    for (Opt id : c.required)
        line += QLatin1Char(' ') + optionLabel(optionSpec(id));
    line += QStringLiteral(" [options]");
    for (size_t i = 0; i < c.operands.size(); ++i)
        line += i < c.optionalFrom ? QLatin1Char(' ') + c.operands[i].name : QStringLiteral(" [%1]").arg(c.operands[i].name);
    return line;
}

// Two columns: names padded to a common width, then the help.
QString columns(const QList<QPair<QString, QString>>& rows)
{
    qsizetype width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    QString text;
    for (const auto& row : rows)
        text += QStringLiteral("  %1  %2\n").arg(row.first.leftJustified(width), row.second);
    return text;
}

QString tryHelp(const QString& command)
{
    return command.isEmpty() ? QStringLiteral("Try '%1 --help'.").arg(kProgram)
                             : QStringLiteral("Try '%1 %2 --help'.").arg(kProgram, command);
}

ParseOutcome usageError(const QString& command, const QString& what)
{
    ParseOutcome outcome;
    outcome.exitCode = kUsage;
    const QString who = command.isEmpty() ? kProgram : QStringLiteral("%1 %2").arg(kProgram, command);
    outcome.err = QStringLiteral("%1: %2 %3\n").arg(who, what, tryHelp(command));
    return outcome;
}

// QCommandLineParser's texts end with a full stop; ours add one where they have none.
QString sentence(QString text)
{
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

ParseOutcome parseCommand(const CommandSpec& def, const QStringList& rest)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    std::vector<std::pair<Opt, QCommandLineOption>> known;
    for (Opt id : def.options) {
        const OptionSpec& o = optionSpec(id);
        QCommandLineOption option(QLatin1String(o.name), QLatin1String(o.help),
                                  o.valueName ? QLatin1String(o.valueName) : QString());
        parser.addOption(option);
        known.emplace_back(id, option);
    }
    if (!parser.parse(QStringList{kProgram} + rest))
        return usageError(def.name, sentence(parser.errorText()));
    if (parser.isSet(help)) {
        ParseOutcome outcome;
        outcome.out = commandHelp(def.name);
        return outcome;
    }
    const QStringList operands = parser.positionalArguments();
    const size_t needed = std::min(def.operands.size(), def.optionalFrom);
    if (operands.size() < static_cast<qsizetype>(needed))
        return usageError(def.name,
                          QStringLiteral("missing %1.").arg(def.operands[static_cast<size_t>(operands.size())].name));
    if (operands.size() > static_cast<qsizetype>(def.operands.size()))
        return usageError(def.name,
                          QStringLiteral("unexpected argument '%1'.").arg(operands[static_cast<qsizetype>(def.operands.size())]));
    for (Opt id : def.required) {
        const OptionSpec& o = optionSpec(id);
        if (!parser.isSet(QLatin1String(o.name)))
            return usageError(def.name, QStringLiteral("%1 is required.").arg(optionLabel(o)));
    }

    Invocation invocation;
    invocation.command = def.name;
    invocation.operands = operands;
    for (const auto& [id, option] : known) {
        if (!parser.isSet(option))
            continue;
        const QString value = parser.value(option);
        switch (id) {
        case Opt::Port:
            invocation.port = value;
            break;
        case Opt::Trace:
            invocation.trace = value;
            break;
        case Opt::Version:
            invocation.version = value;
            break;
        case Opt::Slot:
            invocation.slot = value;
            break;
        case Opt::Next:
            invocation.next = true;
            continue; // a switch has no value
        case Opt::Map:
            invocation.mapPort = value;
            break;
        case Opt::Switch:
            invocation.factorySwitch = value;
            break;
        case Opt::Speedup: {
            // The link's own rule: a finite factor in its range, never nan, inf or a crawl.
            const auto factor = parseSpeedup(value);
            if (!factor)
                return usageError(def.name, QStringLiteral("--speedup takes a factor from %1 to %2.")
                                                 .arg(kMinSpeedup)
                                                 .arg(kMaxSpeedup));
            invocation.speedup = *factor;
            break;
        }
        }
        if (value.isEmpty() && id != Opt::Speedup)
            return usageError(def.name, QStringLiteral("--%1 needs a value.").arg(QLatin1String(optionSpec(id).name)));
    }
    if (def.check) {
        const QString wrong = def.check(invocation);
        if (!wrong.isEmpty())
            return usageError(def.name, wrong);
    }
    ParseOutcome outcome;
    outcome.invocation = invocation;
    return outcome;
}

} // namespace

bool Invocation::usesLink() const
{
    return command == QLatin1String("program") || command == QLatin1String("select-frequency") ||
           command == QLatin1String("factory");
}

bool Invocation::draws() const
{
    return command == QLatin1String("sheet");
}

QString systemNames()
{
    QStringList names;
    for (const SystemSpec* s : allSystems())
        names << QLatin1String(s->id);
    return names.join(QLatin1Char(' '));
}

QString settingsFileTypes()
{
    QStringList types;
    for (const SystemSpec* s : allSystems())
        types << QStringLiteral(".%1").arg(QLatin1String(s->id));
    return types.join(QLatin1Char(' '));
}

QStringList commandNames()
{
    QStringList names;
    for (const CommandSpec& c : commands())
        names << c.name;
    return names;
}

QString programHelp()
{
    QList<QPair<QString, QString>> rows;
    for (const CommandSpec& c : commands()) {
        QStringList operands;
        for (size_t i = 0; i < c.operands.size(); ++i)
            operands << (i < c.optionalFrom ? c.operands[i].name : QStringLiteral("[%1]").arg(c.operands[i].name));
        rows.append({QStringLiteral("%1 %2").arg(c.name, operands.join(QLatin1Char(' '))), c.summary});
    }
    return QStringLiteral("Usage: %1 COMMAND [options] OPERANDS\n"
                          "\n"
                          "Settings files and programming of the NX410 transmitter, over the same core as the window.\n"
                          "\n"
                          "Commands:\n")
               .arg(kProgram) +
           columns(rows) +
           QStringLiteral("\n"
                          "Options:\n") +
           columns({{QStringLiteral("-h, --help"), QStringLiteral("show this help; '%1 COMMAND --help' shows a command's").arg(kProgram)},
                    {QStringLiteral("-v, --version"), QStringLiteral("show the program's version")}}) +
           QStringLiteral("\n"
                          "Systems: %1 (the settings file's extension).\n"
                          "PORT is COM1..COM4 (mapped to devices by nx410.conf or NX410_COM1..NX410_COM4) or a device path.\n"
                          "The operator PIN is read from the first line of standard input; \"****\" cancels.\n"
                          "A command's options may also stand before the command.\n"
                          "Exit status: 0 success, 1 the action failed, 2 usage or file error.\n")
               .arg(systemNames());
}

QString commandHelp(const QString& command)
{
    const CommandSpec* def = findCommand(command);
    if (!def)
        return {};
    QString text = QStringLiteral("Usage: %1\n\n%2\n").arg(usageLine(*def), def->description);
    if (!def->operands.empty()) {
        QList<QPair<QString, QString>> rows;
        for (const Operand& o : def->operands)
            rows.append({o.name, o.help});
        text += QStringLiteral("\nArguments:\n") + columns(rows);
    }
    QList<QPair<QString, QString>> rows;
    for (Opt id : def->options) {
        const OptionSpec& o = optionSpec(id);
        if (!o.hidden)
            rows.append({optionLabel(o), QLatin1String(o.help)});
    }
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("show this help")});
    text += QStringLiteral("\nOptions:\n") + columns(rows);
    return text;
}

namespace {

// A command's options may also stand before the command, as they always could:
// "nx410ctl --port COM1 program FILE". They move, with their values, to just after the command;
// whatever else stands before it (--help, --version alone, an unknown option) stays the program's.
// "--version" before the command is the transmitter's version reply only when a value that is
// not a command name follows it; alone, or before a command, it asks for the program's version.
QStringList commandOptionsAfterCommand(const QStringList& arguments)
{
    QStringList program{arguments.value(0, kProgram)};
    QStringList moved;
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--") || !a.startsWith(QLatin1Char('-')) || a.size() < 2)
            break;
        QStringView name = QStringView(a).mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        const bool hasValue = eq >= 0;
        if (hasValue)
            name = name.left(eq);
        const OptionSpec* known = nullptr;
        for (const OptionSpec& o : kOptions)
            if (name == QLatin1String(o.name))
                known = &o;
        const bool takesNext = known && known->valueName && !hasValue && i + 1 < arguments.size();
        if (known && known->id == Opt::Version && !hasValue && (!takesNext || findCommand(arguments[i + 1]))) {
            program << a; // the program's own --version
            continue;
        }
        if (!known) {
            program << a;
            continue;
        }
        moved << a;
        if (takesNext)
            moved << arguments[++i];
    }
    if (i >= arguments.size())
        return program + moved; // no command: the command's options stay where they were and are refused
    if (arguments[i] == QLatin1String("--")) {
        program << arguments[i++];
        if (i >= arguments.size())
            return program + moved;
    }
    return program + QStringList{arguments[i]} + moved + arguments.mid(i + 1);
}

} // namespace

ParseOutcome parseArguments(const QStringList& given)
{
    const QStringList arguments = commandOptionsAfterCommand(given.isEmpty() ? QStringList{kProgram} : given);
    // The program's own options come before the command; everything after the command is the
    // command's, so "frequency-block ... --version V" keeps its value.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments))
        return usageError({}, sentence(parser.errorText()));
    const QStringList rest = parser.positionalArguments();
    ParseOutcome outcome;
    if (parser.isSet(help)) {
        outcome.out = programHelp();
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.out = QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(NX410_VERSION));
        return outcome;
    }
    if (rest.isEmpty())
        return usageError({}, QStringLiteral("no command given."));
    const CommandSpec* def = findCommand(rest.first());
    if (!def)
        return usageError({}, QStringLiteral("unknown command '%1'.").arg(rest.first()));
    return parseCommand(*def, rest.mid(1));
}

} // namespace nx410::ctl
