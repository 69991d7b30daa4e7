// nx410-sim as a process on a pseudo-terminal, sped up: the factory sequence and the new PIN,
// the masked wire log, a transmitter that goes away, and the ways the simulator is stopped.

#include "link/clock.h"
#include "base/errors.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/sim_process.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace nx410 {
namespace {

constexpr double kSpeedup = 5;

// A factory settings file of the test's own, private to its owner as the program requires.
QString writeFactoryFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("nx410-factory.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("[manufacturer-codes]\nD4=WXYZ\n[factory]\nswitch=+TESTQ\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

Block wireBlock(const QByteArray& logical)
{
    Block b{};
    for (int i = 0; i < 10; ++i)
        b[i] = InvertByte(static_cast<uint8_t>(logical[i]));
    return b;
}

QByteArray wire(const QByteArray& plain)
{
    QByteArray w = plain;
    for (char& c : w)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return w;
}

// The program's side of the line, at the simulator's speed.
struct Tool {
    explicit Tool(const QString& device, const ProgramSettings& settings)
        : clock(kSpeedup), link(device, clock), session(link, clock, ui, settings)
    {
    }
    EventLoopClock clock;
    SerialLink link;
    testing::ScriptedInteraction ui;
    Session session;
};

TEST(SimulatorProcess, FactorySequenceSetsThePinTheOperatorThenUses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("wire.log"));
    const QString factoryFile = writeFactoryFile(dir);
    testing::SimProcess sim({QStringLiteral("--speedup"), QString::number(kSpeedup), QStringLiteral("--settings"),
                             factoryFile, QStringLiteral("--log"), logPath});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();

    ProgramSettings settings;
    ASSERT_TRUE(settings.overlayFactory(factoryFile)) << settings.warnings().join('\n').toStdString();
    const QString code = settings.manufacturerCode(QStringLiteral("D4"));
    ASSERT_EQ(code.size(), 4);
    Tool tool(sim.device(), settings);

    const QByteArray newPin("5678");
    const Block pinBlock = wireBlock(QByteArray(4, '\0') + QByteArray(1, '\xAA') + QByteArray(1, '\0') + newPin);
    const Block other{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    const ProgramResult factory = tool.session.program(
        kPurposeFactory,
        {{QStringLiteral("PIN"), [&] { return pinBlock; }}, {QStringLiteral("A"), [&] { return other; }}});
    ASSERT_EQ(factory.outcome, ProgramResult::Outcome::Programmed)
        << factory.describeEchoFailure().toStdString() << sim.diagnostics().toStdString();
    EXPECT_EQ(tool.ui.pinDialogs, 0);

    // The port is closed and opened again between the two actions, as after choosing a port.
    tool.link.close();
    tool.ui.answerPinOk(QString::fromLatin1(newPin));
    const ProgramResult operatorRun =
        tool.session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return other; }}});
    EXPECT_EQ(operatorRun.outcome, ProgramResult::Outcome::Programmed) << sim.diagnostics().toStdString();

    // The log shows the traffic with every code and PIN byte masked.
    ASSERT_TRUE(sim.stop());
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList hex;
    for (const QString& line : lines) {
        if (line.startsWith('#'))
            continue;
        const qsizetype at = line.indexOf(QStringLiteral(" ms  "));
        ASSERT_GT(at, 0) << line.toStdString();
        hex << line.mid(at + 10);
    }
    EXPECT_TRUE(hex.contains(QStringLiteral("FC"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(hex.contains(QStringLiteral("E0")));
    EXPECT_EQ(hex.count(QStringLiteral("** ** ** **")), 3) << "two factory codes and one PIN";
    EXPECT_TRUE(hex.contains(QStringLiteral("00 00 00 00 55 00 ** ** ** **")));
    QStringList secrets;
    for (char c : wire(code.toLatin1()) + wire(newPin))
        secrets << QStringLiteral("%1").arg(static_cast<uint8_t>(c), 2, 16, QChar('0')).toUpper();
    for (const QString& h : hex)
        for (const QString& byte : h.split(' '))
            EXPECT_FALSE(secrets.contains(byte)) << "a secret byte in the log: " << h.toStdString();
}

TEST(SimulatorProcess, DisappearingTransmitterFailsTheActionAndTakesItsTerminalAlong)
{
    testing::SimProcess sim({QStringLiteral("--speedup"), QString::number(kSpeedup), QStringLiteral("--fault"),
                             QStringLiteral("disappear:1")});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const ProgramSettings settings;
    Tool tool(sim.device(), settings);
    const Block block{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};

    // A hung-up terminal reads as end of file, which QSerialPort reports as a read error on
    // the open port: the link closes it and the action ends with the lost-device message.
    try {
        tool.session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return block; }}});
        ADD_FAILURE() << "the action went on as if the transmitter were there";
    } catch (const SerialPortError& e) {
        EXPECT_EQ(e.text(), text::kDeviceLost);
        EXPECT_TRUE(e.detail().contains(sim.device())) << e.detail().toStdString();
        EXPECT_FALSE(tool.link.isOpen());
    }
    EXPECT_TRUE(tool.session.current().cutShort);
    EXPECT_TRUE(sim.waitForExit(5000)) << "the simulator exits when the fault strikes";
    EXPECT_EQ(sim.process().exitCode(), 0);
    // (Whether /dev/pts/N is gone cannot be asserted: a test running beside this one may be
    // given the same number at once.)
}

// One parameter block programmed over the simulator's device: it is there and answering.
bool serves(const QString& device)
{
    const ProgramSettings settings;
    Tool tool(device, settings);
    const Block block{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};
    const ProgramResult result =
        tool.session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return block; }}});
    return result.outcome == ProgramResult::Outcome::Programmed;
}

// Standard input is not the simulator's business: closed at once or /dev/null, it keeps
// serving; SIGTERM and SIGINT end it cleanly, its pseudo-terminal with it.
TEST(SimulatorProcess, ServesWhateverItsInputAndEndsOnASignal)
{
    using Input = testing::SimProcess::Input;
    struct Case {
        const char* what;
        Input input;
        int signal;
    };
    const Case cases[] = {
        {"input held open, SIGTERM", Input::Open, SIGTERM},
        {"input closed, SIGTERM", Input::Closed, SIGTERM},
        {"input from /dev/null, SIGINT", Input::Null, SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::SimProcess sim({QStringLiteral("--speedup"), QString::number(kSpeedup)}, 10000, c.input);
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        EXPECT_FALSE(sim.waitForExit(300)) << "it ended by itself: " << sim.diagnostics().toStdString();
        EXPECT_TRUE(serves(sim.device())) << sim.diagnostics().toStdString();
        ASSERT_TRUE(sim.stop(5000, c.signal));
        EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sim.process().exitCode(), 0);
        EXPECT_FALSE(QFile::exists(sim.device())) << "the pseudo-terminal is gone with it";
    }
}

// "nx410-sim &" from an interactive shell: a job in a background process group whose standard
// input is the shell's terminal, with something typed there. A read of that terminal would stop
// the simulator (SIGTTIN) and every action would end without an answer; it must keep serving.
TEST(SimulatorProcess, ServesAsABackgroundJobOfAnInteractiveShell)
{
    testing::ensureCoreApplication();
    // The shell's terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QByteArray terminal = ::ptsname(master);
    int output[2];
    int jobPid[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(jobPid), 0);
    const QByteArray program = QFile::encodeName(testing::SimProcess::executable());
    const QByteArray speedup = QByteArray::number(kSpeedup);
    char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--speedup"),
                          const_cast<char*>(speedup.constData()), nullptr};

    // The "shell": a session leader with the terminal as its controlling terminal, in the
    // foreground; the job in a process group of its own, so in the background. Only
    // async-signal-safe calls after fork.
    const pid_t shell = ::fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        ::setsid();
        const int tty = ::open(terminal.constData(), O_RDWR); // becomes the controlling terminal
        if (tty < 0)
            ::_exit(10);
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::dup2(tty, STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::setpgid(job, job);
        [[maybe_unused]] const auto n = ::write(jobPid[1], &job, sizeof job);
        int status = 0;
        ::waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            ::kill(job, SIGKILL);
            ::_exit(3); // stopped by the terminal
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    ::close(output[1]);
    ::close(jobPid[1]);
    pid_t job = -1;
    ASSERT_EQ(::read(jobPid[0], &job, sizeof job), static_cast<ssize_t>(sizeof job));
    ::close(jobPid[0]);

    // Its first line names the device.
    QByteArray firstLine;
    char c = 0;
    while (::read(output[0], &c, 1) == 1 && c != '\n')
        firstLine += c;
    const QString device = QString::fromLocal8Bit(firstLine);
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << firstLine.toStdString();

    // Someone types at the shell's terminal while the job runs.
    ASSERT_EQ(::write(master, "ls\n", 3), 3);
    EXPECT_TRUE(serves(device));
    int status = 0;
    EXPECT_EQ(::waitpid(shell, &status, WNOHANG), 0) << "the job ended or was stopped";

    ::kill(job, SIGTERM);
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: stopped on terminal input";
    ::close(output[0]);
    ::close(master);
}

// A wire log that names a FIFO (or a device) is refused at once: nothing would ever read it,
// and opening it for writing would wait forever.
TEST(SimulatorProcess, RefusesALogThatIsNoRegularFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("wire.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    testing::SimProcess sim({QStringLiteral("--log"), fifo}, 5000);
    EXPECT_FALSE(sim.started());
    EXPECT_TRUE(sim.waitForExit(5000));
    EXPECT_EQ(sim.process().exitCode(), 1);
    EXPECT_TRUE(sim.diagnostics().contains(fifo)) << sim.diagnostics().toStdString();
}

TEST(SimulatorProcess, RefusesBadOptionsWithoutNamingADevice)
{
    testing::SimProcess sim({QStringLiteral("--pin"), QStringLiteral("123456")}, 5000);
    EXPECT_FALSE(sim.started());
    EXPECT_TRUE(sim.waitForExit(5000));
    EXPECT_EQ(sim.process().exitCode(), 2);
    const QString said = sim.diagnostics();
    EXPECT_TRUE(said.contains(QStringLiteral("--pin"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("123456")));
}

} // namespace
} // namespace nx410
