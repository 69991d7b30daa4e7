// The command lines of nx410ctl, nx410-setup and nx410-sim as a Linux user types them:
// both option forms, "--" ending the options, each command's own help, one line for a usage
// error, --help and --version everywhere, and man pages that name every option.

#include "ctl/ctl_run.h"
#include "ctl/options.h"
#include "systems/settings_text.h"
#include "systems/system.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using nx410::ctl::Invocation;
using nx410::ctl::parseArguments;

namespace {

nx410::ctl::ParseOutcome parse(const QStringList& args)
{
    return parseArguments(QStringList{QStringLiteral("nx410ctl")} + args);
}

TEST(CtlOptions, AcceptedCommandLines)
{
    struct Case {
        QStringList args;
        const char* command;
        QStringList operands;
        const char* port;
        const char* version;
        const char* slot;
        double speedup;
    };
    const Case cases[] = {
        {{"program", "a.okt", "--port", "COM1"}, "program", {"a.okt"}, "COM1", "", "", 1.0},
        {{"program", "--port=COM2", "a.okt"}, "program", {"a.okt"}, "COM2", "", "", 1.0},
        {{"program", "--port", "COM1", "--", "--odd name.okt"}, "program", {"--odd name.okt"}, "COM1", "", "", 1.0},
        {{"program", "a.okt", "--port", "/dev/pts/3", "--speedup", "10"},
         "program",
         {"a.okt"},
         "/dev/pts/3",
         "",
         "",
         10.0},
        {{"select-frequency", "C", "--port", "COM4"}, "select-frequency", {"C"}, "COM4", "", "", 1.0},
        // Here --version takes the transmitter's version reply.
        {{"frequency-block", "158.9625", "--version", "D4", "--slot", "A"},
         "frequency-block",
         {"158.9625"},
         "",
         "D4",
         "A",
         1.0},
        {{"frequency-block", "--version=G1", "--slot=d", "158.9625"},
         "frequency-block",
         {"158.9625"},
         "",
         "G1",
         "d",
         1.0},
        {{"new", "okt", "x.okt"}, "new", {"okt", "x.okt"}, "", "", "", 1.0},
        {{"--", "show", "x.okt"}, "show", {"x.okt"}, "", "", "", 1.0},
        // A command's options may stand before the command too, values and all.
        {{"--port", "COM1", "program", "a.okt"}, "program", {"a.okt"}, "COM1", "", "", 1.0},
        {{"--port=COM2", "--speedup", "10", "program", "--", "-a.okt"}, "program", {"-a.okt"}, "COM2", "", "", 10.0},
        {{"--version", "D4", "--slot=B", "frequency-block", "158.9625"},
         "frequency-block",
         {"158.9625"},
         "",
         "D4",
         "B",
         1.0},
        {{"--version=G1", "frequency-block", "--slot", "C", "158.9625"},
         "frequency-block",
         {"158.9625"},
         "",
         "G1",
         "C",
         1.0},
        {{"--port", "COM1", "--", "select-frequency", "A"}, "select-frequency", {"A"}, "COM1", "", "", 1.0},
        // COM names in either case, and any path.
        {{"program", "a.okt", "--port", "com3"}, "program", {"a.okt"}, "com3", "", "", 1.0},
        {{"program", "a.okt", "--port", "./ttyX"}, "program", {"a.okt"}, "./ttyX", "", "", 1.0},
        // Every reply form the transmitter gives: two to four characters, D or G first.
        {{"frequency-block", "158.9625", "--version", "G2", "--slot", "A"},
         "frequency-block",
         {"158.9625"},
         "",
         "G2",
         "A",
         1.0},
        {{"frequency-block", "158.9625", "--version", "D4x7", "--slot", "A"},
         "frequency-block",
         {"158.9625"},
         "",
         "D4x7",
         "A",
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto outcome = parse(c.args);
        ASSERT_TRUE(outcome.invocation) << outcome.err.toStdString();
        const Invocation& i = *outcome.invocation;
        EXPECT_EQ(i.command, QLatin1String(c.command));
        EXPECT_EQ(i.operands, c.operands);
        EXPECT_EQ(i.port, QLatin1String(c.port));
        EXPECT_EQ(i.version, QLatin1String(c.version));
        EXPECT_EQ(i.slot, QLatin1String(c.slot));
        EXPECT_EQ(i.speedup, c.speedup);
    }
}

// Each mistake gives exactly one line on standard error that names it and points at the right
// help, nothing on standard output, and exit status 2.
TEST(CtlOptions, UsageErrorsGiveOneLineAndExitTwo)
{
    struct Case {
        QStringList args;
        const char* says;
        const char* help; // the help the line points at
    };
    const Case cases[] = {
        {{}, "nie podano polecenia", "nx410ctl --help"},
        {{"frobnicate"}, "nieznane polecenie 'frobnicate'", "nx410ctl --help"},
        {{"--frob"}, "nieznana opcja 'frob'", "nx410ctl --help"},
        // A command's option with no command, or before a command that does not take it.
        {{"--port", "COM1"}, "nieznana opcja 'port'", "nx410ctl --help"},
        {{"--slot", "A", "program", "a.okt", "--port", "COM1"}, "nieznana opcja 'slot'", "nx410ctl program --help"},
        {{"--frob", "program", "a.okt", "--port", "COM1"}, "nieznana opcja 'frob'", "nx410ctl --help"},
        {{"program", "a.okt"}, "--port PORT jest wymagane", "nx410ctl program --help"},
        {{"program", "--port", "COM1"}, "brak argumentu PLIK", "nx410ctl program --help"},
        {{"program", "a.okt", "--port"}, "brak wartości po '--port'", "nx410ctl program --help"},
        {{"program", "a.okt", "--port="}, "--port wymaga wartości", "nx410ctl program --help"},
        {{"program", "a.okt", "b.okt", "--port", "COM1"}, "niepotrzebny argument 'b.okt'", "nx410ctl program --help"},
        {{"show", "a.okt", "--port", "COM1"}, "nieznana opcja 'port'", "nx410ctl show --help"},
        {{"new", "okt"}, "brak argumentu PLIK", "nx410ctl new --help"},
        {{"frequency-block", "158.9625", "--slot", "A"},
         "--version V jest wymagane",
         "nx410ctl frequency-block --help"},
        {{"frequency-block", "158.9625", "--slot", "A", "--version"},
         "brak wartości po '--version'",
         "nx410ctl frequency-block --help"},
        {{"select-frequency", "--port", "COM1"}, "brak argumentu SLOT", "nx410ctl select-frequency --help"},
        // A port is one of COM1..COM4 or a path: anything else is a mistake on the command line,
        // also a value that looks like a command.
        {{"program", "a.okt", "--port", "COM9"}, "'COM9' nie jest portem", "nx410ctl program --help"},
        {{"program", "a.okt", "--port", "ttyUSB0"}, "'ttyUSB0' nie jest portem", "nx410ctl program --help"},
        {{"select-frequency", "A", "--port", "COM0"}, "'COM0' nie jest portem", "nx410ctl select-frequency --help"},
        {{"--port", "show", "program", "a.okt"}, "'show' nie jest portem", "nx410ctl program --help"},
        // Only reply forms the transmitter can give: its error reply and other series are not.
        {{"frequency-block", "158.9625", "--slot", "A", "--version", "ZZ"},
         "'ZZ' nie jest odpowiedzią",
         "nx410ctl frequency-block --help"},
        {{"frequency-block", "158.9625", "--slot", "A", "--version", "D"},
         "'D' nie jest odpowiedzią",
         "nx410ctl frequency-block --help"},
        {{"frequency-block", "158.9625", "--slot", "A", "--version", "**"},
         "'**' nie jest odpowiedzią",
         "nx410ctl frequency-block --help"},
        {{"frequency-block", "158.9625", "--slot", "A", "--version", "D4567"},
         "'D4567' nie jest odpowiedzią",
         "nx410ctl frequency-block --help"},
        {{"frequency-block", "158.9625", "--slot", "A", "--version", "d4"},
         "'d4' nie jest odpowiedzią",
         "nx410ctl frequency-block --help"},
        {{"--version", "ZZ", "--slot", "A", "frequency-block", "158.9625"},
         "'ZZ' nie jest odpowiedzią",
         "nx410ctl frequency-block --help"},
        // The program's own version takes nothing after it.
        {{"--version", "ZZ"}, "niepotrzebny argument 'ZZ'", "nx410ctl --help"},
        {{"-v", "ZZ"}, "niepotrzebny argument 'ZZ'", "nx410ctl --help"},
        // What was typed is quoted safely: control characters escaped, a long value cut.
        {{"\x1b[2Jfrob"}, "nieznane polecenie '\\x1b[2Jfrob'", "nx410ctl --help"},
        {{"--\x1b[31m"}, "nieznana opcja '\\x1b[31m'", "nx410ctl --help"},
        {{"program", "a.okt", "--port", QString(100000, QChar('x'))}, "…", "nx410ctl program --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto outcome = parse(c.args);
        EXPECT_FALSE(outcome.invocation);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1);
        EXPECT_TRUE(outcome.err.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(outcome.err.contains(QString::fromUtf8(c.says))) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("'%1'").arg(QLatin1String(c.help))))
            << outcome.err.toStdString();
        EXPECT_FALSE(outcome.err.contains(QChar(0x1b))) << "a control character reached the terminal";
        EXPECT_LT(outcome.err.size(), 600) << "a value was quoted whole";
    }
}

// The speed-up is a factor for tests: nothing that is not a sane positive number gets through.
TEST(CtlOptions, SpeedupRefusesWhatIsNotASaneFactor)
{
    for (const char* x : {"nan", "inf", "-inf", "-1", "0", "1e-7", "0.5", "abc", "", "1e9", "0x10"}) {
        SCOPED_TRACE(x);
        const auto outcome =
            parse({"program", "a.okt", "--port", "COM1", QStringLiteral("--speedup=%1").arg(QLatin1String(x))});
        EXPECT_FALSE(outcome.invocation);
        EXPECT_EQ(outcome.exitCode, 2);
    }
    for (const char* x : {"1", "2.5", "10", "1000"}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(parse({"program", "a.okt", "--port", "COM1", "--speedup", QLatin1String(x)}).invocation);
    }
}

TEST(CtlOptions, HelpAndVersion)
{
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"-h"}}) {
        const auto outcome = parse(args);
        EXPECT_FALSE(outcome.invocation);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, "");
        for (const QString& command : nx410::ctl::commandNames())
            EXPECT_TRUE(outcome.out.contains(QStringLiteral("\n  %1 ").arg(command))) << command.toStdString();
        // The system names come from the registry.
        for (const nx410::SystemSpec* sys : nx410::allSystems())
            EXPECT_TRUE(outcome.out.contains(QLatin1String(sys->id))) << sys->id;
    }
    // --version alone, or before a command name, is the program's own.
    for (const QStringList& args :
         {QStringList{"--version"}, QStringList{"-v"}, QStringList{"--version", "show", "x.okt"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto version = parse(args);
        EXPECT_FALSE(version.invocation);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, QStringLiteral("nx410ctl %1\n").arg(QLatin1String(NX410_VERSION)));
    }

    // Every command has its own help, and the test-only speed-up is in none.
    for (const QString& command : nx410::ctl::commandNames()) {
        SCOPED_TRACE(command.toStdString());
        for (const char* flag : {"--help", "-h"}) {
            const auto outcome = parse({command, QLatin1String(flag)});
            EXPECT_FALSE(outcome.invocation);
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("Użycie: nx410ctl %1 ").arg(command)))
                << outcome.out.toStdString();
            EXPECT_FALSE(outcome.out.contains(QLatin1String("speedup")));
            // The options' help is Polish as written: UTF-8 read as Latin-1 would show "Å" or
            // "Ä" where "ś" or "ą" stands, letters Polish never uses.
            EXPECT_FALSE(outcome.out.contains(QRegularExpression(QStringLiteral("[\\x{00C3}\\x{00C4}\\x{00C5}]"))))
                << outcome.out.toStdString();
        }
    }
    EXPECT_TRUE(parse({"program", "--help"}).out.contains(QStringLiteral("ścieżka urządzenia")));
    EXPECT_FALSE(parse({"--help"}).out.contains(QLatin1String("speedup")));
    EXPECT_TRUE(parse({"frequency-block", "--help"}).out.contains(QLatin1String("--version V")));
    EXPECT_TRUE(parse({"new", "--help"}).out.contains(QStringLiteral("jeden z: okt dec vis nok mul")));
    EXPECT_TRUE(parse({"new", "--help"}).out.contains(QStringLiteral("--force")));
    // Every exit code a command can end with is in the program's help.
    const QString help = parse({"--help"}).out;
    for (const char* code : {"0 powodzenie", "1 działanie się nie udało", "2 błąd użycia", "3 zaprogramowano",
                             "128 + n", "130 Ctrl+C", "143 SIGTERM"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(code))) << code;
}

struct ProcessRun {
    int code = -1;
    QString out;
    QString err;
};

ProcessRun runProgram(const QString& name, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("NX410_BIN_DIR") + QLatin1Char('/') + name, args);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The three programs, run as a user runs them. The window's --help and --version need no
// display: with a platform that cannot start here, they still answer.
TEST(ProgramsCommandLine, HelpVersionAndUsageErrors)
{
    const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment noDisplay = base;
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    struct Case {
        const char* program;
        QProcessEnvironment env;
    };
    const Case cases[] = {{"nx410ctl", base}, {"nx410-sim", base}, {"nx410-setup", noDisplay}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const QString name = QLatin1String(c.program);
        const auto help = runProgram(name, {"--help"}, c.env);
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Użycie: "))) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QLatin1String("--version")));
        EXPECT_EQ(help.err, "");
        const auto version = runProgram(name, {"--version"}, c.env);
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, QStringLiteral("%1 %2\n").arg(name, QLatin1String(NX410_VERSION)));
        EXPECT_EQ(version.err, "");
        // An answer that cannot reach standard output (a full disk) is a failure, said so.
        for (const char* flag : {"--help", "--version"}) {
            SCOPED_TRACE(flag);
            QProcess p;
            p.setProcessEnvironment(c.env);
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
            p.start(qEnvironmentVariable("NX410_BIN_DIR") + QLatin1Char('/') + name, {QLatin1String(flag)});
            ASSERT_TRUE(p.waitForFinished(20000));
            EXPECT_EQ(p.exitCode(), 2);
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
                      QStringLiteral("%1: standardowe wyjście: brak miejsca na dysku\n").arg(name));
        }
    }
    // A wrong option: one line and where to look. The window is given a platform that works
    // here; the option is refused before any window shows.
    QProcessEnvironment offscreen = base;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* program : {"nx410ctl", "nx410-sim", "nx410-setup"}) {
        SCOPED_TRACE(program);
        const QString name = QLatin1String(program);
        const auto wrong = runProgram(name, {"--no-such-option"}, offscreen);
        EXPECT_EQ(wrong.code, 2);
        EXPECT_EQ(wrong.out, "");
        const QStringList lines = wrong.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .filter(QRegularExpression(QStringLiteral("^(?!QStandardPaths:)")));
        ASSERT_EQ(lines.size(), 1) << wrong.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(name + QLatin1Char(':')));
        EXPECT_TRUE(lines[0].contains(QStringLiteral("no-such-option")));
        EXPECT_TRUE(lines[0].contains(QStringLiteral("'%1 --help'").arg(name)));
    }
}

// Without a display the window says so in one line and ends with 1, before Qt would abort it;
// a platform that needs no display is left to Qt.
TEST(ProgramsCommandLine, WindowWithoutADisplaySaysSo)
{
    QProcessEnvironment none = QProcessEnvironment::systemEnvironment();
    none.remove(QStringLiteral("DISPLAY"));
    none.remove(QStringLiteral("WAYLAND_DISPLAY"));
    none.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcessEnvironment x11 = none;
    x11.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcessEnvironment wayland = none;
    wayland.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    wayland.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0")); // an X display does not help Wayland
    struct Case {
        const char* what;
        QProcessEnvironment env;
        QStringList args;
    };
    const Case cases[] = {
        {"no display at all", none, {}},
        {"X11 asked for", x11, {}},
        {"Wayland asked for", wayland, {}},
        {"X11 asked for on the command line", none, {QStringLiteral("-platform"), QStringLiteral("xcb")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runProgram(QStringLiteral("nx410-setup"), c.args, c.env);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  QStringLiteral("nx410-setup: brak ekranu graficznego (nie ustawiono DISPLAY ani WAYLAND_DISPLAY); "
                                 "uruchom program w sesji graficznej pulpitu.\n"));
    }
}

// Qt's own English lines never reach the user: the window on a platform plugin that cannot be
// loaded says so in one Polish line and ends with 1 (not Qt's abort, 134); the sheet, drawn with
// QtGui in a shell without a runtime folder, prints nothing about it.
TEST(ProgramsCommandLine, QtsOwnLinesAreSaidInPolish)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcessEnvironment viaVariable = env;
    viaVariable.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("bogus"));
    const struct {
        QStringList args;
        QProcessEnvironment env;
    } cases[] = {
        {{QStringLiteral("-platform"), QStringLiteral("bogus")}, env},
        {{}, viaVariable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto run = runProgram(QStringLiteral("nx410-setup"), c.args, c.env);
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("nx410-setup: nie można otworzyć okna: nie udało się wczytać "
                                                      "wtyczki platformy Qt „bogus” (dostępne: ")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("offscreen"))) << "the plugins present are named";
        EXPECT_FALSE(run.err.contains(QStringLiteral("This application"))) << run.err.toStdString();
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("obiekt.okt"));
    QProcessEnvironment noRuntime = QProcessEnvironment::systemEnvironment();
    noRuntime.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    noRuntime.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    ASSERT_EQ(runProgram(QStringLiteral("nx410ctl"), {"new", "okt", file}, noRuntime).code, 0);
    const auto sheet =
        runProgram(QStringLiteral("nx410ctl"), {"sheet", file, dir.filePath(QStringLiteral("obiekt.pdf"))}, noRuntime);
    EXPECT_EQ(sheet.code, 0) << sheet.err.toStdString();
    EXPECT_EQ(sheet.err, "");
}

// The simulator's speed-up: its help, both man pages and what it takes say the same range.
TEST(ProgramsCommandLine, SimulatorSpeedupRangeIsTheOneItTakes)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    EXPECT_EQ(runProgram(QStringLiteral("nx410-sim"), {"--speedup", "0.5", "--version-reply", "D2"}, env).code, 2);
    const auto help = runProgram(QStringLiteral("nx410-sim"), {"--help"}, env);
    EXPECT_TRUE(help.out.contains(QStringLiteral("od 1 do 1000"))) << help.out.toStdString();
    const struct {
        const char* page;
        const char* range;
    } pages[] = {{"docs/man/nx410-sim.1", "from 1 to 1000"}, {"docs/man/pl/nx410-sim.1", "od 1 do 1000"}};
    for (const auto& p : pages) {
        QFile page(qEnvironmentVariable("NX410_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(p.page));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << p.page;
        const QString man = QString::fromUtf8(page.readAll());
        const qsizetype at = man.indexOf(QStringLiteral("\\-\\-speedup"));
        ASSERT_GE(at, 0) << p.page;
        const QString entry = man.mid(at, man.indexOf(QStringLiteral(".TP"), at) - at);
        EXPECT_TRUE(entry.contains(QString::fromUtf8(p.range))) << p.page << ": " << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("0,"))) << p.page;
    }
}

// Each program's man pages (English and Polish) name every option its --help shows, and
// nx410ctl's every command.
TEST(ProgramsCommandLine, ManPagesNameEveryOption)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QStringList ctlHelps = {QStringLiteral("--help")};
    for (const QString& command : nx410::ctl::commandNames())
        ctlHelps << command + QStringLiteral(" --help");
    struct Case {
        const char* program;
        QStringList helps;
    };
    const Case cases[] = {{"nx410ctl", ctlHelps}, {"nx410-sim", {"--help"}}, {"nx410-setup", {"--help"}}};
    static const QRegularExpression longOption(QStringLiteral("(?<![\\w-])--([a-z][a-z-]*)"));
    // The English page and the Polish one.
    for (const Case& c : cases)
        for (const char* folder : {"docs/man", "docs/man/pl"}) {
            SCOPED_TRACE(std::string(folder) + "/" + c.program);
            QFile page(qEnvironmentVariable("NX410_SOURCE_DIR") +
                       QStringLiteral("/%1/%2.1").arg(QLatin1String(folder), QLatin1String(c.program)));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            const QString man = QString::fromUtf8(page.readAll());
            EXPECT_TRUE(man.startsWith(QStringLiteral(".TH %1 1 ").arg(QString::fromLatin1(c.program).toUpper())));
            for (const QString& help : c.helps) {
                const auto run = runProgram(QLatin1String(c.program), help.split(QLatin1Char(' ')), env);
                ASSERT_EQ(run.code, 0) << help.toStdString();
                auto it = longOption.globalMatch(run.out);
                int options = 0;
                while (it.hasNext()) {
                    const QString option = it.next().captured(1);
                    ++options;
                    EXPECT_TRUE(man.contains(QStringLiteral("\\-\\-") +
                                             QString(option).replace(QLatin1Char('-'), QStringLiteral("\\-"))))
                        << help.toStdString() << ": --" << option.toStdString();
                }
                EXPECT_GT(options, 0) << help.toStdString();
            }
            if (QLatin1String(c.program) == QLatin1String("nx410ctl")) {
                for (const QString& command : nx410::ctl::commandNames())
                    EXPECT_TRUE(man.contains(QStringLiteral(".B nx410ctl ") +
                                             QString(command).replace(QLatin1Char('-'), QStringLiteral("\\-"))))
                        << command.toStdString();
            }
        }
}

// Both man pages list every key of every registered system for show and set.
// nx410ctl's pages, as built from their sources, name every registered system with its
// extension and list its show/set keys.
TEST(ProgramsCommandLine, ManPagesListEverySystemAndSettingKey)
{
    for (const char* folder : {"", "/pl"}) {
        QFile page(qEnvironmentVariable("NX410_MAN_DIR") + QStringLiteral("%1/nx410ctl.1").arg(QLatin1String(folder)));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
        const QString man = QString::fromUtf8(page.readAll());
        EXPECT_FALSE(man.contains(QStringLiteral("@SYSTEMS@")) || man.contains(QStringLiteral("@SETTING_KEYS@")));
        for (const nx410::SystemSpec* sys : nx410::allSystems()) {
            EXPECT_TRUE(man.contains(
                QStringLiteral(".B %1\n(%2)")
                    .arg(QLatin1String(sys->id),
                         QString::fromUtf8(sys->caption).replace(QLatin1Char('-'), QStringLiteral("\\-")))))
                << folder << " " << sys->id;
            const qsizetype at = man.indexOf(QStringLiteral(".TP\n.B %1\n").arg(QLatin1String(sys->id)));
            ASSERT_GE(at, 0) << folder << " " << sys->id;
            const QStringList listed = man.mid(at).section(QLatin1Char('\n'), 2, 2).split(QStringLiteral(", "));
            for (const QString& key : nx410::settingKeys(*sys))
                EXPECT_TRUE(listed.contains(key)) << folder << " " << sys->id << ": " << key.toStdString();
            EXPECT_EQ(listed.size(), nx410::settingKeys(*sys).size()) << folder << " " << sys->id;
        }
    }
}

} // namespace
