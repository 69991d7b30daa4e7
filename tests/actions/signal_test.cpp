// A signal (a logout's SIGHUP, a `kill`) during an action of a front end whose messages wait for
// an answer: the flow stops as in nx410ctl, the journal records the action, the messages go to
// standard error instead of a box nobody will answer, and the front end is told to end with the
// signal once the action is over. A real signal, raised at a chosen moment of MILCOL D's
// three-block action on a scripted link.

#include "actions_bench.h"

#include "actions/actions.h"
#include "journal/journal.h"
#include "link/interruption.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

namespace nx410 {
namespace {

using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

using Bench = testing::ActionsBench;

struct SignalCase {
    const char* name;
    int signal;
    int blocksSent; // raised once this many blocks have left and afterMs more have passed;
    double afterMs; // -1: raised while the PIN is asked for
    bool endOnSignal;
    JournalResult result;
    int sent;
    QString told; // on standard error (endOnSignal) or in the box
    QString detail;
};

TEST(ActionSignal, StopsRecordsTellsOnStandardErrorAndEnds)
{
    testing::ensureCoreApplication();
    interruption::installHandlers();
    const std::vector<SignalCase> cases = {
        {"SIGTERM after the first echo", SIGTERM, 1, 2600, true, JournalResult::Interrupted, 1, text::kInterrupted,
         QStringLiteral("Sprawdzone bloki: 1 z 3.")},
        {"SIGHUP while the PIN is asked for", SIGHUP, 0, -1, true, JournalResult::Interrupted, 0,
         text::kInterruptedBeforeBlocks, QStringLiteral("Żaden blok nie został sprawdzony.")},
        {"SIGINT once the last echo came back whole",
         SIGINT,
         3,
         2000,
         true,
         JournalResult::Ok,
         3,
         text::kProgrammed,
         {}},
        {"SIGTERM, messages left to the front end (nx410ctl)", SIGTERM, 1, 2600, false, JournalResult::Interrupted, 1,
         text::kInterrupted, QStringLiteral("Sprawdzone bloki: 1 z 3.")},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        VirtualClock& clock = bench.clock;
        ScriptedLink& link = bench.link;
        ScriptedInteraction& ui = bench.ui;
        InstallerActions& actions = *bench.actions;
        const QString& journalPath = bench.journalPath;
        actions.setProgramAgain(true);
        std::vector<int> ended;
        if (c.endOnSignal)
            actions.endOnSignal([&ended](int signal) { ended.push_back(signal); });

        std::optional<double> raisedAt;
        if (c.afterMs < 0) {
            ui.whilePinDialogOpen = [&] {
                raisedAt = clock.now();
                std::raise(c.signal);
            };
        } else {
            link.raiseSignalAfter(c.signal, c.blocksSent, c.afterMs);
        }

        ::testing::internal::CaptureStderr();
        actions.programSystem(InstallerActions::systemIndex(QStringLiteral("vis")));
        const QString err = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr());

        if (!raisedAt)
            raisedAt = link.signalRaisedAt();
        ASSERT_TRUE(raisedAt.has_value());
        for (const auto& s : link.sends())
            EXPECT_LT(s.atMs, *raisedAt + 1e-9) << "sent after the signal";
        const QList<JournalEntry> entries = Journal(journalPath).read();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].result, c.result);
        if (c.result == JournalResult::Interrupted) { // read back as interrupted, stored as ever
            QFile file(journalPath);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().contains(",cancelled,"));
        }
        EXPECT_EQ(entries[0].blocks.isEmpty() ? 0 : entries[0].blocks.split(kBlockSeparator).size(), c.sent);
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(actions.busy());
        if (c.endOnSignal) {
            EXPECT_EQ(ended, std::vector<int>{c.signal});
            EXPECT_TRUE(ui.messages.isEmpty()) << "a box nobody will answer: " << ui.messages.join('|').toStdString();
            EXPECT_TRUE(err.contains(QString(c.told).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed()))
                << err.toStdString();
            EXPECT_FALSE(err.contains(QLatin1Char('\r')));
            EXPECT_TRUE(err.contains(c.detail)) << err.toStdString();
        } else {
            EXPECT_EQ(ui.messages, QStringList{c.told});
            EXPECT_EQ(ui.details, QStringList{c.detail});
            EXPECT_FALSE(err.contains(c.told.trimmed())) << err.toStdString();
        }
        EXPECT_FALSE(err.contains(QStringLiteral("7391"))) << "the PIN was shown";
        interruption::clear(); // later waits of this process are not cut short
    }
}

// The frequency actions stop, tell and record as a system's programming does: the working
// frequency's one block, and factory programming's five (the new PIN, then A-D). The signal
// comes while an echo is awaited; messages go to the front end (nx410ctl's way).
TEST(ActionSignal, FrequencyActionsStopTellAndRecordToo)
{
    testing::ensureCoreApplication();
    interruption::installHandlers();
    struct Case {
        const char* name;
        bool factory;
        int signal;
        int blocksSent; // raised once this many blocks have left and 300 ms more have passed
        QString told;
        QString detail;
    };
    const Case cases[] = {
        {"select-frequency", false, SIGTERM, 1, text::kInterrupted,
         QStringLiteral("Żaden blok nie został sprawdzony. Blok 1 został wysłany, ale nie sprawdzony.")},
        {"select-frequency, before its block", false, SIGINT, 0, text::kInterruptedBeforeBlocks,
         QStringLiteral("Żaden blok nie został sprawdzony.")},
        // The new PIN went out first: the transmitter may have taken it.
        {"factory, after the new PIN's echo", true, SIGHUP, 2, text::kInterruptedAfterNewPin,
         QStringLiteral("Sprawdzone bloki: 1 z 5. Blok 2 został wysłany, ale nie sprawdzony.")},
        {"factory, while the new PIN's echo is awaited", true, SIGTERM, 1, text::kInterruptedAfterNewPin,
         QStringLiteral("Żaden blok nie został sprawdzony. Blok 1 został wysłany, ale nie sprawdzony.")},
        {"factory, before any block", true, SIGINT, 0, text::kInterruptedBeforeBlocks,
         QStringLiteral("Żaden blok nie został sprawdzony.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        ScriptedLink& link = bench.link;
        ScriptedInteraction& ui = bench.ui;
        InstallerActions& actions = *bench.actions;
        const QString& journalPath = bench.journalPath;

        link.raiseSignalAfter(c.signal, c.blocksSent, 300);

        ActionOutcome outcome;
        if (c.factory) {
            actions.acceptFactorySwitch(QStringLiteral("+TESTX"));
            ASSERT_TRUE(actions.factoryAllowed());
            ASSERT_TRUE(actions
                            .setFactoryValues({QStringLiteral("148.0000"), QStringLiteral("158.9625"),
                                               QStringLiteral("160.1250"), QStringLiteral("175.0000")},
                                              QStringLiteral("K5M8"), QStringLiteral("K5M8"))
                            .ok());
            outcome = actions.programFactory();
        } else {
            outcome = actions.selectWorkingFrequency(0);
        }

        const std::optional<double> raisedAt = link.signalRaisedAt();
        ASSERT_TRUE(raisedAt.has_value());
        EXPECT_FALSE(outcome.ok());
        for (const auto& s : link.sends())
            EXPECT_LT(s.atMs, *raisedAt + 1e-9) << "sent after the signal";
        EXPECT_EQ(static_cast<int>(link.transmitter()->blocks().size()), c.blocksSent);
        EXPECT_EQ(ui.messages, QStringList{c.told});
        EXPECT_EQ(ui.details, QStringList{c.detail});
        const QList<JournalEntry> entries = Journal(journalPath).read();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].result, JournalResult::Interrupted);
        // The journal keeps a message on one line.
        EXPECT_EQ(entries[0].message, QString(c.told).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        EXPECT_EQ(entries[0].blocks.isEmpty() ? 0 : entries[0].blocks.split(kBlockSeparator).size(), c.blocksSent);
        EXPECT_FALSE(entries[0].blocks.contains(QStringLiteral("K5M8")));
        EXPECT_FALSE(actions.busy());
        interruption::clear();
    }
}

} // namespace
} // namespace nx410

namespace nx410 {
namespace {

// The window idle (no exchange under way, its start-up message box open or not): a signal
// (a logout's SIGHUP, a `kill`) ends it as closing it does, config.dat written with the port
// and frequency choices, and then as the signal's default does, as before the window took
// signals during an exchange.
TEST(ActionSignal, AnIdleWindowEndsByTheSignalAsAlways)
{
    testing::ensureCoreApplication();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir dir;
        // A copy of its own: beside the build's nx410.conf it would keep config.dat in the build.
        const QString program = dir.filePath(QStringLiteral("nx410-setup"));
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410-setup"), program));
        const QString config = dir.filePath(QStringLiteral("config/nx410/config.dat"));
        QProcess window;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(env);
        window.setProgram(program);
        window.setChildProcessModifier([] {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGQUIT, SIG_DFL);
        });
        window.start();
        ASSERT_TRUE(window.waitForStarted());
        EXPECT_FALSE(window.waitForFinished(1500))
            << "ended by itself: " << window.readAllStandardError().toStdString();
        ASSERT_FALSE(QFile::exists(config)) << "written before the end";
        ::kill(static_cast<pid_t>(window.processId()), signal);
        ASSERT_TRUE(window.waitForFinished(5000)) << "the signal was held";
        EXPECT_EQ(window.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(window.exitCode(), signal);
        EXPECT_TRUE(QFile::exists(config)) << "the port and frequency choices were lost";
    }
}

} // namespace
} // namespace nx410
