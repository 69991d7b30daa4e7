// nx410ctl at a real terminal (a pseudo-terminal), asking for the operator PIN: what is typed
// is not shown, and however the prompt ends (the PIN typed, Ctrl+C, a termination signal) the
// terminal is left as it was.

#include "ctl/ctl_run.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace {

// nx410ctl on a new pseudo-terminal; the test holds the master side and reads what the program
// writes. How the program is started on it (as the terminal's own process, or as a job of a
// shell) is the derived class's.
class PtyRun {
public:
    ~PtyRun()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL); // a shell's job loses its terminal with it
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    const termios& before() const { return before_; }
    termios now() const
    {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    void type(const QByteArray& keys)
    {
        [[maybe_unused]] const auto n = ::write(master_, keys.constData(), static_cast<size_t>(keys.size()));
    }

    // Reads what the program writes until `text` has appeared or the time is up.
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!transcript_.contains(text) && timer.elapsed() < timeoutMs)
            readSome(50);
        return transcript_.contains(text);
    }
    bool waitForCount(const QByteArray& text, qsizetype count, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (transcript_.count(text) < count && timer.elapsed() < timeoutMs)
            readSome(50);
        return transcript_.count(text) >= count;
    }
    // Waits until the terminal's echo is `on`; false when it did not come to that in time.
    bool waitForEcho(bool on, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (((now().c_lflag & ECHO) != 0) != on && timer.elapsed() < timeoutMs)
            readSome(20);
        return ((now().c_lflag & ECHO) != 0) == on;
    }
    const QByteArray& transcript() const { return transcript_; }

protected:
    PtyRun()
    {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0)
            ::tcgetattr(slave_, &before_);
    }
    bool opened() const { return master_ >= 0; }

    // nx410ctl with `args`: its path first; argvOf points into the storage.
    static std::vector<QByteArray> commandLine(const QStringList& args)
    {
        std::vector<QByteArray> storage{qEnvironmentVariable("NX410_BIN_DIR").toLocal8Bit() + "/nx410ctl"};
        for (const QString& a : args)
            storage.push_back(a.toLocal8Bit());
        return storage;
    }
    static std::vector<char*> argvOf(std::vector<QByteArray>& storage)
    {
        std::vector<char*> argv;
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        return argv;
    }

    // Waits for the started process to end; its wait status, or nothing when it did not end in time.
    std::optional<int> waitForStatus(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            readSome(20);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                finished_ = true;
                readSome(0);
                return status;
            }
        }
        return std::nullopt;
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;

private:
    void readSome(int timeoutMs)
    {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                transcript_.append(buffer, n);
        }
    }

    bool finished_ = false;
    termios before_{};
    QByteArray transcript_;
};

// nx410ctl started on a new pseudo-terminal as its controlling terminal (standard input,
// output and error).
class TerminalRun : public PtyRun {
public:
    explicit TerminalRun(const QStringList& args)
    {
        if (!opened())
            return;
        std::vector<QByteArray> storage = commandLine(args);
        std::vector<char*> argv = argvOf(storage);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(master_);
            ::login_tty(slave_);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    // Waits for the program to end; returns its wait status, or -1 when it did not end in time.
    int waitForEnd(int timeoutMs) { return waitForStatus(timeoutMs).value_or(-1); }
};

TEST(CtlPinPrompt, TerminalIsLeftAsItWasHoweverThePromptEnds)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("site.okt");
    ASSERT_EQ(nx410::testing::runCtl({"new", "okt", file}).exitCode, 0);

    struct Case {
        const char* what;
        QByteArray keys; // typed at the prompt; empty: a signal is sent instead
        int signal; // the signal that ends the program, 0: it ends by itself
        int exitCode;
    };
    const Case cases[] = {
        {"PIN typed", "4821\r", 0, 0},
        {"Ctrl+C typed", "\x03", SIGINT, 0},
        {"termination signal", {}, SIGTERM, 0},
        {"hang-up signal", {}, SIGHUP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        // A journal of each case's own: the address was never given before, nothing is asked.
        const QTemporaryDir data;
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        TerminalRun run({"program", file, "--port", sim.device(), "--speedup", "10"});
        qputenv("XDG_DATA_HOME", dataHome);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Kod PIN: ", 10000)) << run.transcript().toStdString();
        EXPECT_EQ(run.now().c_lflag & ECHO, 0u) << "what is typed at the prompt is not shown";

        if (!c.keys.isEmpty())
            run.type(c.keys);
        else
            ::kill(run.pid(), c.signal);
        const int status = run.waitForEnd(10000);
        ASSERT_NE(status, -1) << "the program did not end";
        if (c.signal == 0) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << run.transcript().toStdString();
            EXPECT_TRUE(run.transcript().contains("zaprogramowane poprawnie")) << run.transcript().toStdString();
        } else {
            // It ends as the signal's default says, so the shell sees what happened.
            ASSERT_TRUE(WIFSIGNALED(status)) << run.transcript().toStdString();
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        const termios after = run.now();
        EXPECT_NE(after.c_lflag & ECHO, 0u);
        EXPECT_EQ(after.c_lflag, run.before().c_lflag);
        EXPECT_EQ(after.c_iflag, run.before().c_iflag);
        EXPECT_EQ(after.c_oflag, run.before().c_oflag);
        EXPECT_FALSE(run.transcript().contains("4821")) << "the PIN was shown";
    }
}

// What the simulator took in (its log's "in" lines), or nothing when its log is empty.
QStringList receivedBySim(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList received;
    for (const QString& line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype at = line.indexOf(QStringLiteral(" ms  "));
        if (!line.startsWith(QLatin1Char('#')) && at > 0 && line.mid(at + 5, 3) == QStringLiteral("in "))
            received << line.mid(at + 10);
    }
    return received;
}

// factory at a terminal asks for the new PIN twice, hidden both times ("Nowy kod PIN: ", then
// "Powtórz nowy kod PIN: "): one typing mistake would lock the operator out. A repeat that
// differs is refused before the port is opened, so the transmitter hears nothing.
TEST(CtlNewPin, AskedTwiceHiddenAndAMismatchSendsNothing)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString factoryFile = dir.filePath(QStringLiteral("nx410-factory.conf"));
    {
        QFile file(factoryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[manufacturer-codes]\nD4=WXYZ\n[factory]\nswitch=+TESTQ\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const struct {
        const char* what;
        QByteArray again;
        int exitCode;
    } cases[] = {
        {"typed the same twice", "K5M8\r", 0},
        {"typed again with a mistake", "K5N8\r", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString log = dir.filePath(QStringLiteral("wire-%1.log").arg(c.exitCode));
        nx410::testing::SimProcess sim({"--speedup", "10", "--settings", factoryFile, "--log", log});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        const QTemporaryDir data;
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        qputenv("NX410_FACTORY_SETTINGS", QFile::encodeName(factoryFile));
        TerminalRun run({"factory", "--port", sim.device(), "--switch", "+TESTQ", "--speedup", "10", "148.0000",
                         "158.9625", "160.1250", "175.0000"});
        qputenv("XDG_DATA_HOME", dataHome);
        qunsetenv("NX410_FACTORY_SETTINGS");
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Nowy kod PIN: ", 10000)) << run.transcript().toStdString();
        EXPECT_EQ(run.now().c_lflag & ECHO, 0u) << "the new PIN is not shown";
        run.type("K5M8\r");
        ASSERT_TRUE(run.waitFor("Powtórz nowy kod PIN: ", 10000)) << run.transcript().toStdString();
        EXPECT_EQ(run.now().c_lflag & ECHO, 0u) << "nor its repeat";
        run.type(c.again);
        const int status = run.waitForEnd(30000);
        ASSERT_NE(status, -1) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << run.transcript().toStdString();
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << run.transcript().toStdString();
        EXPECT_FALSE(run.transcript().contains("K5M8")) << "the new PIN was shown";
        EXPECT_FALSE(run.transcript().contains("K5N8")) << "its repeat was shown";
        EXPECT_EQ(run.now().c_lflag, run.before().c_lflag);
        ASSERT_TRUE(sim.stop());
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.transcript().contains("zaprogramowane poprawnie")) << run.transcript().toStdString();
            EXPECT_EQ(receivedBySim(log).count(QStringLiteral("FC")), 5);
        } else {
            EXPECT_TRUE(run.transcript().contains("Powtórzony nowy kod PIN różni się od pierwszego."))
                << run.transcript().toStdString();
            EXPECT_EQ(receivedBySim(log), QStringList{}) << "the transmitter heard something";
            EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("nx410/journal.csv"))))
                << "nothing was sent: nothing to journal";
        }
    }
}

// nx410ctl run as a job of an interactive shell on a new pseudo-terminal. The shell (a forked
// child of the test) holds the terminal, runs the program in a process group of its own in the
// foreground and does what bash does when the job stops (Ctrl+Z): takes the terminal back with
// its own settings (echo on), says "[zatrzymany]", and on a line typed ("fg") hands the terminal
// back and continues the job. Its exit status is the program's (128 + the signal when killed).
class JobRun : public PtyRun {
public:
    explicit JobRun(const QStringList& args)
    {
        if (!opened())
            return;
        std::vector<QByteArray> storage = commandLine(args);
        std::vector<char*> argv = argvOf(storage);
        static constexpr int kShellIgnores[] = {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT};
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        // The shell: only async-signal-safe calls from here on.
        ::close(master_);
        ::login_tty(slave_);
        for (const int s : kShellIgnores)
            ::signal(s, SIG_IGN);
        termios shell{};
        ::tcgetattr(STDIN_FILENO, &shell);
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::tcsetpgrp(STDIN_FILENO, ::getpid());
            for (const int s : kShellIgnores)
                ::signal(s, SIG_DFL);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(job, job);
        ::tcsetpgrp(STDIN_FILENO, job);
        while (true) {
            int status = 0;
            if (::waitpid(job, &status, WUNTRACED) < 0)
                ::_exit(126);
            if (WIFSTOPPED(status)) {
                ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
                ::tcsetattr(STDIN_FILENO, TCSADRAIN, &shell);
                static const char stopped[] = "\r\n[zatrzymany]\r\n";
                [[maybe_unused]] auto n = ::write(STDOUT_FILENO, stopped, sizeof stopped - 1);
                char line[64];
                n = ::read(STDIN_FILENO, line, sizeof line); // "fg"
                ::tcsetpgrp(STDIN_FILENO, job);
                ::kill(-job, SIGCONT);
                continue;
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
    }

    // The shell's exit status (the program's), or -1 when it did not end in time.
    int waitForEnd(int timeoutMs)
    {
        const std::optional<int> status = waitForStatus(timeoutMs);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }
};

// Ctrl+Z at the PIN prompt, then "fg": while the program is stopped the shell has its terminal
// as it was, and once the program goes on, what is typed is still not shown. The PIN typed
// after "fg" programs the transmitter and never appears; the terminal is left as it was.
TEST(CtlPinPrompt, EchoStaysOffAfterAStopAndContinue)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("site.okt");
    ASSERT_EQ(nx410::testing::runCtl({"new", "okt", file}).exitCode, 0);
    nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    JobRun run({"program", file, "--port", sim.device(), "--speedup", "10"});
    qputenv("XDG_DATA_HOME", dataHome);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor("Kod PIN: ", 10000)) << run.transcript().toStdString();
    ASSERT_TRUE(run.waitForEcho(false, 5000));

    for (int stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE(stop);
        run.type("\x1a"); // Ctrl+Z
        ASSERT_TRUE(run.waitForCount("[zatrzymany]", stop, 10000)) << "not stopped: " << run.transcript().toStdString();
        EXPECT_NE(run.now().c_lflag & ECHO, 0u) << "the shell's terminal is given back with echo";
        run.type("fg\r");
        EXPECT_TRUE(run.waitForEcho(false, 5000)) << "echo came back on after the program went on";
    }
    run.type("4821\r");
    const int status = run.waitForEnd(20000);
    EXPECT_EQ(status, 0) << run.transcript().toStdString();
    EXPECT_TRUE(run.transcript().contains("zaprogramowane poprawnie")) << run.transcript().toStdString();
    EXPECT_FALSE(run.transcript().contains("4821")) << "the PIN was shown: " << run.transcript().toStdString();
    const termios after = run.now();
    EXPECT_EQ(after.c_lflag, run.before().c_lflag);
    EXPECT_EQ(after.c_iflag, run.before().c_iflag);
    EXPECT_EQ(after.c_oflag, run.before().c_oflag);
}

// At a terminal, an address the journal shows as given is asked about before the PIN: "n"
// sends nothing and journals nothing (exit 1), "t" goes on to the PIN and programs.
TEST(CtlGivenAddress, AskedAtTheTerminalBeforeThePin)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("site.okt");
    ASSERT_EQ(nx410::testing::runCtl({"new", "okt", file}).exitCode, 0);
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const QString journal = dir.filePath("nx410/journal.csv");
    auto lines = [&] {
        QFile f(journal);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split('\n').size() : 0;
    };
    const struct {
        const char* what;
        QByteArray answer; // empty: not asked
        int exitCode;
        int lines; // the journal's, header included
        const char* says; // on the terminal after the answer
    } cases[] = {
        {"first time", {}, 0, 2, "zaprogramowane poprawnie"},
        {"given before, no", "n\r", 1, 2,
         "Nie zaprogramowano ponownie: do nadajnika nic nie wysłano, a dziennik pozostał bez zmian."},
        {"given before, yes", "t\r", 0, 3, "zaprogramowane poprawnie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        TerminalRun run({"program", file, "--port", sim.device(), "--speedup", "10"});
        ASSERT_TRUE(run.started());
        if (!c.answer.isEmpty()) {
            ASSERT_TRUE(run.waitFor("Zaprogramować go ponownie? [t/N] ", 10000)) << run.transcript().toStdString();
            EXPECT_TRUE(run.transcript().contains("(plik site.okt)")) << run.transcript().toStdString();
            EXPECT_FALSE(run.transcript().contains("Kod PIN: ")) << "the question comes first";
            run.type(c.answer);
        }
        if (c.exitCode == 0) {
            ASSERT_TRUE(run.waitFor("Kod PIN: ", 10000)) << run.transcript().toStdString();
            run.type("4821\r");
        }
        const int status = run.waitForEnd(10000);
        ASSERT_NE(status, -1) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << run.transcript().toStdString();
        EXPECT_EQ(run.transcript().contains("zaprogramowane poprawnie"), c.exitCode == 0)
            << run.transcript().toStdString();
        EXPECT_TRUE(run.transcript().contains(c.says)) << run.transcript().toStdString();
        EXPECT_EQ(lines(), c.lines);
    }
    qputenv("XDG_DATA_HOME", dataHome);
}

// Bytes received since the first ten-byte block left, read from nx410ctl's trace.
int echoedAfterFirstBlock(const QString& trace)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool blockSent = false;
    int received = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> tokens = line.split(' ');
        if (tokens.size() < 2)
            continue;
        if (tokens[1] == ">" && tokens.size() == 12)
            blockSent = true;
        else if (tokens[1] == "<" && blockSent)
            received += static_cast<int>(tokens.size()) - 2;
    }
    return received;
}

// A signal after the first of MILCOL D's three blocks was echoed, sent to nx410ctl at its
// terminal, the exchange at real speed: the program stops before the next block, says which
// blocks were verified and that the transmitter may hold part of the new settings, leaves the
// terminal as it was, journals the action as cancelled with the one block sent, and ends with
// 128 + the signal's number.
TEST(CtlInterrupted, ASignalAfterTheFirstEchoIsToldAndRecorded)
{
    nx410::testing::ensureCoreApplication();
    // SIGQUIT (Ctrl+\) as well: taken as the others, never a core dump.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString file = dir.filePath("site.vis");
        ASSERT_EQ(nx410::testing::runCtl({"new", "vis", file}).exitCode, 0);
        const QString trace = dir.filePath("trace.txt");
        nx410::testing::SimProcess sim({"--pin", "4821"});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        TerminalRun run({"program", file, "--port", sim.device(), "--trace", trace});
        qunsetenv("XDG_DATA_HOME");
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Kod PIN: ", 15000)) << run.transcript().toStdString();
        run.type("4821\r");
        QElapsedTimer timer;
        timer.start();
        while (echoedAfterFirstBlock(trace) < 10 && timer.elapsed() < 20000)
            ::usleep(20000);
        ASSERT_GE(echoedAfterFirstBlock(trace), 10) << "the first block was not echoed";
        ::kill(run.pid(), signal);
        const int status = run.waitForEnd(15000);
        ASSERT_NE(status, -1) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << run.transcript().toStdString();
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_TRUE(run.transcript().contains("Programowanie przerwane")) << run.transcript().toStdString();
        EXPECT_TRUE(run.transcript().contains("Nadajnik mógł przyjąć część nowych ustawień"))
            << run.transcript().toStdString();
        EXPECT_TRUE(run.transcript().contains("Sprawdzone bloki: 1 z 3.")) << run.transcript().toStdString();
        EXPECT_FALSE(run.transcript().contains("4821")) << "the PIN was shown";
        const termios after = run.now();
        EXPECT_EQ(after.c_lflag, run.before().c_lflag);

        QFile journal(dir.filePath("nx410/journal.csv"));
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = journal.readAll().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2) << "a header and one line";
        EXPECT_TRUE(lines[1].contains(",cancelled,")) << lines[1].toStdString();
        EXPECT_FALSE(lines[1].contains(" / ")) << "more than the one block sent: " << lines[1].toStdString();
    }
}

// Lines of nx410ctl's trace in one direction (">" sent, "<" received).
int traceLines(const QString& trace, const QByteArray& direction)
{
    QFile f(trace);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> tokens = line.split(' ');
        if (tokens.size() >= 2 && tokens[1] == direction)
            ++count;
    }
    return count;
}

// The operator PIN read from a standard input that is no terminal and gives no line (a pipe
// its writer keeps open): a signal while the PIN is awaited ends the program at once, as it
// does at the terminal's prompt, and nothing after the purpose byte is sent. Noted only, the
// signal would wait for a line that never comes.
TEST(CtlInterrupted, ASignalWhileThePinIsAwaitedOnAPipeEndsAtOnce)
{
    nx410::testing::ensureCoreApplication();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        const QString file = dir.filePath("site.vis");
        ASSERT_EQ(nx410::testing::runCtl({"new", "vis", file}).exitCode, 0);
        const QString trace = dir.filePath("trace.txt");
        nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir.path());
        run.setProcessEnvironment(env);
        run.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + "/nx410ctl");
        run.setArguments({"program", file, "--port", sim.device(), "--speedup", "10", "--trace", trace});
        run.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
        run.start(); // its standard input stays open and empty
        ASSERT_TRUE(run.waitForStarted());
        // The version reply has come back: the PIN is awaited.
        QElapsedTimer timer;
        timer.start();
        while (traceLines(trace, "<") == 0 && timer.elapsed() < 15000)
            ::usleep(20000);
        ASSERT_GT(traceLines(trace, "<"), 0) << "no version reply";
        ::usleep(500000);
        ::kill(static_cast<pid_t>(run.processId()), signal);
        // Held until the PIN came, the signal would never end the run: its standard input stays
        // open and empty. How fast it ends is the machine's business.
        ASSERT_TRUE(run.waitForFinished(30000)) << "the signal was held while the PIN was awaited";
        EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(run.exitCode(), signal) << "ended as the signal's default ends it";
        EXPECT_EQ(traceLines(trace, ">"), 1) << "something beyond the purpose byte was sent";
    }
}

// Two "program same.okt --next" started at once, each with a transmitter of its own: never do
// both program the number the file held. One is refused before it sends anything, or they run
// one after the other and the file goes up by two.
TEST(CtlSeries, TwoRunsAtOnceNeverProgramOneNumber)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("same.okt");
    ASSERT_EQ(nx410::testing::runCtl({"new", "okt", file}).exitCode, 0);
    auto number = [&] {
        const auto shown = nx410::testing::runCtl({"show", file});
        for (const QString& line : shown.out.split('\n'))
            if (line.startsWith(QStringLiteral("numer_nadajnika = ")))
                return line.section('=', 1).trimmed().toInt(nullptr, 8);
        return -1;
    };
    const int before = number();
    ASSERT_GE(before, 0);
    nx410::testing::SimProcess first({"--speedup", "10", "--pin", "4821"});
    nx410::testing::SimProcess second({"--speedup", "10", "--pin", "4821"});
    ASSERT_TRUE(first.started() && second.started());
    QProcess runs[2];
    const QString devices[2] = {first.device(), second.device()};
    for (int i = 0; i < 2; ++i) {
        runs[i].setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
        runs[i].setArguments({"program", file, "--port", devices[i], "--speedup", "10", "--next"});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        runs[i].setProcessEnvironment(env);
    }
    for (QProcess& run : runs) {
        run.start();
        run.write("4821\n");
        run.closeWriteChannel();
    }
    int codes[2];
    QString errors;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(runs[i].waitForFinished(30000));
        codes[i] = runs[i].exitCode();
        errors += QString::fromUtf8(runs[i].readAllStandardError());
    }
    const int succeeded = (codes[0] == 0) + (codes[1] == 0);
    ASSERT_GE(succeeded, 1) << errors.toStdString();
    EXPECT_EQ(number(), before + succeeded) << errors.toStdString();
    if (succeeded == 1) {
        EXPECT_TRUE(codes[0] == 2 || codes[1] == 2) << codes[0] << ' ' << codes[1];
        EXPECT_TRUE(errors.contains(QStringLiteral("używany"))) << errors.toStdString();
    }
}

// MILCOL D's three blocks written from a terminal: standard error keeps one line up to date
// (carriage return, cleared to its end) with the step and the seconds left, the blocks
// counting one by one and the seconds going down, and ends it with the result. With standard
// error not a terminal, nothing of it is printed.
TEST(CtlProgress, ATerminalSeesTheBlocksCounting)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("site.vis");
    ASSERT_EQ(nx410::testing::runCtl({"new", "vis", file}).exitCode, 0);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    {
        nx410::testing::SimProcess sim({"--speedup", "4", "--pin", "4821"});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        TerminalRun run({"program", file, "--port", sim.device(), "--speedup", "4"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitFor("Kod PIN: ", 10000)) << run.transcript().toStdString();
        run.type("4821\r");
        const int status = run.waitForEnd(30000);
        ASSERT_TRUE(WIFEXITED(status)) << run.transcript().toStdString();
        EXPECT_EQ(WEXITSTATUS(status), 0) << run.transcript().toStdString();
        const QString seen = QString::fromUtf8(run.transcript());
        EXPECT_FALSE(seen.contains(QStringLiteral("4821"))) << "the PIN was shown";

        // Every redraw starts at the line's start and clears what was there.
        EXPECT_TRUE(seen.contains(QStringLiteral("\r\x1b[Ksprawdzanie wersji nadajnika")))
            << run.transcript().toStdString();
        qsizetype at = 0;
        for (const char* step : {"blok 1 z 3", "blok 2 z 3", "blok 3 z 3"}) {
            const qsizetype found = seen.indexOf(QStringLiteral("\r\x1b[K") + QLatin1String(step), at);
            ASSERT_GE(found, at) << step << " missing or out of order: " << run.transcript().toStdString();
            at = found;
        }
        // The seconds left only go down once the blocks are under way, and reach 0 or 1.
        static const QRegularExpression left(QStringLiteral("blok \\d z 3[^\r]*, pozostało (\\d+) s"));
        QList<int> seconds;
        for (auto it = left.globalMatch(seen); it.hasNext();)
            seconds << it.next().captured(1).toInt();
        ASSERT_GE(seconds.size(), 3) << run.transcript().toStdString();
        EXPECT_GE(seconds.first(), 2);
        EXPECT_LE(seconds.last(), 1);
        for (qsizetype i = 1; i < seconds.size(); ++i)
            EXPECT_LE(seconds[i], seconds[i - 1]) << run.transcript().toStdString();
        // The line ends with the result, before the program's own message.
        const qsizetype result =
            seen.indexOf(QStringLiteral("\r\x1b[KWynik: zaprogramowano, sprawdzone bloki: 3 z 3\r\n"));
        ASSERT_GT(result, at) << run.transcript().toStdString();
        EXPECT_GT(seen.indexOf(QStringLiteral("zaprogramowane poprawnie")), result);
    }
    {
        nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        const auto run = nx410::testing::runCtl({"program", file, "--port", sim.device(), "--speedup", "10"}, "4821\n");
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("zaprogramowane poprawnie"))) << run.out.toStdString();
        EXPECT_EQ(run.err, "") << "standard error is no terminal: nothing is added";
    }
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
