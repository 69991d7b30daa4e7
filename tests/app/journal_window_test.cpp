// The journal window on the offscreen platform: newest first, sorting, the filter over every
// column, and its three buttons through the scripted interaction.

#include "app/journal_window.h"
#include "app_fixture.h"
#include "support/scripted_interaction.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <iostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410::testing {
namespace {

QDateTime at(int hour, int minute, int offsetHours = 1)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute), QTimeZone(offsetHours * 3600));
}

class JournalWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        Panel p(lars_octal::kSystem.fields, nullptr);
        p.setText(lars_octal::Nr_nad_okt, QStringLiteral("017"));
        octalRecord = encodeRecord(lars_octal::kSystem.record, p);

        JournalEntry first{at(8, 5), QStringLiteral("okt"), QStringLiteral("hala, \"A\".okt"), QStringLiteral("0"),
                           QStringLiteral("017"), QStringLiteral("D4"), JournalResult::Ok,
                           QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"),
                           QStringLiteral("01 FF 1C CA A0 0C 50 10 03 00"), octalRecord};
        // Written later but from a clock an hour behind: it is still the newest.
        JournalEntry second{at(8, 30, 0), QStringLiteral("frequency"), {}, {}, {}, QStringLiteral("D4"),
                            JournalResult::Failed, QStringLiteral("Wystapił błąd w trakcie programowania !!!"),
                            QStringLiteral("00 00 00 00 00 04 ** ** ** **"), {}};
        JournalEntry third{at(8, 40), QStringLiteral("vis"), QStringLiteral("biuro.vis"), QStringLiteral("001"),
                           QStringLiteral("005"), QStringLiteral("D4"), JournalResult::Cancelled,
                           QStringLiteral("Podano nieprawidłowy kod !!!"), {}, QByteArray(140, '\0')};
        for (const JournalEntry& e : {first, third, second})
            ASSERT_TRUE(journal.append(e));
    }

    QTemporaryDir dir;
    Journal journal{dir.filePath(QStringLiteral("journal.csv"))};
    ScriptedInteraction ui;
    QByteArray octalRecord;
};

TEST_F(JournalWindowTest, NewestFirstSortableAndFiltered)
{
    JournalWindow w(journal, ui);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Dziennik programowania"));
    ASSERT_EQ(w.rowCount(), 3);
    // 08:30 UTC is 09:30 at +01:00: the newest of the three.
    EXPECT_EQ(w.cellText(0, 1), QStringLiteral("Wybór częstotliwości pracy"));
    EXPECT_EQ(w.cellText(1, 1), QStringLiteral("MILCOL D"));
    EXPECT_EQ(w.cellText(2, 1), QStringLiteral("LARS Oktalny"));
    EXPECT_EQ(w.cellText(2, 2), QStringLiteral("hala, \"A\".okt"));
    EXPECT_EQ(w.cellText(2, 4), QStringLiteral("017"));
    EXPECT_EQ(w.cellText(1, 6), QStringLiteral("przerwano"));

    w.table()->sortByColumn(4, Qt::AscendingOrder); // transmitter
    EXPECT_EQ(w.cellText(0, 4), QString());
    EXPECT_EQ(w.cellText(1, 4), QStringLiteral("005"));
    EXPECT_EQ(w.cellText(2, 4), QStringLiteral("017"));

    const struct {
        const char* filter;
        QStringList actions; // shown, in the order sorted above
    } cases[] = {
        {"hala", {QStringLiteral("LARS Oktalny")}},
        {"BIURO", {QStringLiteral("MILCOL D")}},            // any case
        {"D4", {QStringLiteral("Wybór częstotliwości pracy"), QStringLiteral("MILCOL D"), QStringLiteral("LARS Oktalny")}},
        {"** **", {QStringLiteral("Wybór częstotliwości pracy")}}, // the blocks column
        {"błąd", {QStringLiteral("Wybór częstotliwości pracy")}},
        {"nic takiego", {}},
        {"", {QStringLiteral("Wybór częstotliwości pracy"), QStringLiteral("MILCOL D"), QStringLiteral("LARS Oktalny")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        // The filter applies after a pause in typing.
        QSignalSpy applied(&w, &JournalWindow::filterApplied);
        w.filterBox()->setText(QString::fromUtf8(c.filter));
        ASSERT_TRUE(applied.wait(5000));
        QStringList shown;
        for (int r = 0; r < w.rowCount(); ++r)
            shown << w.cellText(r, 1);
        EXPECT_EQ(shown, c.actions);
    }
}

TEST_F(JournalWindowTest, LoadSettingsGivesTheSystemAndItsRecord)
{
    JournalWindow w(journal, ui);
    QSignalSpy spy(&w, &JournalWindow::loadRequested);
    auto* load = w.findChild<QPushButton*>(QStringLiteral("JournalLoad"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), QStringLiteral("Wczytaj ustawienia"));
    EXPECT_FALSE(load->isEnabled()) << "nothing selected";

    w.selectRow(0); // the frequency action: no record to load
    EXPECT_FALSE(load->isEnabled());
    w.selectRow(2);
    ASSERT_TRUE(load->isEnabled());
    load->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("okt"));
    EXPECT_EQ(spy[0][1].toByteArray(), octalRecord);
}

TEST_F(JournalWindowTest, SheetOfTheSelectedEntry)
{
    JournalWindow w(journal, ui);
    auto* sheet = w.findChild<QPushButton*>(QStringLiteral("JournalSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->text(), QStringLiteral("Protokół PDF"));
    w.selectRow(2);

    ui.answerSave(std::nullopt); // the user cancels: nothing is written
    sheet->click();
    const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
    ui.answerSave(pdf);
    sheet->click();
    ASSERT_EQ(ui.saveRequests.size(), 2u);
    EXPECT_EQ(ui.saveRequests[0].filter, QStringLiteral("protokół PDF|*.pdf"));
    EXPECT_TRUE(ui.saveRequests[0].fileName.startsWith(QStringLiteral("protokol-okt-017-")));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    EXPECT_TRUE(ui.messages.isEmpty());

    ui.answerSave(dir.filePath(QStringLiteral("brak/p.pdf")));
    sheet->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], QStringLiteral("Nie można zapisać pliku:\n") + dir.filePath(QStringLiteral("brak/p.pdf")));
}

TEST_F(JournalWindowTest, ExportCopiesTheJournalAsStored)
{
    JournalWindow w(journal, ui);
    auto* exportButton = w.findChild<QPushButton*>(QStringLiteral("JournalExport"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->text(), QStringLiteral("Eksportuj"));
    const QString copy = dir.filePath(QStringLiteral("kopia.csv"));
    ui.answerSave(copy);
    exportButton->click();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), journal.contents());
    EXPECT_EQ(ui.saveRequests.at(0).filter, QStringLiteral("dziennik CSV|*.csv"));

    ui.answerSave(dir.filePath(QStringLiteral("brak/kopia.csv")));
    exportButton->click();
    EXPECT_EQ(ui.messages.size(), 1);
}

} // namespace
} // namespace nx410::testing
