#include "ctl/ctl_run.h"
#include "support/sim_process.h"

#include <QElapsedTimer>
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

} // namespace
