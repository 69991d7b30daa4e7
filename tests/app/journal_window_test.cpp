// The journal window on the offscreen platform: newest first, sorting, the filter over every
// column, and its three buttons through the scripted interaction.

#include "actions/actions.h"
#include "register/register.h"
#include "app/journal_window.h"
#include "app_fixture.h"
#include "settings/program_settings.h"
#include "support/xlsx_part.h"
#include "support/not_a_file.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

        JournalEntry first{at(8, 5),
                           QStringLiteral("okt"),
                           QStringLiteral("hala, \"A\".okt"),
                           QStringLiteral("0"),
                           QStringLiteral("017"),
                           QStringLiteral("D4"),
                           JournalResult::Ok,
                           QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"),
                           QStringLiteral("01 FF 1C CA A0 0C 50 10 03 00"),
                           octalRecord};
        // Written later but from a clock an hour behind: it is still the newest.
        JournalEntry second{at(8, 30, 0),
                            QStringLiteral("frequency"),
                            {},
                            {},
                            {},
                            QStringLiteral("D4"),
                            JournalResult::Failed,
                            QStringLiteral("Wystapił błąd w trakcie programowania !!!"),
                            QStringLiteral("00 00 00 00 00 04 ** ** ** **"),
                            {}};
        JournalEntry third{at(8, 40),
                           QStringLiteral("vis"),
                           QStringLiteral("biuro.vis"),
                           QStringLiteral("001"),
                           QStringLiteral("005"),
                           QStringLiteral("D4"),
                           JournalResult::Cancelled,
                           QStringLiteral("Podano nieprawidłowy kod !!!"),
                           {},
                           QByteArray(140, '\0')};
        for (const JournalEntry& e : {first, third, second})
            ASSERT_TRUE(journal.append(e));
    }

    // The installer's actions on this journal, as the main window hands them to its journal window.
    InstallerActions& on(const Journal& j)
    {
        actions = std::make_unique<InstallerActions>(link, clock, ui, settings, dir.path());
        actions->setJournalPath(j.path());
        return *actions;
    }

    QTemporaryDir dir;
    Journal journal{dir.filePath(QStringLiteral("journal.csv"))};
    ScriptedInteraction ui;
    VirtualClock clock;
    ScriptedLink link{clock};
    ProgramSettings settings;
    std::unique_ptr<InstallerActions> actions;
    QByteArray octalRecord;
};

TEST_F(JournalWindowTest, NewestFirstSortableAndFiltered)
{
    JournalWindow w(on(journal));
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
        {"BIURO", {QStringLiteral("MILCOL D")}}, // any case
        {"D4",
         {QStringLiteral("Wybór częstotliwości pracy"), QStringLiteral("MILCOL D"), QStringLiteral("LARS Oktalny")}},
        {"** **", {QStringLiteral("Wybór częstotliwości pracy")}}, // the blocks column
        {"błąd", {QStringLiteral("Wybór częstotliwości pracy")}},
        {"nic takiego", {}},
        {"",
         {QStringLiteral("Wybór częstotliwości pracy"), QStringLiteral("MILCOL D"), QStringLiteral("LARS Oktalny")}},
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
    JournalWindow w(on(journal));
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
    JournalWindow w(on(journal));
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
    EXPECT_EQ(ui.messages[0],
              QStringLiteral("Nie można zapisać pliku:\n") + dir.filePath(QStringLiteral("brak/p.pdf")));
}

// "Protokół PDF" saves as every file is saved: never into a FIFO or a folder, never over a file
// not named .pdf (a link to a settings file included), and under a file-size limit the old sheet
// stays byte for byte. Each refusal comes at once, as one message naming the file with the
// reason beneath it, and nothing is left beside the file.
TEST_F(JournalWindowTest, SheetRefusesWhatIsNoPdfAndKeepsTheOldOne)
{
    const QString settingsFile = dir.filePath(QStringLiteral("hala.okt"));
    const QString oldPdf = dir.filePath(QStringLiteral("old.pdf"));
    const QByteArray settingsBytes = "the settings of a site\n";
    const QByteArray oldSheet = "%PDF-1.4 the sheet of yesterday\n";
    for (const auto& [file, bytes] : {std::pair{settingsFile, settingsBytes}, std::pair{oldPdf, oldSheet}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    const QString linked = dir.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(settingsFile, linked));
    // The window opens the register beside the journal: what is there once it is open stays.
    JournalWindow w(on(journal));
    w.selectRow(2);
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    // A write beyond the limit fails with EFBIG, as it does in the programs, instead of ending the test.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const struct {
        QString target;
        QString reason;
        bool limited;
    } cases[] = {
        {fifo, QStringLiteral("to nie jest zwykły plik"), false},
        {folder, QStringLiteral("to nie jest zwykły plik"), false},
        {linked, QStringLiteral("nazwa pliku musi kończyć się na .pdf"), false},
        {settingsFile, QStringLiteral("nazwa pliku musi kończyć się na .pdf"), false},
        {oldPdf, QStringLiteral("plik byłby za duży (limit rozmiaru pliku)"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ui.messages.clear();
        ui.details.clear();
        ui.answerSave(c.target);
        if (c.limited) {
            const rlimit small{4096, unlimited.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        QElapsedTimer timer;
        timer.start();
        w.saveSheet();
        if (c.limited) {
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        }
        EXPECT_LT(timer.elapsed(), 10000);
        ASSERT_EQ(ui.messages, QStringList{kSaveFailed + c.target});
        EXPECT_EQ(ui.details.value(0), c.target + QStringLiteral(": ") + c.reason);
    }
    std::signal(SIGXFSZ, oldHandler);
    for (const auto& [file, bytes] : {std::pair{settingsFile, settingsBytes}, std::pair{oldPdf, oldSheet}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << file.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              before);
}

// Texts a spreadsheet would take for a formula (a settings file's name, the transmitter's
// version reply, a message) are stored defused, so the export, a copy as stored, carries them
// defused; the window, its filter and the entry's sheet show them as they were.
TEST_F(JournalWindowTest, FormulasShowAsTheyWereAndLeaveDefused)
{
    const QString file = QStringLiteral("=HYPERLINK(\"x\",\"y\").okt");
    JournalEntry e{at(10, 0),           QStringLiteral("okt"),          file,
                   QStringLiteral("0"), QStringLiteral("017"),          QStringLiteral("=2*3"),
                   JournalResult::Ok,   QStringLiteral("+48 @SUM(A1)"), {},
                   octalRecord};
    ASSERT_TRUE(journal.append(e));
    EXPECT_TRUE(journal.contents().contains(",\"'=HYPERLINK(\"\"x\"\",\"\"y\"\").okt\",0,017,'=2*3,ok,'+48 @SUM(A1),"));

    JournalWindow w(on(journal));
    ASSERT_EQ(w.rowCount(), 4);
    EXPECT_EQ(w.cellText(0, 2), file);
    EXPECT_EQ(w.cellText(0, 5), QStringLiteral("=2*3"));
    EXPECT_EQ(w.cellText(0, 7), QStringLiteral("+48 @SUM(A1)"));
    QSignalSpy applied(&w, &JournalWindow::filterApplied);
    w.filterBox()->setText(QStringLiteral("=2*3"));
    ASSERT_TRUE(applied.wait(5000));
    ASSERT_EQ(w.rowCount(), 1);
    w.selectRow(0);
    EXPECT_EQ(w.selectedEntry(), e);

    const QString copy = dir.filePath(QStringLiteral("kopia.csv"));
    ui.answerSave(copy);
    w.exportJournal();
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), journal.contents());

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
    ui.answerSave(pdf);
    w.saveSheet();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QChar(' ')).toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected : {file, QStringLiteral("=2*3"), QStringLiteral("+48 @SUM(A1)")})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << "\nin: " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar('\''))) << shown.toStdString();
}

// "Eksportuj" offers a spreadsheet as well: the same lines, the numbers as text, saved as every
// file is (nothing but a regular file replaced).
TEST_F(JournalWindowTest, ExportToXlsxIsASpreadsheetOfTheSameLines)
{
    JournalWindow w(on(journal));
    const QString book = dir.filePath(QStringLiteral("kopia.xlsx"));
    ui.answerSave(book);
    w.exportJournal();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QChar(' ')).toStdString();
    const auto sheet = xlsxPart(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet) << "unzip (Debian's unzip package) could not read the workbook";
    for (const char* text :
         {"<t>017</t>", "<t>hala, \"A\".okt</t>", "<t>005</t>", "<t>Podano nieprawidłowy kod !!!</t>"})
        EXPECT_TRUE(sheet->contains(text)) << text;

    const QString folderInPlace = dir.filePath(QStringLiteral("folder.xlsx"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    ui.answerSave(folderInPlace);
    w.exportJournal();
    EXPECT_EQ(ui.messages, QStringList{kSaveFailed + folderInPlace});
    EXPECT_TRUE(QFileInfo(folderInPlace).isDir());
}

TEST_F(JournalWindowTest, ExportCopiesTheJournalAsStored)
{
    JournalWindow w(on(journal));
    auto* exportButton = w.findChild<QPushButton*>(QStringLiteral("JournalExport"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->text(), QStringLiteral("Eksportuj"));
    const QString copy = dir.filePath(QStringLiteral("kopia.csv"));
    ui.answerSave(copy);
    exportButton->click();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), journal.contents());
    EXPECT_EQ(ui.saveRequests.at(0).filter, QStringLiteral("dziennik CSV|*.csv|arkusz XLSX|*.xlsx"));

    ui.answerSave(dir.filePath(QStringLiteral("brak/kopia.csv")));
    exportButton->click();
    EXPECT_EQ(ui.messages.size(), 1);
}

// "Eksportuj" saves as every file is saved: never into a FIFO or a folder, nor through a link to
// a file of another kind, and a copy already there stays byte for byte when the journal cannot
// be read meanwhile. Each refusal is one message naming the file, the reason beneath it, and
// no temporary file is left behind.
TEST_F(JournalWindowTest, ExportRefusesWhatIsNoRegularFile)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
    const QString settingsFile = dir.filePath(QStringLiteral("hala.okt"));
    const QByteArray settingsBytes = "the settings of a site\n";
    {
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(settingsBytes);
    }
    const QString linked = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(settingsFile, linked));

    JournalWindow w(on(journal));
    auto* exportButton = w.findChild<QPushButton*>(QStringLiteral("JournalExport"));
    const struct {
        QString target;
        QString reason;
    } cases[] = {
        {fifo, QStringLiteral("to nie jest zwykły plik")},
        {folder, QStringLiteral("to nie jest zwykły plik")},
        {linked, QStringLiteral("dowiązanie prowadzi do pliku innego rodzaju")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        ui.messages.clear();
        ui.details.clear();
        ui.answerSave(c.target);
        exportButton->click();
        ASSERT_EQ(ui.messages, QStringList{kSaveFailed + c.target});
        EXPECT_TRUE(ui.details.at(0).startsWith(c.target + QStringLiteral(": "))) << ui.details.at(0).toStdString();
        EXPECT_TRUE(ui.details.at(0).contains(c.reason)) << ui.details.at(0).toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    QFile settingsAfter(settingsFile);
    ASSERT_TRUE(settingsAfter.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsAfter.readAll(), settingsBytes);

    // A copy made before; then an export from a journal that cannot be read (a FIFO in its
    // place, never read in): the export fails on reading and the copy stays as it was.
    const QString copy = dir.filePath(QStringLiteral("kopia.csv"));
    ui.answerSave(copy);
    exportButton->click();
    QFile copyFile(copy);
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    const QByteArray copied = copyFile.readAll();
    copyFile.close();
    ASSERT_EQ(copied, journal.contents());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    const Journal unreadable(dir.filePath(QStringLiteral("other/journal.csv")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(unreadable.path()).constData(), 0600), 0);
    InstallerActions otherActions(link, clock, ui, settings, dir.path());
    otherActions.setJournalPath(unreadable.path());
    // (A window over it says at once that it cannot read the register; the action behind
    // "Eksportuj" refuses on its own as well.)
    ui.messages.clear();
    ui.details.clear();
    EXPECT_FALSE(otherActions.exportJournal(copy).ok());
    ASSERT_EQ(ui.messages, QStringList{kSaveFailed + copy});
    EXPECT_EQ(ui.details.at(0), unreadable.path() + QStringLiteral(": to nie jest zwykły plik"));
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(copyFile.readAll(), copied);

    const QStringList hidden = QDir(dir.path())
                                   .entryList(QDir::Hidden | QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QChar(' ')).toStdString();
}

// An entry another program writes into the register while the window is open (here through a
// connection of its own, as another nx410-setup or nx410ctl would) shows in its place in the
// order, by the window's own look at the register's data version (no file offsets); the
// selection stays on its entry. A run still under way shows once its outcome completes it.
TEST_F(JournalWindowTest, ShowsEntriesAnotherProgramWritesAndKeepsTheSelection)
{
    JournalWindow w(on(journal));
    w.show();
    w.selectRow(2); // LARS octal, the oldest
    ASSERT_EQ(w.rowCount(), 3);
    Register other(Register::pathBeside(journal.path()));
    other.open();
    JournalEntry next{at(9, 45),
                      QStringLiteral("okt"),
                      QStringLiteral("nowy.okt"),
                      QStringLiteral("1"),
                      QStringLiteral("020"),
                      QStringLiteral("D4"),
                      JournalResult::Ok,
                      QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"),
                      {},
                      octalRecord};
    const auto reserved = other.reserve(nullptr, next, false, std::nullopt);
    ASSERT_EQ(reserved.kind, Register::Reservation::Kind::Reserved);
    // Under way: not an entry yet.
    w.follow();
    EXPECT_EQ(w.rowCount(), 3);
    other.complete(reserved.row, next, true);

    QSignalSpy loaded(&w, &JournalWindow::loaded);
    ASSERT_TRUE(loaded.wait(5000)) << "the window did not look at the register on its own";
    ASSERT_EQ(w.rowCount(), 4);
    EXPECT_EQ(w.cellText(0, 2), QStringLiteral("nowy.okt"));
    ASSERT_TRUE(w.selectedEntry().has_value());
    EXPECT_EQ(w.selectedEntry()->file, QStringLiteral("hala, \"A\".okt"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("JournalStatus"))->text(), QStringLiteral("Wpisy: 4"));

    // In another order it takes its place there: by "Plik", between "hala..." and none.
    w.table()->sortByColumn(2, Qt::AscendingOrder);
    JournalEntry later = next;
    later.time = at(9, 50);
    later.file = QStringLiteral("biuro.okt");
    const auto second = other.reserve(nullptr, later, false, std::nullopt);
    other.complete(second.row, later, true);
    w.follow();
    QStringList files;
    for (int r = 0; r < w.rowCount(); ++r)
        files << w.cellText(r, 2);
    EXPECT_EQ(files,
              (QStringList{QString(), QStringLiteral("biuro.okt"), QStringLiteral("biuro.vis"),
                           QStringLiteral("hala, \"A\".okt"), QStringLiteral("nowy.okt")}));

    // Nothing new: nothing changes.
    loaded.clear();
    w.follow();
    EXPECT_EQ(w.rowCount(), 5);
    EXPECT_EQ(loaded.count(), 0);
}

// The same from another process: nx410ctl's register written by a child process shows.
TEST_F(JournalWindowTest, ShowsEntriesAnotherProcessWrites)
{
    JournalWindow w(on(journal));
    w.show();
    ASSERT_EQ(w.rowCount(), 3);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Register other(Register::pathBeside(journal.path()));
        JournalEntry next{at(9, 45),         QStringLiteral("frequency"),        {}, {}, {}, QStringLiteral("D4"),
                          JournalResult::Ok, QStringLiteral("z innego procesu"), {}, {}};
        try {
            const auto r = other.reserve(nullptr, next, false, std::nullopt);
            other.complete(r.row, next, false);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QSignalSpy loaded(&w, &JournalWindow::loaded);
    ASSERT_TRUE(loaded.wait(5000));
    ASSERT_EQ(w.rowCount(), 4);
    EXPECT_EQ(w.cellText(0, 7), QStringLiteral("z innego procesu"));
}

// Lines that arrive later with longer texts than the window first fitted its columns to show in
// full: each column grows to its contents (the last one stretches anyway), and a column the user
// widened keeps its width.
TEST_F(JournalWindowTest, ColumnsGrowToFitLinesThatArriveLater)
{
    QTemporaryDir other;
    Journal small(other.filePath(QStringLiteral("journal.csv")));
    ASSERT_TRUE(small.append({at(8, 5),
                              QStringLiteral("vis"),
                              QStringLiteral("a.vis"),
                              QStringLiteral("1"),
                              QStringLiteral("1"),
                              QStringLiteral("D4"),
                              JournalResult::Ok,
                              QStringLiteral("OK"),
                              {},
                              QByteArray(140, '\0')}));
    JournalWindow w(on(small));
    w.show();
    const int lastColumn = w.model()->columnCount() - 1;
    w.table()->setColumnWidth(2, 400); // the user widens "Plik"
    Register writer(Register::pathBeside(small.path()));
    for (const JournalEntry& e :
         {JournalEntry{at(9, 0),
                       QStringLiteral("frequency"),
                       {},
                       {},
                       {},
                       QStringLiteral("D4"),
                       JournalResult::Ok,
                       QStringLiteral("Częstotliwość pracy ustawiona poprawnie, dłuższy komunikat"),
                       {},
                       {}},
          JournalEntry{at(9, 5),
                       QStringLiteral("dec"),
                       QStringLiteral("b.dec"),
                       QStringLiteral("12"),
                       QStringLiteral("1234"),
                       QStringLiteral("D4"),
                       JournalResult::Cancelled,
                       QStringLiteral("x"),
                       {},
                       QByteArray(92, '\0')}}) {
        const auto r = writer.reserve(nullptr, e, false, std::nullopt);
        writer.complete(r.row, e, false);
    }
    w.follow();
    ASSERT_EQ(w.rowCount(), 3);
    const QFontMetrics metrics(w.table()->font());
    for (int column = 0; column < lastColumn; ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(w.table()->columnWidth(column),
                  static_cast<const QAbstractItemView*>(w.table())->sizeHintForColumn(column));
        for (int row = 0; row < w.rowCount(); ++row)
            EXPECT_GT(w.table()->columnWidth(column), metrics.horizontalAdvance(w.cellText(row, column)))
                << w.cellText(row, column).toStdString();
    }
    EXPECT_EQ(w.table()->columnWidth(2), 400);
}

// The filter's placeholder is drawn grey, well lighter than the text typed into the box, in the
// window's bitmap face too (which is never blended with its background).
TEST_F(JournalWindowTest, FilterPlaceholderIsGrey)
{
    JournalWindow w(on(journal));
    w.show();
    QLineEdit* box = w.filterBox();
    box->clearFocus(); // no text cursor in the picture
    ASSERT_TRUE(box->text().isEmpty());
    ASSERT_FALSE(box->placeholderText().isEmpty());
    auto darkest = [box] {
        const QImage image = box->grab().toImage();
        int least = 255;
        // Inside the frame, left of the clear button.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() / 2; ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    const int placeholder = darkest();
    box->setText(QStringLiteral("Szukaj w dowolnej kolumnie"));
    const int typed = darkest();
    box->clear();
    EXPECT_LT(typed, 60);
    EXPECT_GT(placeholder, 100) << "the placeholder is drawn as dark as typed text";
    EXPECT_LT(placeholder, 230) << "no placeholder drawn";
}

// A selection the filter hides is cleared and the buttons that need one go grey; one the
// filter keeps stays.
TEST_F(JournalWindowTest, SelectionFilteredOutIsCleared)
{
    JournalWindow w(on(journal));
    auto* load = w.findChild<QPushButton*>(QStringLiteral("JournalLoad"));
    auto* sheet = w.findChild<QPushButton*>(QStringLiteral("JournalSheet"));
    w.selectRow(2); // LARS octal in "hala, "A".okt"
    ASSERT_TRUE(load->isEnabled());

    w.filterBox()->setText(QStringLiteral("hala"));
    w.applyFilter();
    ASSERT_EQ(w.rowCount(), 1);
    ASSERT_TRUE(w.selectedEntry().has_value());
    EXPECT_TRUE(load->isEnabled());
    EXPECT_TRUE(sheet->isEnabled());

    w.filterBox()->setText(QStringLiteral("biuro"));
    w.applyFilter();
    EXPECT_FALSE(w.selectedEntry().has_value());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_FALSE(sheet->isEnabled());
    w.filterBox()->clear();
    w.applyFilter();
    EXPECT_EQ(w.rowCount(), 3);
    EXPECT_FALSE(w.selectedEntry().has_value());
    EXPECT_FALSE(sheet->isEnabled());
}

TEST_F(JournalWindowTest, HeadersAndTrimmedMessages)
{
    JournalEntry blanks{at(10, 0),
                        QStringLiteral("frequency"),
                        {},
                        {},
                        {},
                        {},
                        JournalResult::Failed,
                        QStringLiteral("   Brak komunikacji"),
                        {},
                        {}};
    ASSERT_TRUE(journal.append(blanks));
    JournalWindow w(on(journal));
    QStringList headers;
    for (int c = 0; c < w.table()->model()->columnCount(); ++c)
        headers << w.table()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              (QStringList{QStringLiteral("Data i godzina"), QStringLiteral("Czynność"), QStringLiteral("Plik"),
                           QStringLiteral("Nr systemu"), QStringLiteral("Nadajnik"), QStringLiteral("Wersja"),
                           QStringLiteral("Wynik"), QStringLiteral("Komunikat"), QStringLiteral("Bloki")}));
    EXPECT_EQ(w.cellText(0, 7), QStringLiteral("Brak komunikacji"));
    EXPECT_EQ(w.selectedEntry(), std::nullopt);
    w.selectRow(0);
    EXPECT_EQ(w.selectedEntry()->message, QStringLiteral("   Brak komunikacji")); // as stored
    // Sized to contents: the file column is wide enough for its longest name.
    const int fileWidth = w.table()->fontMetrics().horizontalAdvance(QStringLiteral("hala, \"A\".okt"));
    EXPECT_GE(w.table()->columnWidth(2), fileWidth);
}

// Closing gives back what the window held; showing it again reads the journal anew.
TEST_F(JournalWindowTest, ClosingFreesShowingReadsAgain)
{
    JournalWindow w(on(journal));
    w.show();
    ASSERT_EQ(w.rowCount(), 3);
    EXPECT_EQ(w.cellText(0, 6), QStringLiteral("błąd"));
    EXPECT_GT(w.model()->memoryBytes(), 0);
    w.close();
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.model()->memoryBytes(), 0);
    EXPECT_EQ(w.model()->total(), 0);
    w.follow(); // a closed window reads nothing
    EXPECT_EQ(w.rowCount(), 0);
    EXPECT_EQ(w.model()->memoryBytes(), 0);
    w.show();
    EXPECT_EQ(w.rowCount(), 3);
}

// A long register opens with one page read, newest first, the count from the register; the
// view's asking for more reads the next pages to the oldest entry; a filter that finds one entry
// among many looks through them a bounded number of rows per turn, the window saying it is
// searching, and the program is never held for the whole search.
TEST_F(JournalWindowTest, LongRegisterReadsPagesAndSearchesInTurns)
{
    const QString longPath = dir.filePath(QStringLiteral("long.csv"));
    QByteArray bytes = (csvLine(journalColumns()) + QStringLiteral("\r\n")).toUtf8();
    JournalEntry e{at(8, 0),
                   QStringLiteral("okt"),
                   QStringLiteral("hala.okt"),
                   QStringLiteral("1"),
                   QStringLiteral("017"),
                   QStringLiteral("D4"),
                   JournalResult::Ok,
                   QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"),
                   QStringLiteral("01 FF 1C CA A0 0C 50 10 03 00"),
                   octalRecord};
    const int lines = 12000;
    for (int i = 0; i < lines; ++i) {
        e.time = at(8, 0).addSecs(i);
        e.file = i == 5000 ? QStringLiteral("jedyny.okt") : QStringLiteral("hala.okt");
        bytes += (journalLine(e) + QStringLiteral("\r\n")).toUtf8();
    }
    QFile f(longPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();

    const Journal longJournal(longPath);
    JournalWindow w(on(longJournal));
    auto* status = w.findChild<QLabel*>(QStringLiteral("JournalStatus"));
    EXPECT_FALSE(w.isLoading());
    ASSERT_EQ(w.rowCount(), JournalTableModel::kPage) << "one page read, not the register";
    EXPECT_EQ(status->text(), QStringLiteral("Wpisy: 12000"));
    EXPECT_EQ(w.cellText(0, 0), at(8, 0).addSecs(lines - 1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_LE(w.model()->memoryBytes(), 512 * 1024);
    // Sorted by "Plik": one page again, the one "jedyny.okt" before every "hala.okt".
    w.table()->sortByColumn(2, Qt::DescendingOrder);
    ASSERT_EQ(w.rowCount(), JournalTableModel::kPage);
    EXPECT_EQ(w.cellText(0, 2), QStringLiteral("jedyny.okt"));
    EXPECT_EQ(w.cellText(1, 2), QStringLiteral("hala.okt"));
    w.table()->sortByColumn(0, Qt::DescendingOrder);

    // The view asks for more as it is scrolled to the end: page after page, to the oldest.
    while (w.model()->canFetchMore({}))
        w.model()->fetchMore({});
    ASSERT_EQ(w.rowCount(), lines);
    EXPECT_EQ(w.cellText(lines - 1, 0), at(8, 0).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    for (int r = 1; r < lines; r += 997)
        EXPECT_GT(w.cellText(r - 1, 0), w.cellText(r, 0)) << r;

    QSignalSpy applied(&w, &JournalWindow::filterApplied);
    w.filterBox()->setText(QStringLiteral("JEDYNY"));
    w.applyFilter();
    EXPECT_TRUE(w.isLoading()) << "the whole search in one go";
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Szukanie"))) << status->text().toStdString();
    ASSERT_TRUE(applied.wait(20000));
    EXPECT_FALSE(w.isLoading());
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.cellText(0, 2), QStringLiteral("jedyny.okt"));
    EXPECT_EQ(status->text(), QStringLiteral("Wpisy: 1 z 12000"));
}

// A FIFO, a folder or a link in the register's place: the window opens at once, follows no
// link to the register it leads to, and says why it shows nothing, with the reason other files give.
TEST_F(JournalWindowTest, FifoInTheRegistersPlaceIsRefusedAtOnce)
{
    QTemporaryDir elsewhere;
    Register good(Register::pathBeside(elsewhere.filePath(QStringLiteral("journal.csv"))));
    good.open(); // a register that reads well, for the link to lead to
    const QString place = Register::pathBeside(journal.path());
    const QByteArray native = QFile::encodeName(place);
    for (const auto& c : testing::notRegularFiles()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(testing::makeNotAFile(c, place, good.path()), 0);
        ui.messages.clear();
        ui.details.clear();
        {
            JournalWindow w(on(journal));
            EXPECT_EQ(w.rowCount(), 0);
            ASSERT_EQ(ui.messages, QStringList{kCannotReadJournal});
            EXPECT_EQ(ui.details.value(0), place + QStringLiteral(": to nie jest zwykły plik"));
            w.follow(); // said once
            EXPECT_EQ(ui.messages.size(), 1);
        }
        ASSERT_EQ(::remove(native.constData()), 0);
    }
}

TEST_F(JournalWindowTest, OpensCentredOverTheMainWindow)
{
    QWidget main;
    main.setGeometry(200, 150, 800, 600);
    main.show();
    JournalWindow w(on(journal), &main);
    w.show();
    const QPoint offset = w.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

// "Protokół PDF" proposes the user's documents, not the hidden folder the journal lives in.
TEST_F(JournalWindowTest, SheetProposesTheDocumentsFolder)
{
    JournalWindow w(on(journal));
    w.selectRow(0);
    ui.answerSave(std::nullopt);
    w.saveSheet();
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(ui.saveRequests[0].directory, QFileInfo(documents).isDir() ? documents : QDir::homePath());
    EXPECT_NE(ui.saveRequests[0].directory, QFileInfo(journal.path()).absolutePath());
}

// Where no documents folder exists (no desktop made one), "Protokół PDF" starts in the home
// folder, never in whatever folder the program was started from.
TEST_F(JournalWindowTest, SheetStartsAtHomeWithoutADocumentsFolder)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    ASSERT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));
    JournalWindow w(on(journal));
    w.selectRow(0);
    ui.answerSave(std::nullopt);
    ui.answerSave(std::nullopt);
    w.saveSheet();
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    w.saveSheet();
    qputenv("HOME", savedHome);
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
    ASSERT_EQ(ui.saveRequests.size(), 2u);
    EXPECT_EQ(QDir(ui.saveRequests[0].directory).canonicalPath(), QDir(home.path()).canonicalPath());
    // Once it exists, the documents folder again.
    EXPECT_EQ(QDir(ui.saveRequests[1].directory).canonicalPath(),
              QDir(home.filePath(QStringLiteral("Documents"))).canonicalPath());
}

} // namespace
} // namespace nx410::testing
