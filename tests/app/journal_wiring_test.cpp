// The journal in the window: every programming action writes its line (with the panel's file,
// its address and its record), an unwritable journal stops nothing, series numbering advances
// the transmitter number after a verified success, "Dziennik" opens the journal window and
// an entry's settings go back into their panel.

#include "app/journal_window.h"
#include "journal/sheet.h"
#include "app/qt_interaction.h"
#include "app_fixture.h"
#include "frequency/factory_fields.h"
#include "journal/journal.h"
#include "link/messages.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>

#include <functional>
#include <iostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410::testing {
namespace {

int okt() { return TForm1::systemIndex("okt"); }

class JournalWiringTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The user's settings file of these tests is theirs alone.
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override
    {
        if (savedConfigHome_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    }

    TForm1& open(QStringList arguments = {})
    {
        start(std::move(arguments));
        form->setJournalPath(journalPath());
        return *form;
    }
    QString journalPath() const { return path(QStringLiteral("data/journal.csv")); }
    QList<JournalEntry> entries() const { return Journal(journalPath()).read(); }
    // The octal panel programmed as transmitter 123, then changed to 456 (a new address, so the
    // next "Programuj" asks nothing), and "Dziennik" open with that action's line selected.
    JournalWindow* journalAfterOneAction()
    {
        link.attach(sim::Config{});
        open();
        Panel& model = form->systemModel(okt());
        model.setText(lars_octal::Nr_nad_okt, QStringLiteral("123"));
        form->programSystem(okt());
        model.setText(lars_octal::Nr_nad_okt, QStringLiteral("456"));
        form->findChild<QAction*>(QStringLiteral("Dziennik1"))->trigger();
        JournalWindow* w = form->journalWindow();
        if (w)
            w->selectRow(0);
        return w;
    }

private:
    QByteArray savedConfigHome_;
};

TEST_F(JournalWiringTest, EveryKindOfActionWritesItsLine)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    sim::Config config;
    config.manufacturerCodes["D4"] = "QWER";
    link.attach(config);
    open({kTestSwitch});

    // LARS octal from a saved file whose name needs quoting.
    const QString file = path(QStringLiteral("hala 3, \"B\".okt"));
    run(*form, "LarsOkltalny1Click");
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("017"));
    ui.answerSave(file);
    run(*form, "Button16Click");
    run(*form, "Button1Click");
    // Working frequency, cancelled at the PIN dialog.
    ui.answerPin({PinAnswer::Kind::Cancel, {}});
    run(*form, "Wybr1Click");
    run(*form, "Button7Click");
    // The factory programming.
    run(*form, "Programowanie1Click");
    run(*form, "Button25Click");

    const QList<JournalEntry> got = entries();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].action, QStringLiteral("okt"));
    EXPECT_EQ(got[0].file, QStringLiteral("hala 3, \"B\".okt"));
    EXPECT_EQ(got[0].system, QStringLiteral("0"));
    EXPECT_EQ(got[0].transmitter, QStringLiteral("017"));
    EXPECT_EQ(got[0].result, JournalResult::Ok);
    EXPECT_EQ(got[0].record, encodeRecord(lars_octal::kSystem.record, form->systemModel(okt())));
    EXPECT_EQ(got[1].action, QStringLiteral("frequency"));
    EXPECT_EQ(got[1].result, JournalResult::Cancelled);
    EXPECT_EQ(got[1].message, text::kWrongCode);
    EXPECT_EQ(got[2].action, QStringLiteral("factory"));
    EXPECT_EQ(got[2].result, JournalResult::Ok);
    EXPECT_EQ(got[2].blocks.count(QStringLiteral(" / ")), 4);
    EXPECT_TRUE(got[2].blocks.startsWith(QStringLiteral("00 00 00 00 55 00 ** ** ** **"))) << "the new PIN masked";
    // Quoted in the file as a spreadsheet reads it.
    EXPECT_TRUE(Journal(journalPath()).contents().contains(",\"hala 3, \"\"B\"\".okt\",0,017,D4,ok,"));
    EXPECT_EQ(ui.messages, (QStringList{text::kProgrammed, text::kWrongCode, text::kProgrammed}));
    EXPECT_EQ(ui.details.join(QString()).contains(kJournalNotWritten), false);
}

// A journal (and so the register beside it) that cannot be written stops the programming with
// the reason; only a yes goes on, without the address check, and the journal not written is said.
TEST_F(JournalWiringTest, UnwritableJournalStopsUntilTheUserSaysGoOn)
{
    link.attach(sim::Config{});
    open();
    writeFile(QStringLiteral("plik"), "x");
    form->setJournalPath(path(QStringLiteral("plik/journal.csv")));
    run(*form, "MILCOLD1Click");
    run(*form, "Button5Click"); // the question answered no
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].contains(path(QStringLiteral("plik/register.sqlite"))))
        << ui.questions[0].toStdString();
    EXPECT_TRUE(ui.questions[0].endsWith(QStringLiteral("Programować bez tego sprawdzenia?")));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(link.sentBytes().isEmpty());
    EXPECT_FALSE(ui.busy);

    ui.answerYesNo(true);
    run(*form, "Button5Click");
    EXPECT_EQ(ui.messages, QStringList{text::kProgrammed});
    ASSERT_EQ(ui.details.size(), 1);
    EXPECT_EQ(ui.details[0], kJournalNotWritten);
    EXPECT_EQ(link.transmitter()->blocks().size(), 3u);
    EXPECT_FALSE(ui.busy);
}

TEST_F(JournalWiringTest, SeriesNumberingInTheFieldsNotation)
{
    const struct {
        const char* system;
        int field;
        const char* before;
        const char* after;
        bool atTop;
    } cases[] = {
        {"okt", lars_octal::Nr_nad_okt, "017", "020", false},
        {"okt", lars_octal::Nr_nad_okt, "777", "777", true},
        {"vis", milcol_d::Nr_nad_vis, "077", "100", false},
        {"dec", lars1_decimal::Nr_nad_dec, "0099", "0100", false},
        {"dec", lars1_decimal::Nr_nad_dec, "8191", "8191", true},
    };
    link.attach(sim::Config{});
    open();
    run(*form, "Opcje2Click");
    auto* box = find<QCheckBox>(QStringLiteral("SeriesNumbering"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Po udanym programowaniu zwiększ numer nadajnika"));
    EXPECT_FALSE(box->isChecked()) << "off unless the user turns it on";

    // Off: a success leaves the number as it is.
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("017"));
    form->programSystem(okt());
    EXPECT_EQ(form->systemModel(okt()).shownText(lars_octal::Nr_nad_okt), QStringLiteral("017"));

    box->click();
    run(*form, "Button13Click"); // the panel's choices take effect on "Wybierz"
    ASSERT_TRUE(form->seriesNumbering());
    // 017 was given just above: the user says to give it again.
    ui.answerYesNo(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + c.before);
        const int system = TForm1::systemIndex(c.system);
        form->systemModel(system).setText(c.field, QString::fromLatin1(c.before));
        form->setStatusText(StatusPanel::Progress, {});
        form->programSystem(system);
        EXPECT_EQ(form->systemModel(system).shownText(c.field), QString::fromLatin1(c.after));
        EXPECT_EQ(form->statusText(StatusPanel::Progress),
                  c.atTop ? seriesAtTopStatus(QString::fromLatin1(c.before))
                          : seriesAdvancedStatus(QString::fromLatin1(c.after)));
    }

    // A failed programming never advances the number.
    ui.setDefaultPin(QStringLiteral("9999"));
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("017"));
    ui.answerYesNo(true); // given before: programmed again, and it fails
    const int pinDialogs = ui.pinDialogs;
    form->programSystem(okt());
    EXPECT_EQ(ui.pinDialogs, pinDialogs + 1) << "the programming ran";
    EXPECT_EQ(form->systemModel(okt()).shownText(lars_octal::Nr_nad_okt), QStringLiteral("017"));

    // The choice is the user's, kept in the user's settings file, not in config.dat.
    QSettings user(path(QStringLiteral("config/nx410/nx410.conf")), QSettings::IniFormat);
    EXPECT_EQ(user.value(QStringLiteral("options/series_numbering")).toString(), QStringLiteral("1"));
    form.reset();
    TForm1 again(link, clock, ui, settings, dir.path(), {QStringLiteral("nx410-setup")});
    EXPECT_TRUE(again.seriesNumbering());
}

// A series skips nothing silently: at a number the journal shows as given, "Programuj" asks,
// names the date and the file, and with "Nie" sends nothing, journals nothing and leaves the
// number where it stands; with "Tak" it programs and the series goes on.
TEST_F(JournalWiringTest, ASeriesStopsAtAnAddressGivenBefore)
{
    link.attach(sim::Config{});
    open();
    run(*form, "Opcje2Click");
    Panel& model = form->systemModel(okt());
    // 020 given earlier from another file.
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("020"));
    form->programSystem(okt());
    ASSERT_EQ(entries().size(), 1);
    const JournalEntry earlier = entries().front();

    find<QCheckBox>(QStringLiteral("SeriesNumbering"))->click();
    run(*form, "Button13Click"); // the panel's choices take effect on "Wybierz"
    ASSERT_TRUE(form->seriesNumbering());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("017"));
    run(*form, "Button1Click");
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("020"));
    EXPECT_TRUE(ui.questions.isEmpty());

    const QStringList messages = ui.messages;
    const std::size_t blocks = link.transmitter()->blocks().size();
    run(*form, "Button1Click"); // answered "Nie" (the scripted default)
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0],
              QStringLiteral("Ten adres (system LARS Oktalny, nr systemu %1, grupa %2, nadajnik 020) został "
                             "już zaprogramowany %3. Zaprogramować go ponownie?")
                  .arg(earlier.system, model.shownText(lars_octal::Nr_grup_okt).trimmed(),
                       earlier.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("020")) << "the series does not jump past it";
    EXPECT_EQ(link.transmitter()->blocks().size(), blocks) << "nothing sent";
    EXPECT_EQ(entries().size(), 2) << "nothing journaled";
    EXPECT_EQ(ui.messages, messages);
    EXPECT_FALSE(form->isBusy());

    ui.answerYesNo(true);
    run(*form, "Button1Click");
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("021"));
    ASSERT_EQ(entries().size(), 3);
    EXPECT_EQ(entries().back().transmitter, QStringLiteral("020"));
    EXPECT_EQ(entries().back().result, JournalResult::Ok);
}

// The window's question: "Tak" and "Nie", "Nie" the default and what Escape means.
TEST_F(JournalWiringTest, TheQuestionBoxDefaultsToNie)
{
    open();
    const QString question = QStringLiteral("Ten adres (...) został już zaprogramowany. Zaprogramować go ponownie?");
    const auto box = QtInteraction::questionBox(form.get(), question);
    EXPECT_EQ(box->windowTitle(), kApplicationTitle);
    EXPECT_EQ(box->text(), question);
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
    ASSERT_NE(box->button(QMessageBox::No), nullptr);
    EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("Tak"));
    EXPECT_EQ(box->button(QMessageBox::No)->text(), QStringLiteral("Nie"));
    EXPECT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));

    // Shown as askYesNo shows it: Escape answers no, "Tak" yes.
    QtInteraction qt;
    qt.attach(form.get());
    const struct {
        const char* what;
        std::function<void(QMessageBox&)> act;
        bool answer;
    } cases[] = {
        {"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
        {"Enter", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
        {"Tak", [](QMessageBox& b) { b.button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!b)
                return;
            shown = true;
            c.act(*b);
        });
        EXPECT_EQ(qt.askYesNo(question), c.answer);
        EXPECT_TRUE(shown);
    }
}

TEST_F(JournalWiringTest, JournalMenuAndRestoringAnEntry)
{
    link.attach(sim::Config{});
    open();
    // "Dziennik" comes right after "Informacje".
    QStringList top;
    for (QAction* a : form->menuBar()->actions())
        top << a->text();
    ASSERT_GE(top.size(), 2);
    EXPECT_EQ(top.mid(top.indexOf(QStringLiteral("Informacje")), 2),
              (QStringList{QStringLiteral("Informacje"), QStringLiteral("Dziennik")}));

    // Program transmitter 123 with group C, then change the panel.
    Panel& model = form->systemModel(okt());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("123"));
    model.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
    form->programSystem(okt());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("456"));
    model.setText(lars_octal::Nr_grup_okt, QStringLiteral("A"));

    form->findChild<QAction*>(QStringLiteral("Dziennik1"))->trigger();
    JournalWindow* w = form->journalWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->rowCount(), 1);
    w->selectRow(0);
    w->findChild<QPushButton*>(QStringLiteral("JournalLoad"))->click();
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("123"));
    EXPECT_EQ(model.shownText(lars_octal::Nr_grup_okt), QStringLiteral("C"));
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox1")});

    // The field rules run as for a loaded file: a stored 8 in an octal number is refused.
    QByteArray record = encodeRecord(lars_octal::kSystem.record, model);
    record[5] = '8'; // the transmitter number's first digit
    form->restoreRecord(QStringLiteral("okt"), record);
    EXPECT_EQ(ui.messages.last(), QStringLiteral("Wartość oktalna 000-777"));
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("000"));
}

// An open journal window shows each action's line as soon as the action ends.
TEST_F(JournalWiringTest, AnOpenJournalWindowShowsEachActionAsItEnds)
{
    link.attach(sim::Config{});
    open();
    form->findChild<QAction*>(QStringLiteral("Dziennik1"))->trigger();
    JournalWindow* w = form->journalWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rowCount(), 0);
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("123"));
    form->programSystem(okt());
    ASSERT_EQ(w->rowCount(), 1);
    EXPECT_EQ(w->cellText(0, 4), QStringLiteral("123"));
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("124"));
    form->programSystem(okt());
    ASSERT_EQ(w->rowCount(), 2);
    EXPECT_EQ(w->cellText(0, 4), QStringLiteral("124")); // newest first
}

// The new line is in the open journal window while the action's final message is still open,
// for every kind of action; the message box is not what brings it in.
TEST_F(JournalWiringTest, TheNewLineShowsUnderTheFinalMessage)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    sim::Config config;
    config.manufacturerCodes["D4"] = "QWER";
    link.attach(config);
    open({kTestSwitch});
    form->findChild<QAction*>(QStringLiteral("Dziennik1"))->trigger();
    JournalWindow* w = form->journalWindow();
    ASSERT_NE(w, nullptr);
    QList<int> rowsUnderMessage;
    ui.whileMessageOpen = [&] { rowsUnderMessage << w->rowCount(); };
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("123"));
    run(*form, "LarsOkltalny1Click");
    run(*form, "Button1Click");
    run(*form, "Wybr1Click");
    run(*form, "Button7Click");
    run(*form, "Programowanie1Click");
    run(*form, "Button25Click");
    EXPECT_EQ(ui.messages.size(), 3);
    EXPECT_EQ(entries().size(), 3);
    EXPECT_EQ(rowsUnderMessage, (QList<int>{1, 2, 3}));
    EXPECT_EQ(w->cellText(0, 1), actionTitle(entries().last().action)); // the newest on top
}

// While an action runs, no window changes anything: from inside the PIN dialog, the journal
// window's "Wczytaj ustawienia" leaves the panel as it was (the transmitter gets, the journal
// records and the series advances the values the action started with), and loading, saving and
// choosing the port are refused with a reason.
TEST_F(JournalWiringTest, NothingChangesWhileAnActionRuns)
{
    JournalWindow* w = journalAfterOneAction();
    ASSERT_NE(w, nullptr);
    Panel& model = form->systemModel(okt());
    const QByteArray before = encodeRecord(lars_octal::kSystem.record, model);
    const int linesBefore = static_cast<int>(entries().size());
    const QString saved = path(QStringLiteral("w_trakcie.okt"));
    ActionOutcome load, save, port;
    ui.whilePinDialogOpen = [&] {
        w->findChild<QPushButton*>(QStringLiteral("JournalLoad"))->click();
        InstallerActions& actions = form->actions();
        load = actions.load(okt(), path(QStringLiteral("default.okt")));
        save = actions.saveNamed(okt());
        port = actions.choosePort(QStringLiteral("/dev/ttyS9"));
        ui.whilePinDialogOpen = nullptr;
    };
    form->programSystem(okt());

    for (const ActionOutcome* o : {&load, &save, &port}) {
        EXPECT_TRUE(o->refused());
        EXPECT_EQ(o->message, kBusyRefusal);
    }
    EXPECT_FALSE(QFile::exists(saved));
    // The action ran on the values it started with, and the journal says so.
    const QList<JournalEntry> lines = entries();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.last().record, before);
    EXPECT_EQ(lines.last().transmitter, QStringLiteral("456"));
    EXPECT_EQ(encodeRecord(lars_octal::kSystem.record, model), before);
    EXPECT_FALSE(form->isBusy());
}

// "Protokół PDF" while an action runs is refused before its dialog: nothing is asked, nothing is
// written, and the journal window's status line gives the reason until the action's entry
// arrives. Once the action has ended, the same button makes the sheet.
TEST_F(JournalWiringTest, SheetIsRefusedWhileAnActionRuns)
{
    JournalWindow* w = journalAfterOneAction();
    ASSERT_NE(w, nullptr);
    auto* sheet = w->findChild<QPushButton*>(QStringLiteral("JournalSheet"));
    auto* status = w->findChild<QLabel*>(QStringLiteral("JournalStatus"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(status, nullptr);
    const QString pdf = path(QStringLiteral("protokol.pdf"));
    ui.answerSave(pdf);
    const std::size_t dialogsBefore = ui.saveRequests.size();
    QString statusDuring;
    ui.whilePinDialogOpen = [&] {
        sheet->click();
        statusDuring = status->text();
        ui.whilePinDialogOpen = nullptr;
    };
    form->programSystem(okt());

    EXPECT_EQ(statusDuring, kBusyRefusal);
    EXPECT_EQ(ui.saveRequests.size(), dialogsBefore) << "no dialog while the action ran";
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(status->text(), QStringLiteral("Wpisy: 2"));
    EXPECT_EQ(ui.messages.count(text::kProgrammed), 2) << ui.messages.join(QChar('|')).toStdString();

    w->selectRow(0);
    sheet->click();
    ASSERT_EQ(ui.saveRequests.size(), dialogsBefore + 1);
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("%PDF"));
}

} // namespace
} // namespace nx410::testing
