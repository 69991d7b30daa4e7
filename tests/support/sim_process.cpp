#include "support/sim_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace nx410::testing {

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "nx410-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

QString SimProcess::executable()
{
    return qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410-sim");
}

SimProcess::SimProcess(const QStringList& arguments, int startTimeoutMs)
{
    ensureCoreApplication();
    process_.setProgram(executable());
    process_.setArguments(arguments);
    process_.start();
    if (!process_.waitForStarted(startTimeoutMs)) {
        failure_ = QStringLiteral("%1 did not start: %2").arg(executable(), process_.errorString());
        return;
    }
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
    if (stopByClosingInput(3000))
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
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
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
}

bool SimProcess::stopByClosingInput(int timeoutMs)
{
    process_.closeWriteChannel();
    return waitForExit(timeoutMs);
}

} // namespace nx410::testing
