// The register of programmed transmitters between real processes: two nx410ctl runs of one
// address at once on two simulated transmitters (exactly one sends, the other is refused
// naming the first), and today's journal read in once and printed back byte for byte by
// `nx410ctl journal` with the new lines after it.

#include "ctl/ctl_run.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using nx410::testing::runCtl;

QProcessEnvironment sharedData(const QString& dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataDir);
    return env;
}

// Two runs of one address, each on its own transmitter, started together: the first to
// reserve the address programs it, the other is refused at once (exit 2) naming the first
// run's file; only one transmitter hears a block.
TEST(CtlRegister, TwoRunsOfOneAddressAtOnceNeverBothSend)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString a = dir.filePath(QStringLiteral("a.mul"));
    const QString b = dir.filePath(QStringLiteral("b.mul"));
    ASSERT_EQ(runCtl({"new", "mul", a}).exitCode, 0);
    ASSERT_TRUE(QFile::copy(a, b));
    const QString logA = dir.filePath(QStringLiteral("a.log"));
    const QString logB = dir.filePath(QStringLiteral("b.log"));
    nx410::testing::SimProcess simA({"--pin", "4821", "--log", logA});
    nx410::testing::SimProcess simB({"--pin", "4821", "--log", logB});
    ASSERT_TRUE(simA.started()) << simA.diagnostics().toStdString();
    ASSERT_TRUE(simB.started()) << simB.diagnostics().toStdString();

    QProcess runA, runB;
    for (QProcess* p : {&runA, &runB}) {
        p->setProcessEnvironment(sharedData(data));
        p->setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
    }
    runA.setArguments({QStringLiteral("program"), a, QStringLiteral("--port"), simA.device()});
    runB.setArguments({QStringLiteral("program"), b, QStringLiteral("--port"), simB.device()});
    runA.start();
    runB.start();
    for (QProcess* p : {&runA, &runB}) {
        ASSERT_TRUE(p->waitForStarted());
        p->write("4821\n");
        p->closeWriteChannel();
    }
    ASSERT_TRUE(runA.waitForFinished(60000));
    ASSERT_TRUE(runB.waitForFinished(60000));
    const QString outA = QString::fromUtf8(runA.readAllStandardOutput() + runA.readAllStandardError());
    const QString outB = QString::fromUtf8(runB.readAllStandardOutput() + runB.readAllStandardError());
    SCOPED_TRACE(("A: " + outA + "\nB: " + outB).toStdString());

    const bool aWon = runA.exitCode() == 0;
    EXPECT_EQ(runA.exitCode() + runB.exitCode(), 2) << "one 0 and one 2";
    EXPECT_EQ(aWon ? runB.exitCode() : runA.exitCode(), 2);
    const QString& loser = aWon ? outB : outA;
    EXPECT_TRUE(loser.contains(QStringLiteral("programuje teraz inne uruchomienie programu (plik %1, od ")
                                   .arg(aWon ? QStringLiteral("a.mul") : QStringLiteral("b.mul"))));
    EXPECT_TRUE(loser.contains(QStringLiteral("Nic nie wysłano.")));

    // The refused run's transmitter heard nothing at all: not even the version query.
    simA.stop();
    simB.stop();
    QFile winnerLog(aWon ? logA : logB);
    QFile loserLog(aWon ? logB : logA);
    ASSERT_TRUE(winnerLog.open(QIODevice::ReadOnly));
    const QByteArray winnerHeard = winnerLog.readAll();
    EXPECT_TRUE(winnerHeard.contains(" in ")) << winnerHeard.toStdString();
    const QByteArray heard = loserLog.open(QIODevice::ReadOnly) ? loserLog.readAll() : QByteArray();
    EXPECT_FALSE(heard.contains(" in ")) << heard.toStdString();

    // One line in the journal, and the next run of that address asks (none here: exit 2).
    const auto again =
        runCtl({"program", a, "--port", simA.device()}, "4821\n", {}, {QStringLiteral("XDG_DATA_HOME=") + data});
    EXPECT_EQ(again.exitCode, 2);
}

// Today's journal.csv is read into the register at the first start: `nx410ctl journal` then
// prints it byte for byte (formulas defused as they were) and the journal is left as it was;
// a second run does not read it in again. A damaged line is named by its number and skipped.
TEST(CtlRegister, JournalPrintsTheJournalReadInByteForByte)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString folder = data + QStringLiteral("/nx410");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString journal = folder + QStringLiteral("/journal.csv");
    const QByteArray header = "time,action,file,system,transmitter,version,result,message,blocks,record\r\n";
    const QByteArray lines =
        "2026-12-14T10:02:11+01:00,frequency,,,,D4,ok,Częstotliwość pracy ustawiona,01 02 03 04 05 06 07 08 09 0A,\r\n"
        "2026-12-14T10:05:00+01:00,factory,'=2+3.okt,,,D4,failed,\"Błąd, \"\"tak\"\"\",** ** 03,\r\n"
        "2026-12-15T06:10:42-03:30,frequency,,,,,cancelled,'-przerwano,,\r\n";
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(header + lines);
    }
    const auto env = QStringList{QStringLiteral("XDG_DATA_HOME=") + data};
    const auto first = runCtl({"journal"}, {}, {}, env);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out.toUtf8(), header + lines);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/register.sqlite")));

    // Lines appended by hand now are not read in again (the register remembers the reading).
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("2026-12-16T06:10:42+01:00,frequency,,,,,ok,,,\r\n");
    }
    const auto second = runCtl({"journal"}, {}, {}, env);
    EXPECT_EQ(second.out.toUtf8(), header + lines);

    // A damaged line in a journal read in: named by its number, skipped.
    QTemporaryDir other;
    const QString otherFolder = other.filePath(QStringLiteral("nx410"));
    ASSERT_TRUE(QDir().mkpath(otherFolder));
    {
        QFile f(otherFolder + QStringLiteral("/journal.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(header + "to nie jest wpis\r\n" + lines);
    }
    const auto damaged = runCtl({"journal"}, {}, {}, {QStringLiteral("XDG_DATA_HOME=") + other.path()});
    EXPECT_EQ(damaged.out.toUtf8(), header + lines);
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("pominięto uszkodzone wiersze: 2."))) << damaged.err.toStdString();
}

} // namespace
