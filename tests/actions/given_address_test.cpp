// No address given twice unnoticed: before a system is programmed, the action layer looks its
// address up among the journal's successful programmings and asks before giving it again. The
// index is read once, at the first lookup, and then follows the appends.

#include "actions/actions.h"
#include "journal/journal.h"
#include "journal/journal_store.h"
#include "settings/program_settings.h"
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

#include <memory>

namespace nx410 {
namespace {

using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

int okt() { return InstallerActions::systemIndex(QStringLiteral("okt")); }
int dec() { return InstallerActions::systemIndex(QStringLiteral("dec")); }

class GivenAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::ensureCoreApplication();
        ASSERT_TRUE(dir.isValid());
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        actions = std::make_unique<InstallerActions>(link, clock, ui, settings, dir.path());
        actions->setJournalPath(journalPath());
        link.attach(sim::Config{});
        link.open();
        setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("017"));
    }
    void TearDown() override
    {
        actions.reset();
        if (savedConfigHome_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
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

    QTemporaryDir dir;
    VirtualClock clock;
    ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    std::unique_ptr<InstallerActions> actions;

private:
    QByteArray savedConfigHome_;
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
    const QString expected = QStringLiteral("Ten adres (system LARS Oktalny, nr systemu 1, grupa A, nadajnik 017) został już "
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
        {"1", "A", "017", true},  // the same address
        {"2", "A", "017", false}, // another system number
        {"1", "B", "017", false}, // another group
        {"1", "A", "020", false}, // another transmitter number
        {"1", "A", "017", true},  // the same again: the others did not change what was given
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

// Another program (nx410ctl beside the window) appends to the same journal: the index takes
// its lines too, without reading the file again.
TEST_F(GivenAddressTest, AnotherProgramsAppendsAreSeen)
{
    ASSERT_TRUE(program(okt()).ok()); // the index is read here
    JournalEntry other = entries().front();
    other.transmitter = QStringLiteral("033");
    other.file = QStringLiteral("inny.okt");
    ASSERT_TRUE(Journal(journalPath()).append(other));

    setOctal(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("033"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.front().contains(QStringLiteral("nadajnik 033"))) << ui.questions.front().toStdString();
    EXPECT_TRUE(ui.questions.front().contains(QStringLiteral("(plik inny.okt)")));
    EXPECT_EQ(actions->addressIndexBuilds(), 1);
    EXPECT_EQ(actions->addressIndexBytesRead(), QFileInfo(journalPath()).size());
}

// A journal of thousands of lines is read once, at the first lookup (not at start, not by the
// frequency actions); every later lookup reads only what was appended since.
TEST_F(GivenAddressTest, AJournalOfThousandsOfLinesIsReadOnce)
{
    // Lines as the recorder writes them, group C: transmitter i % 512 of system i / 512 % 4, so
    // each address comes again every 2048 lines; transmitter 712 (octal) always failed.
    setOctal(QStringLiteral("2"), QStringLiteral("C"), QStringLiteral("000"));
    ASSERT_TRUE(program(okt()).ok());
    const JournalEntry model = entries().front();
    ASSERT_EQ(actions->addressIndexBuilds(), 1);
    QFile::remove(journalPath());
    actions = std::make_unique<InstallerActions>(link, clock, ui, settings, dir.path());
    actions->setJournalPath(journalPath());

    constexpr int kLines = 5000;
    {
        // The header comes with the first append.
        ASSERT_TRUE(Journal(journalPath()).append(model));
        QFile file(journalPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        for (int i = 1; i < kLines; ++i) {
            JournalEntry e = model;
            e.transmitter = QString::number(i % 512, 8).rightJustified(3, QLatin1Char('0'));
            e.system = QString::number(i / 512 % 4);
            e.file = QStringLiteral("seria%1.okt").arg(i);
            e.time = model.time.addSecs(i);
            e.result = i % 512 == 0712 ? JournalResult::Failed : JournalResult::Ok;
            file.write(journalLine(e).toUtf8() + '\n');
        }
    }
    ASSERT_EQ(entries().size(), kLines);

    // Start and an action that gives no address read nothing.
    EXPECT_EQ(actions->addressIndexBuilds(), 0);
    EXPECT_TRUE(actions->selectWorkingFrequency(0).ok());
    EXPECT_EQ(actions->addressIndexBuilds(), 0);
    EXPECT_EQ(actions->addressIndexBytesRead(), 0);

    // Transmitter 711 of system 0: lines 457, 2505 and 4553; the last one counts.
    setOctal(QStringLiteral("0"), QStringLiteral("C"), QStringLiteral("711"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled);
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions.back().contains(QStringLiteral("(plik seria4553.okt)"))) << ui.questions.back().toStdString();
    EXPECT_EQ(actions->addressIndexBuilds(), 1);
    const qint64 size = QFileInfo(journalPath()).size();
    EXPECT_EQ(actions->addressIndexBytesRead(), size);

    // Transmitter 712 only ever failed: not given.
    setOctal(QStringLiteral("0"), QStringLiteral("C"), QStringLiteral("712"));
    ASSERT_TRUE(program(okt()).ok());
    EXPECT_EQ(ui.questions.size(), 1);
    // Many programmings later: still the one read, each byte read once.
    for (const char* t : {"713", "714", "715"}) {
        setOctal(QStringLiteral("3"), QStringLiteral("P"), QString::fromLatin1(t));
        ASSERT_TRUE(program(okt()).ok());
    }
    setOctal(QStringLiteral("0"), QStringLiteral("C"), QStringLiteral("712"));
    EXPECT_EQ(program(okt()).result, ActionOutcome::Result::Cancelled) << "the success just above is seen";
    EXPECT_EQ(actions->addressIndexBuilds(), 1);
    EXPECT_EQ(actions->addressIndexBytesRead(), QFileInfo(journalPath()).size());
    EXPECT_EQ(entries().size(), kLines + 5);
}

// A journal replaced under the program (restored from a backup, cut short) is read afresh.
TEST_F(GivenAddressTest, AReplacedJournalIsReadAfresh)
{
    ASSERT_TRUE(program(okt()).ok());
    ASSERT_TRUE(QFile::remove(journalPath()));
    bool sent = false;
    EXPECT_TRUE(program(okt(), &sent).ok()) << "the journal that said so is gone";
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(sent);
}

} // namespace
} // namespace nx410
