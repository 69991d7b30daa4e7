// No address given twice unnoticed: before a system is programmed, the action layer looks its
// address up in the register of programmed transmitters and reserves it in one transaction;
// an address given before is asked about, one under way elsewhere refused, a register that
// cannot be used stops the programming with its reason.

#include "actions_bench.h"

#include "actions/actions.h"
#include "journal/journal.h"
#include "journal/journal_store.h"
#include "link/interruption.h"
#include "register/register.h"
#include "settings/program_settings.h"
#include "support/forget_journal.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace nx410 {
namespace {

using testing::ActionsBench;
using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

int okt() { return InstallerActions::systemIndex(QStringLiteral("okt")); }
int dec() { return InstallerActions::systemIndex(QStringLiteral("dec")); }

class GivenAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("017"));
    }

    QString journalPath() const { return dir.filePath(QStringLiteral("journal.csv")); }
    QList<JournalEntry> entries() const { return Journal(journalPath()).read(); }

    // The octal panel's address, as if loaded from site.okt.
    void setOctal(const QString& system, const QString& group, const QString& transmitter)
    {
        Panel& panel = actions->systemModel(okt());
        panel.setText(lars_octal::Nr_sys_okt, system);
        panel.setText(lars_octal::Nr_grup_okt, group);
        panel.setText(lars_octal::Nr_nad_okt, transmitter);
        const QByteArray record = encodeRecord(lars_octal::kSystem.record, panel);
        ASSERT_TRUE(actions->loadRecord(okt(), record, dir.filePath(QStringLiteral("site.okt"))).ok());
    }

    // Programs the system; returns the outcome and whether anything went down the line.
    ActionOutcome program(int system, bool* sent = nullptr)
    {
        link.clearSent();
        const ActionOutcome outcome = actions->programSystem(system);
        if (sent)
            *sent = !link.sentBytes().isEmpty();
        return outcome;
    }

    ActionsBench bench{sim::Config{}};
    QTemporaryDir& dir = bench.dir;
    VirtualClock& clock = bench.clock;
    ScriptedLink& link = bench.link;
    ScriptedInteraction& ui = bench.ui;
    ProgramSettings& settings = bench.settings;
    std::unique_ptr<InstallerActions>& actions = bench.actions;
};

// Given before: the question names the address, the date and the file. No sends nothing and
// journals nothing; yes programs as usual.
TEST_F(GivenAddressTest, AnAddressGivenBeforeIsAskedAboutAndNoSendsNothing)
{
    bool sent = false;
    ASSERT_TRUE(program(okt(), &sent).ok());
    EXPECT_TRUE(sent);
    EXPECT_TRUE(ui.questions.isEmpty()) << "the first time nothing is asked";
    ASSERT_EQ(entries().size(), 1);
    const JournalEntry first = entries().front();

    const int pinDialogs = ui.pinDialogs;
    const ActionOutcome no = program(okt(), &sent);
    EXPECT_EQ(no.result, ActionOutcome::Result::Cancelled);
    const QString expected =
        QStringLiteral("Ten adres (system LARS Oktalny, nr systemu 1, grupa A, nadajnik 017) został już "
                       "zaprogramowany %1 (plik site.okt).")
            .arg(first.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions.front(), expected + QStringLiteral(" Zaprogramować go ponownie?"));
    EXPECT_EQ(no.message, expected);
    ASSERT_TRUE(no.givenBefore.has_value());
    EXPECT_EQ(no.givenBefore->file, QStringLiteral("site.okt"));
    EXPECT_EQ(no.givenBefore->time, first.time);
    EXPECT_FALSE(sent) << "no: nothing is sent";
    EXPECT_EQ(ui.pinDialogs, pinDialogs) << "no: the PIN is not even asked for";
    EXPECT_EQ(entries().size(), 1) << "no: nothing is journaled";
    EXPECT_FALSE(actions->busy());

    ui.answerYesNo(true);
    const ActionOutcome yes = program(okt(), &sent);
    EXPECT_TRUE(yes.ok());
    EXPECT_FALSE(yes.givenBefore.has_value());
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_TRUE(sent);
    ASSERT_EQ(entries().size(), 2);
    EXPECT_EQ(entries().back().result, JournalResult::Ok);
}

// Only the same system, system number, group and transmitter number are one address.
TEST_F(GivenAddressTest, OnlyTheWholeAddressCounts)
{
    ASSERT_TRUE(program(okt()).ok());
    const struct {
        const char* system;
        const char* group;
        const char* transmitter;
        bool asked;
    } cases[] = {
        {"1", "A", "017", true}, // the same address
        {"2", "A", "017", false}, // another system number
        {"1", "B", "017", false}, // another group
        {"1", "A", "020", false}, // another transmitter number
        {"1", "A", "017", true}, // the same again: the others did not change what was given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + c.group + c.transmitter);
        setOctal(QString::fromLatin1(c.system), QString::fromLatin1(c.group), QString::fromLatin1(c.transmitter));
        const qsizetype asked = ui.questions.size();
        const ActionOutcome outcome = program(okt());
        EXPECT_EQ(ui.questions.size() - asked, c.asked ? 1 : 0);
        // Not asked: programmed (and so given from now on); asked: the scripted answer is no.
        EXPECT_EQ(outcome.result, c.asked ? ActionOutcome::Result::Cancelled : ActionOutcome::Result::Done);
    }
    // Another system with the same numbers is another address.
    actions->systemModel(dec()).setText(lars1_decimal::Nr_nad_dec, QStringLiteral("0017"));
    const qsizetype asked = ui.questions.size();
    EXPECT_TRUE(program(dec()).ok());
    EXPECT_EQ(ui.questions.size(), asked);
}

// A programming that failed or was cancelled gave the transmitter nothing.
TEST_F(GivenAddressTest, AFailedOrCancelledAttemptDoesNotCount)
{
    ui.setDefaultPin(QStringLiteral("9999")); // refused by the transmitter
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Failed);
    ui.answerPin({PinAnswer::Kind::Cancel, {}});
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled);
    ASSERT_EQ(entries().size(), 2);
    EXPECT_EQ(entries()[0].result, JournalResult::Failed);
    EXPECT_EQ(entries()[1].result, JournalResult::Cancelled);

    ui.setDefaultPin(QStringLiteral("1234"));
    EXPECT_TRUE(program(okt()).ok());
    EXPECT_TRUE(ui.questions.isEmpty());
}

// nx410ctl's --again: programmed again without a question.
TEST_F(GivenAddressTest, ProgramAgainDoesNotAsk)
{
    ASSERT_TRUE(program(okt()).ok());
    actions->setProgramAgain(true);
    bool sent = false;
    EXPECT_TRUE(program(okt(), &sent).ok());
    EXPECT_TRUE(sent);
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(entries().size(), 2);
}

// Another program (nx410ctl beside the window) programs into the same register: its
// addresses are seen at once.
TEST_F(GivenAddressTest, AnotherProgramsActionsAreSeen)
{
    ASSERT_TRUE(program(okt()).ok()); // the register is opened here
    ScriptedLink otherLink{clock};
    otherLink.attach(sim::Config{});
    otherLink.open();
    ScriptedInteraction otherUi;
    InstallerActions other(otherLink, clock, otherUi, settings, dir.path());
    other.setJournalPath(journalPath());
    Panel& panel = other.systemModel(okt());
    panel.setText(lars_octal::Nr_sys_okt, QStringLiteral("1"));
    panel.setText(lars_octal::Nr_grup_okt, QStringLiteral("A"));
    panel.setText(lars_octal::Nr_nad_okt, QStringLiteral("033"));
    ASSERT_TRUE(
        other.loadRecord(okt(), encodeRecord(lars_octal::kSystem.record, panel), QStringLiteral("inny.okt")).ok());
    ASSERT_TRUE(other.programSystem(okt()).ok());

    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("033"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.front().contains(QStringLiteral("nadajnik 033"))) << ui.questions.front().toStdString();
    EXPECT_TRUE(ui.questions.front().contains(QStringLiteral("(plik inny.okt)")));
}

// Today's journal of thousands of lines is read into the register once, at its first use
// (not at start); the last success of an address is found by a lookup; a second start does
// not read it again; the register exported is the journal byte for byte plus the new lines.
TEST_F(GivenAddressTest, AJournalOfThousandsOfLinesIsReadInOnce)
{
    // Lines as the recorder writes them, group C: transmitter i % 512 of system i / 512 % 4, so
    // each address comes again every 2048 lines; transmitter 712 (octal) always failed.
    setOctal(QStringLiteral("2"), QStringLiteral("C"), QStringLiteral("000"));
    ASSERT_TRUE(program(okt()).ok());
    const JournalEntry model = entries().front();
    actions.reset();
    nx410::testing::forgetJournal(journalPath());
    bench.remake();

    constexpr int kLines = 5000;
    {
        // The header comes with the first append.
        ASSERT_TRUE(Journal(journalPath()).append(model));
        QFile file(journalPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        for (int i = 1; i < kLines; ++i) {
            JournalEntry e = model;
            const QString transmitter = QString::number(i % 512, 8).rightJustified(3, QLatin1Char('0'));
            const QString system = QString::number(i / 512 % 4);
            Panel p(lars_octal::kSystem.fields, nullptr);
            p.setText(lars_octal::Nr_sys_okt, system);
            p.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
            p.setText(lars_octal::Nr_nad_okt, transmitter);
            e.record = encodeRecord(lars_octal::kSystem.record, p);
            e.transmitter = transmitter;
            e.system = system;
            e.file = QStringLiteral("seria%1.okt").arg(i);
            e.time = model.time.addSecs(i);
            e.result = i % 512 == 0712 ? JournalResult::Failed : JournalResult::Ok;
            file.write(journalLine(e).toUtf8() + "\r\n");
        }
    }
    ASSERT_EQ(entries().size(), kLines);
    const QByteArray before = Journal(journalPath()).contents();
    EXPECT_FALSE(QFileInfo::exists(Register::pathBeside(journalPath()))) << "nothing at start";

    // Transmitter 711 of system 0: lines 457, 2505 and 4553; the last one counts.
    setOctal(QStringLiteral("0"), QStringLiteral("C"), QStringLiteral("711"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.back().contains(QStringLiteral("(plik seria4553.okt)")))
        << ui.questions.back().toStdString();
    EXPECT_EQ(Journal(journalPath()).contents(), before) << "the journal is left as it was";

    // Transmitter 712 only ever failed: not given.
    setOctal(QStringLiteral("0"), QStringLiteral("C"), QStringLiteral("712"));
    ASSERT_TRUE(program(okt()).ok());
    EXPECT_EQ(ui.questions.size(), 1);
    // A second start: the journal is not read in again.
    bench.remake();
    for (const char* t : {"713", "714", "715"}) {
        setOctal(QStringLiteral("3"), QStringLiteral("P"), QString::fromLatin1(t));
        ASSERT_TRUE(program(okt()).ok());
    }
    setOctal(QStringLiteral("0"), QStringLiteral("C"), QStringLiteral("712"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled) << "the success just above is seen";
    EXPECT_EQ(entries().size(), kLines + 4);

    QByteArray exported;
    ASSERT_TRUE(actions->streamJournal([&](const char* data, qint64 size) {
        exported.append(data, size);
        return true;
    }));
    EXPECT_EQ(exported, Journal(journalPath()).contents()) << "the journal byte for byte, with the new lines";
}

// The register remembers, not journal.csv: a journal removed under the program still knows
// the address was given.
TEST_F(GivenAddressTest, TheRegisterRemembersAJournalRemoved)
{
    ASSERT_TRUE(program(okt()).ok());
    ASSERT_TRUE(QFile::remove(journalPath()));
    bool sent = false;
    EXPECT_EQ(program(okt(), &sent).result, ActionOutcome::Result::Cancelled);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_FALSE(sent);
}

// A run of the same address under way (another window, another nx410ctl) refuses this one,
// naming the other run's file and start time; nothing is sent, nothing journaled. Once the
// other run is over, the address is given as usual.
TEST_F(GivenAddressTest, AnAddressUnderWayElsewhereIsRefused)
{
    Register other(Register::pathBeside(journalPath()));
    const auto address = addressOf(lars_octal::kSystem, actions->systemModel(okt()));
    ASSERT_TRUE(address.has_value());
    JournalEntry start;
    start.action = QStringLiteral("okt");
    start.file = QStringLiteral("drugi.okt");
    const auto r = other.reserve(&*address, start, false, std::nullopt);
    ASSERT_EQ(r.kind, Register::Reservation::Kind::Reserved);

    bool sent = false;
    const ActionOutcome refused = program(okt(), &sent);
    EXPECT_EQ(refused.result, ActionOutcome::Result::Failed);
    EXPECT_TRUE(refused.addressUnderWay);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(ui.questions.isEmpty());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.front().startsWith(QStringLiteral(
        "Ten adres (system LARS Oktalny, nr systemu 1, grupa A, nadajnik 017) programuje teraz inne uruchomienie "
        "programu (plik drugi.okt, od ")))
        << ui.messages.front().toStdString();
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(actions->busy());

    // Another address is free meanwhile.
    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("020"));
    EXPECT_TRUE(program(okt()).ok());

    // The other run ends (failed): the address is free again.
    JournalEntry done = start;
    done.time = QDateTime::currentDateTime();
    done.result = JournalResult::Failed;
    other.complete(r.row, done, false);
    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("017"));
    EXPECT_TRUE(program(okt(), &sent).ok());
    EXPECT_TRUE(sent);
    EXPECT_TRUE(ui.questions.isEmpty());
}

// A run whose process died leaves its row under way: the next opening of the register takes
// it as interrupted. It holds the address no longer; but if its last block had begun, the
// transmitter may hold the address, and giving it again is asked about, saying so.
TEST_F(GivenAddressTest, ADiedRunIsTakenAsInterrupted)
{
    const auto address = addressOf(lars_octal::kSystem, actions->systemModel(okt()));
    ASSERT_TRUE(address.has_value());
    const auto dieWhileProgramming = [&](bool lastBlockBegun) {
        const pid_t child = ::fork();
        if (child == 0) {
            Register reg(Register::pathBeside(journalPath()));
            JournalEntry start;
            start.action = QStringLiteral("okt");
            start.file = QStringLiteral("zmarly.okt");
            const auto r = reg.reserve(&*address, start, true, std::nullopt);
            if (lastBlockBegun)
                reg.lastBlockBegun(r.row);
            ::_exit(r.kind == Register::Reservation::Kind::Reserved ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };

    dieWhileProgramming(false);
    bool sent = false;
    EXPECT_TRUE(program(okt(), &sent).ok()) << "a dead run holds nothing";
    EXPECT_TRUE(sent);
    EXPECT_TRUE(ui.questions.isEmpty());

    // The next opening of the register (another start) finds the dead row as well.
    dieWhileProgramming(false);
    bench.remake();
    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("017"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled) << "given before: asked, not refused";
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.front().startsWith(QStringLiteral("Ten adres ("))) << ui.questions.front().toStdString();
    ui.questions.clear();

    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("033"));
    const auto other = addressOf(lars_octal::kSystem, actions->systemModel(okt()));
    ASSERT_TRUE(other.has_value());
    {
        const pid_t child = ::fork();
        if (child == 0) {
            Register reg(Register::pathBeside(journalPath()));
            JournalEntry start;
            start.action = QStringLiteral("okt");
            start.file = QStringLiteral("zmarly.okt");
            const auto r = reg.reserve(&*other, start, true, std::nullopt);
            reg.lastBlockBegun(r.row);
            ::_exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    const ActionOutcome asked = program(okt(), &sent);
    EXPECT_EQ(asked.result, ActionOutcome::Result::Cancelled);
    EXPECT_FALSE(sent);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.front().startsWith(QStringLiteral(
        "Programowanie tego adresu (system LARS Oktalny, nr systemu 1, grupa A, nadajnik 033) przerwano ")))
        << ui.questions.front().toStdString();
    EXPECT_TRUE(ui.questions.front().contains(QStringLiteral("(plik zmarly.okt) po wysłaniu ostatniego bloku")));
    ASSERT_TRUE(asked.givenBefore.has_value());
    EXPECT_TRUE(asked.givenBefore->interrupted);
}

// An exchange stopped by a signal after its last block went out (its echo not yet back): the
// transmitter may hold the address, so giving it again is asked about, saying so. Stopped
// before the last block, it gave nothing.
TEST_F(GivenAddressTest, InterruptedAfterTheLastBlockAsks)
{
    interruption::installHandlers();
    link.raiseSignalAfter(SIGTERM, 1, 100); // the only block is out, its echo not back
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Failed);
    interruption::clear();
    ASSERT_EQ(entries().size(), 1);
    EXPECT_EQ(entries()[0].result, JournalResult::Interrupted);

    bool sent = false;
    const ActionOutcome asked = program(okt(), &sent);
    EXPECT_EQ(asked.result, ActionOutcome::Result::Cancelled);
    EXPECT_FALSE(sent);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.front().startsWith(QStringLiteral("Programowanie tego adresu (")))
        << ui.questions.front().toStdString();
    EXPECT_TRUE(ui.questions.front().endsWith(QStringLiteral(
        "(plik site.okt) po wysłaniu ostatniego bloku - nadajnik mógł go przyjąć. Zaprogramować go ponownie?")))
        << ui.questions.front().toStdString();

    // Stopped while the PIN is asked for: nothing went out, nothing given.
    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("044"));
    ui.whilePinDialogOpen = [] { std::raise(SIGTERM); };
    program(okt());
    interruption::clear();
    ui.whilePinDialogOpen = nullptr;
    EXPECT_TRUE(program(okt()).ok());
    EXPECT_EQ(ui.questions.size(), 1);
}

// A register that cannot be opened or read stops the programming with its reason; the user
// may go on without the check (the window's "Tak"; nx410ctl's --again), and nothing is
// recorded in the register then.
TEST_F(GivenAddressTest, AnUnusableRegisterStopsWithItsReason)
{
    const QString reg = Register::pathBeside(journalPath());
    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* reason;
    } cases[] = {
        {"not a database",
         [&] {
             QFile f(reg);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         "file is not a database"},
        {"a folder in its place", [&] { ASSERT_TRUE(QDir().mkpath(reg)); }, "to nie jest zwykły plik"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench.remake();
        setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("017"));
        QFile::remove(reg);
        QDir(reg).removeRecursively();
        c.spoil();
        ui.questions.clear();
        const qsizetype journaled = entries().size();

        bool sent = false;
        const ActionOutcome stopped = program(okt(), &sent);
        EXPECT_EQ(stopped.result, ActionOutcome::Result::Cancelled);
        EXPECT_FALSE(sent);
        ASSERT_EQ(ui.questions.size(), 1);
        EXPECT_TRUE(ui.questions.front().startsWith(QStringLiteral(
            "Nie można sprawdzić w rejestrze zaprogramowanych nadajników, czy ten adres nie został już nadany: ")));
        EXPECT_TRUE(ui.questions.front().contains(QDir::toNativeSeparators(reg)));
        EXPECT_TRUE(ui.questions.front().contains(QString::fromUtf8(c.reason))) << ui.questions.front().toStdString();
        EXPECT_TRUE(ui.questions.front().endsWith(QStringLiteral(" Programować bez tego sprawdzenia?")));
        EXPECT_EQ(stopped.registerFailure.isEmpty(), false);
        EXPECT_EQ(entries().size(), journaled) << "nothing journaled";

        ui.answerYesNo(true);
        EXPECT_TRUE(program(okt(), &sent).ok()) << "Tak: programmed without the check";
        EXPECT_TRUE(sent);
        actions->setProgramAgain(true);
        const qsizetype asked = ui.questions.size();
        EXPECT_TRUE(program(okt(), &sent).ok()) << "--again: programmed without a question";
        EXPECT_EQ(ui.questions.size(), asked);
    }
}

} // namespace
} // namespace nx410
