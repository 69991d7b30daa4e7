// The end of a programming action as the action layer tells it: the exchange returns its
// outcome, the layer writes the journal line, then shows the final message (its details saying
// when the line could not be written), then clears what the exchange left shown. One line per
// action, there on disk while the message is open; the window disabled from the first byte until
// the message is answered; nothing else changes while the action runs.

#include "actions_bench.h"

#include "journal/journal.h"
#include "link/interruption.h"
#include "link/messages.h"
#include "register/register.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace nx410 {
namespace {

using testing::ActionsBench;

int milcol() { return InstallerActions::systemIndex(QStringLiteral("vis")); }

// What the user had in front of them while the one message box was open.
struct UnderTheMessage {
    int journalLines = -1;
    bool windowDisabled = false;
    bool layerBusy = false;
    QStringList statusAfter; // what was shown or cleared once the box was answered
};

TEST(ActionEnd, JournaledOnceBeforeItsMessageWhicheverWayItEnds)
{
    interruption::installHandlers();
    struct Case {
        const char* name;
        std::function<void(ActionsBench&)> arrange;
        QString message;
        JournalResult result;
        QString detailStart; // the message's details begin so
        QStringList statusAfter; // cleared only once the message was told
    };
    const Case cases[] = {
        {"programmed", [](ActionsBench&) {}, text::kProgrammed, JournalResult::Ok, {}, {}},
        {"code refused",
         [](ActionsBench& b) {
             sim::Config config = ActionsBench::transmitter();
             config.operatorPin = "0000";
             b.link.attach(config);
         },
         text::kWrongCode,
         JournalResult::Failed,
         {},
         {}},
        {"echo failed",
         [](ActionsBench& b) {
             sim::Config config = ActionsBench::transmitter();
             config.fault = sim::Fault::WrongEchoByte;
             config.faultByte = 2;
             b.link.attach(config);
         },
         text::kProgrammingError,
         JournalResult::Failed,
         QStringLiteral("Blok 1, bajt 2:"),
         {}},
        {"no port",
         [](ActionsBench& b) {
             b.link.close();
             b.link.setOpenable(false);
         },
         text::kNoPort,
         JournalResult::Failed,
         {},
         {QStringLiteral("version:")}},
        {"no reply",
         [](ActionsBench& b) {
             sim::Config config = ActionsBench::transmitter();
             config.fault = sim::Fault::Silent;
             b.link.attach(config);
         },
         text::kNoCommunication,
         JournalResult::Failed,
         {},
         {QStringLiteral("progress:"), QStringLiteral("version:")}},
        // Without endOnSignal (nx410ctl) the message after a signal goes to the front end.
        {"interrupted after the first echo",
         [](ActionsBench& b) { b.link.raiseSignalAfter(SIGTERM, 1, 2600); },
         text::kInterrupted,
         JournalResult::Interrupted,
         QStringLiteral("Sprawdzone bloki: 1 z 3."),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionsBench bench;
        c.arrange(bench);
        UnderTheMessage under;
        qsizetype statusAtMessage = -1;
        bench.ui.whileMessageOpen = [&] {
            under.journalLines = static_cast<int>(Journal(bench.journalPath).read().size());
            under.windowDisabled = bench.ui.busy;
            under.layerBusy = bench.actions->busy();
            statusAtMessage = bench.ui.statusHistory.size();
        };

        const ActionOutcome outcome = bench.actions->programSystem(milcol());

        EXPECT_EQ(bench.ui.messages, QStringList{c.message});
        ASSERT_EQ(bench.ui.details.size(), 1);
        EXPECT_TRUE(bench.ui.details[0].startsWith(c.detailStart)) << bench.ui.details[0].toStdString();
        EXPECT_FALSE(bench.ui.details[0].contains(kJournalNotWritten));
        EXPECT_EQ(under.journalLines, 1) << "the line is on disk when the message shows";
        EXPECT_TRUE(under.windowDisabled);
        EXPECT_TRUE(under.layerBusy);
        ASSERT_GE(statusAtMessage, 0);
        EXPECT_EQ(bench.ui.statusHistory.mid(statusAtMessage), c.statusAfter);

        const QList<JournalEntry> entries = Journal(bench.journalPath).read();
        ASSERT_EQ(entries.size(), 1) << "one line per action";
        EXPECT_EQ(entries[0].result, c.result);
        // The journal keeps a message on one line.
        EXPECT_EQ(entries[0].message,
                  QString(c.message).replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" ")));
        ASSERT_TRUE(outcome.program.has_value());
        EXPECT_EQ(outcome.program->message, c.message);
        EXPECT_FALSE(bench.ui.busy);
        EXPECT_FALSE(bench.actions->busy());
        interruption::clear();
    }
}

// A journal that cannot be written: the same one message, its details saying so, told once.
TEST(ActionEnd, AnUnwritableJournalIsNotedUnderTheMessage)
{
    ActionsBench bench;
    QFile blocker(bench.dir.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    bench.actions->setJournalPath(bench.dir.filePath(QStringLiteral("plik/journal.csv")));
    bench.actions->setProgramAgain(true); // the register beside it cannot be opened either

    const ActionOutcome outcome = bench.actions->programSystem(milcol());

    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(bench.ui.messages, QStringList{text::kProgrammed});
    ASSERT_EQ(bench.ui.details.size(), 1);
    EXPECT_EQ(bench.ui.details[0], kJournalNotWritten);
}

// While an action runs (here: its PIN dialog is open), the checked port does not change.
// A laptop with no team's server has no conflicts to tell at start, and does not open (or make)
// its register before its first programming or export.
TEST(RegisterAtStart, ALaptopOnItsOwnLeavesItsRegisterUnopened)
{
    ActionsBench bench;
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("NX410_REGISTER_URL"));
    bench.actions->tellRegisterAtStart();
    EXPECT_TRUE(bench.ui.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Register::pathBeside(bench.journalPath)));
}

TEST(ActionBusy, TheCheckedPortIsRefusedWhileAnActionRuns)
{
    ActionsBench bench;
    InstallerActions& actions = *bench.actions;
    const int before = actions.checkedPort();
    ActionOutcome meanwhile;
    bench.ui.whilePinDialogOpen = [&] { meanwhile = actions.setCheckedPort(before == 3 ? 2 : 3); };

    ASSERT_TRUE(actions.programSystem(milcol()).ok());

    EXPECT_TRUE(meanwhile.refused());
    EXPECT_EQ(meanwhile.message, kBusyRefusal);
    EXPECT_EQ(actions.checkedPort(), before);
    // Idle again: the port is the user's to choose.
    EXPECT_TRUE(actions.setCheckedPort(4).ok());
    EXPECT_EQ(actions.checkedPort(), 4);
}

} // namespace
} // namespace nx410
