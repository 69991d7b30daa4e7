// A signal during a programming action (Ctrl+C, SIGTERM, SIGHUP to nx410ctl): the wait under
// way ends early, nothing further goes on the line, the user is told which blocks were
// verified and that the transmitter may hold part of the new settings, and the journal line
// says "cancelled" with the blocks actually sent. A real signal, raised at a chosen moment of
// MILCOL D's three-block action on a scripted link.

#include "journal/recorder.h"
#include "link/interruption.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace nx410 {
namespace {

using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

struct InterruptCase {
    const char* name;
    int signal;
    // Raised once this many blocks have left and `afterMs` more have passed.
    int blocksSent;
    double afterMs;
    int sent; // blocks sent in all
    int verified; // of them verified
    QString told; // the message: nothing sent, or some of the settings may have been taken
    QString detail;
};

TEST(Interruption, TheFlowStopsTellsAndRecords)
{
    interruption::installHandlers();
    const std::vector<InterruptCase> cases = {
        {"SIGINT after the first echo, in the refresh", SIGINT, 1, 2600, 1, 1, text::kInterrupted,
         QStringLiteral("Sprawdzone bloki: 1 z 3.")},
        {"SIGTERM while the second block's echo is awaited", SIGTERM, 2, 300, 2, 1, text::kInterrupted,
         QStringLiteral("Sprawdzone bloki: 1 z 3. Blok 2 został wysłany, ale nie sprawdzony.")},
        {"SIGHUP while the version reply is awaited", SIGHUP, 0, 700, 0, 0, text::kInterruptedBeforeBlocks,
         QStringLiteral("Żaden blok nie został sprawdzony.")},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Journal journal(dir.filePath(QStringLiteral("journal.csv")));
        VirtualClock clock;
        ScriptedLink link{clock};
        sim::Config config;
        config.operatorPin = "7391";
        link.attach(config);
        ScriptedInteraction ui;
        ui.setDefaultPin(QStringLiteral("7391"));
        ProgramSettings settings;
        JournalRecorder recorder(&journal);
        Session session(link, clock, ui, settings);
        Panel panel(milcol_d::kSystem.fields, &ui);

        // The moment: the n-th block's ten bytes have left (0: the purpose byte), plus afterMs.
        link.raiseSignalAfter(c.signal, c.blocksSent, c.afterMs);

        // As the action layer runs it: the exchange marked as such, then its line recorded.
        ProgramResult result;
        {
            interruption::ExchangeScope exchange;
            result = session.program(kPurposeParameters, milcol_d::kSystem.programming(panel));
        }
        EXPECT_TRUE(recorder.record(systemContext(milcol_d::kSystem, panel), result));

        const std::optional<double> raisedAt = link.signalRaisedAt();
        ASSERT_TRUE(raisedAt.has_value());
        EXPECT_EQ(result.outcome, ProgramResult::Outcome::Interrupted);
        EXPECT_EQ(result.signal, c.signal);
        EXPECT_EQ(static_cast<int>(result.blocks.size()), c.sent);
        EXPECT_EQ(result.verified, c.verified);
        EXPECT_EQ(interruption::stoppedBy(), c.signal);
        // The wait ended within a slice, and nothing went on the line after the signal.
        EXPECT_LE(clock.now() - *raisedAt, 20.0 + 1e-9);
        for (const auto& s : link.sends())
            EXPECT_LT(s.atMs, *raisedAt) << "sent after the signal";
        EXPECT_EQ(result.message, c.told);
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_TRUE(ui.messages.isEmpty()) << "the action layer tells it";

        const QList<JournalEntry> entries = journal.read();
        ASSERT_EQ(entries.size(), 1);
        // Told apart from a PIN not given, although stored under the same word as always.
        EXPECT_EQ(entries[0].result, JournalResult::Interrupted);
        QFile csv(dir.filePath(QStringLiteral("journal.csv")));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[1].contains(",cancelled,")) << lines[1].toStdString();
        const QStringList blocks =
            entries[0].blocks.isEmpty() ? QStringList{} : entries[0].blocks.split(kBlockSeparator);
        EXPECT_EQ(blocks.size(), c.sent);
        EXPECT_TRUE(entries[0].message.startsWith(QStringLiteral("Programowanie przerwane")));
    }
}

} // namespace
} // namespace nx410
