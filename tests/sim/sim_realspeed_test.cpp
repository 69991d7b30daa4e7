// One parameter block at the real pace of the line: the program's exchange and serial link
// against nx410-sim on a pseudo-terminal, with every wait at its full length.

#include "link/clock.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "link/session.h"
#include "support/scripted_interaction.h"
#include "support/sim_process.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace nx410 {
namespace {

TEST(SimulatorAtRealSpeed, ProgramsOneBlockThroughAPseudoTerminal)
{
    testing::SimProcess sim({});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();

    EventLoopClock clock;
    SerialLink link(sim.device(), clock);
    testing::ScriptedInteraction ui;
    ui.answerPinOk(QStringLiteral("1234"));
    const ProgramSettings settings;
    Session session(link, clock, ui, settings);
    const Block block{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02};

    QElapsedTimer elapsed;
    elapsed.start();
    const ProgramResult result =
        session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return block; }}});

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::Programmed) << result.describeEchoFailure().toStdString();
    EXPECT_EQ(result.message, text::kProgrammed);
    EXPECT_EQ(ui.pinDialogs, 1);
    EXPECT_TRUE(ui.statusHistory.contains(QStringLiteral("version:D4")));
    // 1.5 s for the version, 1.5 s for the acknowledgement, 2.5 s for the echo; none ends early.
    EXPECT_GE(elapsed.elapsed(), 5500);
    EXPECT_LT(elapsed.elapsed(), 8000);
    EXPECT_EQ(session.sendBuffer(), block);
}

} // namespace
} // namespace nx410
