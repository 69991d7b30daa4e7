#include "ctl/ctl_run.h"
#include "frequency/blocks.h"
#include "link/messages.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nx410::testing::runCtl;

namespace {

// "nx410ctl program" against the simulator over a pseudo-terminal, at the line's real speed.
TEST(CtlRealSpeed, ProgramsALarsOctalFile)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("site.okt");
    ASSERT_EQ(runCtl({"new", "okt", file}).exitCode, 0);
    const QString log = dir.filePath("wire.log");
    nx410::testing::SimProcess sim({"--pin", "4821", "--log", log});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();

    QElapsedTimer timer;
    timer.start();
    const auto run = runCtl({"program", file, "--port", sim.device()}, "4821\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Parametry pracy NX410 zaprogramowane poprawnie !!!\n");
    // Two 1.5 s waits and the 2.5 s echo wait: the floor is 5.5 s.
    EXPECT_GE(timer.elapsed(), 5500);
    EXPECT_LT(timer.elapsed(), 8000);
}

// The wire bytes of a block as the simulator's log writes them.
QString logHex(const nx410::Block& block)
{
    QStringList parts;
    for (uint8_t b : block)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// "nx410ctl factory" against the simulator over a pseudo-terminal, at the line's real speed: the
// new PIN and frequencies A-D with the manufacturer code of the version the simulator replies,
// allowed by the factory switch of the program's own factory settings. Nothing secret is printed.
TEST(CtlRealSpeed, FactoryProgramsThePinAndTheFourFrequencies)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    // One factory settings file for both sides, private to its owner as both require.
    const QString factoryFile = dir.filePath(QStringLiteral("nx410-factory.conf"));
    {
        QFile file(factoryFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[manufacturer-codes]\nD4=WXYZ\n[factory]\nswitch=+TESTQ\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString log = dir.filePath(QStringLiteral("wire.log"));
    nx410::testing::SimProcess sim({QStringLiteral("--settings"), factoryFile, QStringLiteral("--log"), log});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();

    const QStringList frequencies{QStringLiteral("148.0000"), QStringLiteral("158.9625"), QStringLiteral("160.1250"),
                                  QStringLiteral("175.0000")};
    QElapsedTimer timer;
    timer.start();
    const auto run = runCtl(QStringList{QStringLiteral("factory"), QStringLiteral("--port"), sim.device(),
                                        QStringLiteral("--switch"), QStringLiteral("+TESTQ")} +
                                frequencies,
                            "K5M8\nK5M8\n", {}, {QStringLiteral("NX410_FACTORY_SETTINGS=") + factoryFile});
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << sim.diagnostics().toStdString();
    EXPECT_EQ(run.out, nx410::text::kProgrammed + QStringLiteral("\n"));
    // 3 s to open the exchange, five 2.5 s echo waits and four refreshes of 2 x 1.26 s.
    EXPECT_GE(elapsed, 3000 + 5 * 2500 + 4 * 2520);
    EXPECT_LT(elapsed, 3000 + 5 * 2500 + 4 * 2520 + 8000);
    for (const char* secret : {"K5M8", "WXYZ", "+TESTQ"}) {
        EXPECT_FALSE(run.out.contains(QLatin1String(secret))) << secret;
        EXPECT_FALSE(run.err.contains(QLatin1String(secret))) << secret;
    }

    // What the simulator took in, by its log: each exchange opened with the factory purpose and
    // the code (masked), the PIN block with its PIN masked, then the four frequency blocks as
    // the version's tuning makes them, in order.
    ASSERT_TRUE(sim.stop());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList received;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype at = line.indexOf(QStringLiteral(" ms  "));
        ASSERT_GT(at, 0) << line.toStdString();
        if (line.mid(at + 5, 3) == QStringLiteral("in "))
            received << line.mid(at + 10);
    }
    EXPECT_EQ(received.count(QStringLiteral("FC")), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(received.count(QStringLiteral("** ** ** **")), 5) << "the manufacturer code, once per exchange";
    QStringList blocks;
    for (const QString& r : received)
        if (r.count(QLatin1Char(' ')) == 9)
            blocks << r;
    QStringList expected{logHex(nx410::frequency::pinBlock(QStringLiteral("K5M8"))).left(17) +
                         QStringLiteral(" ** ** ** **")};
    for (std::size_t i = 0; i < 4; ++i)
        expected << logHex(nx410::frequency::frequencyBlock(nx410::frequency::kFrequencySlots[i],
                                                            frequencies[static_cast<int>(i)], QStringLiteral("D4")));
    EXPECT_EQ(blocks, expected) << lines.join('\n').toStdString();
}

} // namespace
