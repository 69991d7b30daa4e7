// The team's register between real processes: two laptops (two nx410ctl runs, each with its own
// data and configuration folders, the settings file naming one PostgreSQL server and the
// installer) program one address at once on two simulated transmitters. Exactly one sends; the
// other is refused naming the first's installer and file. A URI with a wrong password stops
// the programming with a Polish reason, and the password is never shown.

#include "ctl/ctl_run.h"
#include "support/pg_server.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using nx410::testing::PgServer;
using nx410::testing::runCtl;

// A laptop's home: its data folder, and a settings file naming the team's register.
QProcessEnvironment laptopHome(const QString& home, const QString& url, const QString& installer)
{
    const QString config = home + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/nx410"));
    QFile settings(config + QStringLiteral("/nx410/nx410.conf"));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(QStringLiteral("[register]\nurl=%1\ninstaller=%2\n").arg(url, installer).toUtf8());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NX410_REGISTER_URL")); // the settings file's url, then
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    return env;
}

TEST(CtlSharedRegister, TwoLaptopsProgrammingOneAddressAtOnceNeverBothSend)
{
    nx410::testing::ensureCoreApplication();
    PgServer server;
    if (!server.unavailable().isEmpty())
        GTEST_SKIP() << server.unavailable().toStdString();
    ASSERT_TRUE(server.running()) << server.failure().toStdString();
    QTemporaryDir dir;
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

    const QProcessEnvironment homeA =
        laptopHome(dir.filePath(QStringLiteral("marek")), server.url(), QStringLiteral("marek@laptop1"));
    const QProcessEnvironment homeB =
        laptopHome(dir.filePath(QStringLiteral("ola")), server.url(), QStringLiteral("ola@laptop2"));
    QProcess runA, runB;
    runA.setProcessEnvironment(homeA);
    runB.setProcessEnvironment(homeB);
    for (QProcess* p : {&runA, &runB})
        p->setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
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
    const QString& loser = aWon ? outB : outA;
    EXPECT_TRUE(
        loser.contains(QStringLiteral("programuje teraz inne uruchomienie programu (instalator %1, plik %2, od ")
                           .arg(aWon ? QStringLiteral("marek@laptop1") : QStringLiteral("ola@laptop2"),
                                aWon ? QStringLiteral("a.mul") : QStringLiteral("b.mul"))));
    EXPECT_TRUE(loser.contains(QStringLiteral("Nic nie wysłano.")));
    EXPECT_FALSE((outA + outB).contains(QLatin1String(PgServer::kPassword)));

    // The refused laptop's transmitter heard nothing at all.
    simA.stop();
    simB.stop();
    QFile winnerLog(aWon ? logA : logB);
    QFile loserLog(aWon ? logB : logA);
    ASSERT_TRUE(winnerLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(winnerLog.readAll().contains(" in "));
    const QByteArray heard = loserLog.open(QIODevice::ReadOnly) ? loserLog.readAll() : QByteArray();
    EXPECT_FALSE(heard.contains(" in ")) << heard.toStdString();

    // The server holds both laptops' rows: the winner's given, the loser's none.
    EXPECT_EQ(server.query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE given")), QStringLiteral("1"));
    EXPECT_EQ(server.query(QStringLiteral("SELECT installer FROM nx410_actions WHERE given")),
              aWon ? QStringLiteral("marek@laptop1") : QStringLiteral("ola@laptop2"));
    // The winner's laptop keeps its own copy: its journal prints the line.
    const auto journal = [&](const QProcessEnvironment& home) {
        QProcess p;
        p.setProcessEnvironment(home);
        p.start(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"), {QStringLiteral("journal")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_TRUE(journal(aWon ? homeA : homeB).contains(aWon ? QStringLiteral(",a.mul,") : QStringLiteral(",b.mul,")));

    // The loser's laptop, asked again now: given by the colleague, with no terminal to say yes.
    QProcess later;
    later.setProcessEnvironment(aWon ? homeB : homeA);
    later.start(
        qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"),
        {QStringLiteral("program"), aWon ? b : a, QStringLiteral("--port"), aWon ? simB.device() : simA.device()});
    later.closeWriteChannel();
    ASSERT_TRUE(later.waitForFinished(60000));
    const QString said = QString::fromUtf8(later.readAllStandardError());
    EXPECT_EQ(later.exitCode(), 2) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("zaprogramował już instalator %1 ")
                                  .arg(aWon ? QStringLiteral("marek@laptop1") : QStringLiteral("ola@laptop2"))))
        << said.toStdString();
    EXPECT_TRUE(said.contains(aWon ? QStringLiteral("(plik a.mul)") : QStringLiteral("(plik b.mul)")));
}

TEST(CtlSharedRegister, AWrongPasswordStopsWithAPolishReasonAndNoPassword)
{
    nx410::testing::ensureCoreApplication();
    PgServer server;
    if (!server.unavailable().isEmpty())
        GTEST_SKIP() << server.unavailable().toStdString();
    ASSERT_TRUE(server.running()) << server.failure().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mul"));
    ASSERT_EQ(runCtl({"new", "mul", file}).exitCode, 0);
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    nx410::testing::SimProcess sim({"--pin", "4821", "--log", log});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const QString wrong = QStringLiteral("Zle-Haslo-5521");
    const auto run = runCtl({"program", file, "--port", sim.device()}, "4821\n", {},
                            {QStringLiteral("NX410_REGISTER_URL=") + server.url(wrong)});
    SCOPED_TRACE((run.out + run.err).toStdString());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("serwer rejestru %1/nx410: serwer nie przyjął hasła lub nazwy użytkownika")
                             .arg(server.url().section(QStringLiteral("host="), 1))));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Rejestr zespołu jest poza zasięgiem (serwer rejestru ")));
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("Nic nie wysłano; aby programować bez sprawdzenia w rejestrze zespołu, dodaj --offline.")));
    EXPECT_FALSE((run.out + run.err).contains(wrong));
    EXPECT_FALSE((run.out + run.err).contains(QLatin1String(PgServer::kRole) + QLatin1Char(':')));
    sim.stop();
    QFile heard(log);
    EXPECT_FALSE(heard.open(QIODevice::ReadOnly) && heard.readAll().contains(" in "));
}

// Told to go on without the team's check (--offline), the laptop programs, and its own register
// still keeps the address: asked here later, with the server gone from the settings, it is
// given.
TEST(CtlSharedRegister, WithoutTheServerTheLaptopsOwnRegisterKeepsTheAddress)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mul"));
    ASSERT_EQ(runCtl({"new", "mul", file}).exitCode, 0);
    nx410::testing::SimProcess sim({"--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const QString data = QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data"));
    // No server answers on this socket.
    const QString gone = QStringLiteral("NX410_REGISTER_URL=postgresql://marek:Sekret-31@/nx410?host=") +
        dir.filePath(QStringLiteral("brak")) + QStringLiteral("&connect_timeout=2");
    // --again is no leave to go on without the team's register.
    const auto refused = runCtl({"program", file, "--port", sim.device(), "--again"}, "4821\n", {}, {data, gone});
    EXPECT_EQ(refused.exitCode, 2) << (refused.out + refused.err).toStdString();
    const auto offline = runCtl({"program", file, "--port", sim.device(), "--offline"}, "4821\n", {}, {data, gone});
    EXPECT_EQ(offline.exitCode, 0) << (offline.out + offline.err).toStdString();
    EXPECT_FALSE((offline.out + offline.err).contains(QLatin1String("Sekret-31")));
    const auto later =
        runCtl({"program", file, "--port", sim.device()}, "4821\n", {}, {data, QStringLiteral("NX410_REGISTER_URL=")});
    EXPECT_EQ(later.exitCode, 2) << (later.out + later.err).toStdString();
    EXPECT_TRUE(later.err.contains(QStringLiteral("został już zaprogramowany"))) << later.err.toStdString();
}

// A day on site: the server stops (a basement); without --offline nothing is sent, with it the
// laptop programs and keeps the rows to send; meanwhile a colleague gives one of the addresses.
// Back in reach, `register status` counts what waits, `register sync` sends it and reports the
// conflict (exit 4) once.
TEST(CtlSharedRegister, OfflineWorkIsSentOnReconnectAndAConflictIsReported)
{
    nx410::testing::ensureCoreApplication();
    PgServer server;
    if (!server.unavailable().isEmpty())
        GTEST_SKIP() << server.unavailable().toStdString();
    ASSERT_TRUE(server.running()) << server.failure().toStdString();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.mul"));
    const QString second = dir.filePath(QStringLiteral("b.mul"));
    ASSERT_EQ(runCtl({"new", "mul", first}).exitCode, 0);
    ASSERT_EQ(runCtl({"new", "mul", second}).exitCode, 0);
    ASSERT_EQ(runCtl({"set", second, "numer_nadajnika=002"}).exitCode, 0);
    nx410::testing::SimProcess sim({"--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const QProcessEnvironment marek =
        laptopHome(dir.filePath(QStringLiteral("marek")), server.url(), QStringLiteral("marek@laptop1"));
    const QProcessEnvironment ola =
        laptopHome(dir.filePath(QStringLiteral("ola")), server.url(), QStringLiteral("ola@laptop2"));
    struct Run {
        int code;
        QString out, err;
    };
    const auto ctl = [](const QProcessEnvironment& home, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(home);
        p.start(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"), args);
        p.write("4821\n");
        p.closeWriteChannel();
        p.waitForFinished(120000);
        return Run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                   QString::fromUtf8(p.readAllStandardError())};
    };
    const QStringList port{QStringLiteral("--port"), sim.device()};

    server.stop();
    const Run refused = ctl(marek, QStringList{QStringLiteral("program"), first} + port);
    EXPECT_EQ(refused.code, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("dodaj --offline."))) << refused.err.toStdString();
    for (const QString& file : {first, second}) {
        const Run offline =
            ctl(marek, QStringList{QStringLiteral("program"), file, QStringLiteral("--offline")} + port);
        EXPECT_EQ(offline.code, 0) << (offline.out + offline.err).toStdString();
    }
    const Run waiting = ctl(marek, {QStringLiteral("register"), QStringLiteral("status")});
    EXPECT_EQ(waiting.code, 1);
    EXPECT_TRUE(waiting.out.contains(QStringLiteral("Niewysłane wpisy: 2\n"))) << waiting.out.toStdString();
    EXPECT_TRUE(waiting.err.contains(QStringLiteral("Serwer poza zasięgiem: serwer rejestru ")));

    ASSERT_TRUE(server.restart()) << server.failure().toStdString();
    // The colleague, online, gives the second address before this laptop is back.
    const Run colleague = ctl(ola, QStringList{QStringLiteral("program"), second} + port);
    ASSERT_EQ(colleague.code, 0) << (colleague.out + colleague.err).toStdString();
    const Run status = ctl(marek, {QStringLiteral("register"), QStringLiteral("status")});
    EXPECT_EQ(status.code, 0) << status.err.toStdString();
    EXPECT_TRUE(
        status.out.startsWith(QStringLiteral("Rejestr: zespołu, serwer %1, instalator marek@laptop1\n")
                                  .arg(server.url().section(QStringLiteral("host="), 1) + QStringLiteral("/nx410"))))
        << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("Niewysłane wpisy: 0\nKonflikty: 1\n"))) << status.out.toStdString();
    EXPECT_FALSE((status.out + status.err).contains(QLatin1String(PgServer::kPassword)));
    const Run sync = ctl(marek, {QStringLiteral("register"), QStringLiteral("sync")});
    EXPECT_EQ(sync.code, 4) << (sync.out + sync.err).toStdString();
    const QStringList lines = sync.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << sync.out.toStdString();
    // Sent already when `status` opened the register; the conflict is told here.
    EXPECT_EQ(lines[0], QStringLiteral("Wysłano: 0, niewysłane: 0"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Konflikt: adres (system ")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" nadał marek@laptop1 ")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("(plik b.mul) bez sprawdzenia w rejestrze zespołu, a nadał go też "
                                                 "ola@laptop2 ")));
    // Told once.
    const Run again = ctl(marek, {QStringLiteral("register"), QStringLiteral("sync")});
    EXPECT_EQ(again.code, 0) << (again.out + again.err).toStdString();
    EXPECT_EQ(again.out, QStringLiteral("Wysłano: 0, niewysłane: 0\n"));
    // The server holds all four rows; the colleague's holds the address.
    EXPECT_EQ(server.query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE given")), QStringLiteral("3"));
    EXPECT_EQ(server.query(QStringLiteral("SELECT string_agg(installer || ':' || holds, ',' ORDER BY id) FROM"
                                          " nx410_actions WHERE conflict_with IS NOT NULL OR id IN (SELECT"
                                          " conflict_with FROM nx410_actions)")),
              QStringLiteral("ola@laptop2:true,marek@laptop1:false"));
}

} // namespace
