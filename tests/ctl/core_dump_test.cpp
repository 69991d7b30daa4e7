// The three programs hold secrets in memory (the operator PIN, a new PIN, the manufacturer codes,
// the factory switch): none of them may be dumped or read by another process of the user, and
// a SIGQUIT (Ctrl+\) leaves no core file however high the core-file limit is.

#include "support/sim_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <linux/capability.h>
#include <iostream>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether another process of the same user, without the right to trace every process, may read
// the memory of `pid` (its /proc/PID/environ): a process that is not dumpable refuses it.
// nullopt when the check itself could not be made.
std::optional<bool> readableByTheUser(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    const pid_t child = ::fork();
    if (child == 0) {
        // Root in a test machine may trace anything: put that right down first.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            ::_exit(3);
        for (auto& d : data) {
            d.effective &= ~(1u << (CAP_SYS_PTRACE % 32));
            d.permitted &= ~(1u << (CAP_SYS_PTRACE % 32));
        }
        if (::syscall(SYS_capset, &header, data) != 0)
            ::_exit(3);
        const int fd = ::open(path, O_RDONLY);
        if (fd < 0)
            ::_exit(errno == EACCES || errno == EPERM ? 1 : 3);
        char byte;
        const ssize_t n = ::read(fd, &byte, 1);
        ::_exit(n >= 0 ? 0 : (errno == EACCES || errno == EPERM ? 1 : 3));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Waits until `pid` is no longer readable by the user; false when it still is after the time.
bool becomesUnreadable(pid_t pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (readableByTheUser(pid).value_or(true) && timer.elapsed() < timeoutMs)
        ::usleep(50000);
    return readableByTheUser(pid) == false;
}

// The system writes core files as "core..." in the process's working folder (not piped to a
// collector, not into one folder of its own): a missing core file then means none was written.
bool coreFilesLandInTheWorkingFolder()
{
    QFile f(QStringLiteral("/proc/sys/kernel/core_pattern"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pattern = f.readAll().trimmed();
    return pattern.startsWith("core") && !pattern.contains('/') && !pattern.contains('|');
}

struct ProgramCase {
    const char* name;
    QStringList arguments;
};

TEST(CoreDump, NoProgramCanBeDumpedOrReadAndSigquitLeavesNoCore)
{
    nx410::testing::ensureCoreApplication();
    // The check itself must tell an ordinary process from one that is not dumpable. Where it
    // cannot (root in some containers reads every process of its own), only the core file is
    // looked for.
    const auto readableWhenDumpable = [](bool dumpable) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (!dumpable)
                ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
            ::pause();
            ::_exit(0);
        }
        ::usleep(100000);
        const std::optional<bool> seen = readableByTheUser(child);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return seen;
    };
    const bool checkSeesDumpable = readableWhenDumpable(true) == true && readableWhenDumpable(false) == false;
    if (!checkSeesDumpable)
        std::cout << "[   NOTE   ] another process cannot be kept from reading here: core files only\n";

    nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("site.okt"));
    {
        QProcess made;
        made.start(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"), {"new", "okt", file});
        ASSERT_TRUE(made.waitForFinished(20000));
        ASSERT_EQ(made.exitCode(), 0);
    }
    const ProgramCase cases[] = {
        // Waiting for the operator PIN on a pipe nobody writes into, the factory codes read.
        {"nx410ctl", {"program", file, "--port", sim.device(), "--speedup", "10"}},
        // Serving, with the PIN and codes it checks.
        {"nx410-sim", {"--pin", "4821"}},
        // The window, idle.
        {"nx410-setup", {}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work; // its working folder, where a core file would land
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(work.path());
        // The window keeps config.dat beside a program with nx410.conf: a copy of its own.
        QString program = qEnvironmentVariable("NX410_BIN_DIR") + QLatin1Char('/') + QLatin1String(c.name);
        const QString copy = work.filePath(QLatin1String(c.name));
        ASSERT_TRUE(QFile::copy(program, copy));
        run.setProgram(copy);
        run.setArguments(c.arguments);
        run.setChildProcessModifier([] {
            ::signal(SIGQUIT, SIG_DFL);
            rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
        });
        run.start();
        ASSERT_TRUE(run.waitForStarted());
        const auto pid = static_cast<pid_t>(run.processId());
        if (checkSeesDumpable)
            EXPECT_TRUE(becomesUnreadable(pid, 10000)) << "another process of the user can read its memory";
        else
            ::usleep(2000000); // past start-up
        EXPECT_EQ(run.state(), QProcess::Running) << run.readAllStandardError().toStdString();
        ::usleep(300000); // well into its run: past start-up, waiting for the PIN or serving
        ::kill(pid, SIGQUIT);
        ASSERT_TRUE(run.waitForFinished(10000)) << "SIGQUIT did not end it";
        if (coreFilesLandInTheWorkingFolder()) {
            const QStringList cores = QDir(work.path()).entryList({QStringLiteral("core*")}, QDir::Files);
            EXPECT_TRUE(cores.isEmpty()) << "a core file was written: " << cores.join(' ').toStdString();
        }
    }
}

} // namespace
