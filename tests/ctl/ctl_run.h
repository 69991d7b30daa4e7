#pragma once
// Runs build/bin/nx410ctl as a user would and collects what it prints.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>

namespace nx410::testing {

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Each run has a journal of its own (in a fresh data folder): a programming is never refused
// because an earlier test, or an earlier run of the suite, gave the same address.
// `environment` adds or replaces variables of the run's environment ("NAME=value").
inline CtlRun runCtl(const QStringList& args, const QByteArray& input = {}, const QString& workDir = {},
                     const QStringList& environment = {})
{
    QProcess p;
    const QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    for (const QString& variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start();
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace nx410::testing
