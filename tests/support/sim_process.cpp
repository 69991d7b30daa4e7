/*
 * Runs the simulator as a child process. The constructor blocks until the first full output line
 * gives device_ or a failure leaves its text in failure_, so callers check started() first. The
 * destructor goes through stop() and kills a child that does not end in time.
 */
#include "support/sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <sys/types.h>

namespace nx410::testing {

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "nx410-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

QString SimProcess::executable() { return qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410-sim"); }

SimProcess::SimProcess(const QStringList& arguments, int startTimeoutMs, Input input)
{
    ensureCoreApplication();
    process_.setProgram(executable());
    process_.setArguments(arguments);
    if (input == Input::Null)
        process_.setStandardInputFile(QProcess::nullDevice());
    process_.start();
    if (input == Input::Closed)
        process_.closeWriteChannel();
    if (!process_.waitForStarted(startTimeoutMs)) {
        failure_ = QStringLiteral("%1 did not start: %2").arg(executable(), process_.errorString());
        return;
    }
    // A second full allowance: starting and naming the device may each take startTimeoutMs, so the
    // default can block for about 20 seconds.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!process_.canReadLine()) {
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            failure_ = QStringLiteral("nx410-sim named no device (state %1)").arg(process_.state());
            return;
        }
    }
    device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimProcess::~SimProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    if (!stop(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString SimProcess::diagnostics()
{
    errors_ += process_.readAllStandardError();
    QString text = failure_;
    if (!errors_.isEmpty())
        text += QStringLiteral("\nnx410-sim said: ") + QString::fromLocal8Bit(errors_);
    return text;
}

bool SimProcess::waitForExit(int timeoutMs)
{
    // waitForFinished returns false for a process that has already ended, hence the state check
    // first.
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

bool SimProcess::stop(int timeoutMs, int signal)
{
    // Also guards the kill: processId() is 0 when nothing runs, and kill with pid 0 signals the
    // caller's whole process group.
    if (process_.state() == QProcess::NotRunning)
        return true;
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    return waitForExit(timeoutMs);
}

} // namespace nx410::testing
