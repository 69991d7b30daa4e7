// The commissioning sheet: what it says about a panel (parameters in words with their units,
// the inputs as a table), and the PDF itself, read back with pdftotext.

#include "frequency/blocks.h"
#include "journal/sheet.h"
#include "link/messages.h"
#include "systems/centurion_multi/centurion_multi.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sys/stat.h>

// GoogleTest looks this function up by its argument's namespace, so it stands in the global one
// beside QString rather than inside nx410. Failed comparisons then print readable UTF-8 text,
// Polish letters included, with quotes that make stray spaces visible.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410 {
namespace {

// Gives the whole test program one QGuiApplication before the first test runs; Qt's font and text
// drawing, which the PDF needs, relies on such an object.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QGuiApplication keeps a reference to argc and the argv pointer for its whole life, so
        // these are static and outlive SetUp. The name is a writable array because argv takes
        // char*, and the list ends with a null pointer as main's does.
        static int argc = 1;
        static char name[] = "journal-sheet-test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, and SetUp can run again when the tests are
        // repeated, so an existing instance is kept.
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv); // lives until the process ends
    }
};
// Registration happens during static initialisation, before main starts the tests. GoogleTest
// takes ownership of the environment, so it must not be deleted here; the pointer exists only to
// have an initialiser to run.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A file that cannot be opened yields the text "(missing)" instead of an empty array, so a lost
// file cannot pass for an empty one in a comparison.
QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Builds a LARS octal record by the panel route: start from the field defaults, change a few
// values, encode. The tests below rely both on the changed values (257, 3, C, 24 and 2) and on
// defaults left alone, so editing either breaks their expected texts.
QByteArray octalRecord()
{
    Panel p(lars_octal::kSystem.fields, nullptr);
    p.setText(lars_octal::Nr_sys_okt, QStringLiteral("3"));
    p.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
    p.setText(lars_octal::Nr_nad_okt, QStringLiteral("257"));
    p.setText(lars_octal::Czas_testh_okt, QStringLiteral("24"));
    p.setText(lars_octal::Czas_test_okt, QStringLiteral("2"));
    // Item 1 turns input 3 into "NO", and item 0 on the next line turns input 5 into "B"; the
    // table test expects exactly these in rows 2 and 4.
    p.setItem(lars_octal::Wej3_okt, 1);
    p.setItem(lars_octal::Wej5AB_okt, 0);
    p.setChecked(lars_octal::Alarm_zas_akt, false);
    return encodeRecord(lars_octal::kSystem.record, p);
}

// The MILCOL D counterpart of octalRecord. It changes the alarm code of input 4 and the return
// code of input 7, one of each kind, so that swapped code columns would show up.
QByteArray milcolRecord()
{
    Panel p(milcol_d::kSystem.fields, nullptr);
    p.setText(milcol_d::Nr_sys_vis, QStringLiteral("123"));
    p.setText(milcol_d::Nr_nad_vis, QStringLiteral("645"));
    p.setText(milcol_d::Kod4, QStringLiteral("E"));
    p.setText(milcol_d::Kodp7, QStringLiteral("9"));
    p.setChecked(milcol_d::Bat_akt, false);
    return encodeRecord(milcol_d::kSystem.record, p);
}

// Finds a line by its exact caption, with range and colon, and returns the first match. When there
// is none, the returned text names the caption, so the failing EXPECT_EQ tells which line is
// absent.
QString valueOf(const SheetContents& c, const QString& caption)
{
    for (const SheetLine& l : c.lines)
        if (l.caption == caption)
            return l.value;
    return QStringLiteral("(no line \"%1\")").arg(caption);
}

TEST(SheetContents, ParametersInWordsWithUnits)
{
    const SheetContents c = sheetContents(lars_octal::kSystem, octalRecord());
    EXPECT_EQ(valueOf(c, QStringLiteral("Numer nadajnika (000-777):")), QStringLiteral("257"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Numer systemu:")), QStringLiteral("3"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Grupa:")), QStringLiteral("C"));
    // Two fields share this line: 24 and 2 from octalRecord, each followed by its own unit and
    // joined with ", ".
    EXPECT_EQ(valueOf(c, QStringLiteral("Czas powtarzania testów:")), QStringLiteral("24 godz., 2 kwadr. (×15 min)"));
    // octalRecord does not touch this field, so the expected value is the panel's default.
    EXPECT_EQ(valueOf(c, QStringLiteral("Czas powtarzania alarmów:")), QStringLiteral("10 s"));
    // A check box is put into words: false becomes "nie", and the one on the next line, left at
    // its default, "tak".
    EXPECT_EQ(valueOf(c, QStringLiteral("Alarm zaniku zasilania aktywny:")), QStringLiteral("nie"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Zerowanie czasu testu przez alarm:")), QStringLiteral("tak"));

    EXPECT_EQ(c.inputs.header,
              (QStringList{QStringLiteral("Wejście"), QStringLiteral("NC/NO"), QStringLiteral("B/P")}));
    // A fatal check, because the rows are indexed below and a short table would be read past its
    // end.
    ASSERT_EQ(c.inputs.rows.size(), 8);
    // Row indexes start at 0 and input names at 1, so rows[2] is "Wejście 3". Rows 0 and 7 show
    // untouched inputs, whose defaults differ: the first is NC, the eighth NO.
    EXPECT_EQ(c.inputs.rows[0], (QStringList{QStringLiteral("Wejście 1"), QStringLiteral("NC"), QStringLiteral("P")}));
    EXPECT_EQ(c.inputs.rows[2], (QStringList{QStringLiteral("Wejście 3"), QStringLiteral("NO"), QStringLiteral("P")}));
    EXPECT_EQ(c.inputs.rows[4], (QStringList{QStringLiteral("Wejście 5"), QStringLiteral("NC"), QStringLiteral("B")}));
    EXPECT_EQ(c.inputs.rows[7], (QStringList{QStringLiteral("Wejście 8"), QStringLiteral("NO"), QStringLiteral("P")}));
}

TEST(SheetContents, MilcolInputsCarryTheirEventCodes)
{
    const SheetContents c = sheetContents(milcol_d::kSystem, milcolRecord());
    EXPECT_EQ(c.inputs.header,
              (QStringList{QStringLiteral("Wejście"), QStringLiteral("NC/NO"), QStringLiteral("B/P"),
                           QStringLiteral("Kod alarmu"), QStringLiteral("Kod powrotu")}));
    ASSERT_EQ(c.inputs.rows.size(), 8);
    // Only the alarm code of input 4 was set, to E; its return code still shows the default 4. Row
    // 6 is the mirror case: alarm code 7 by default, return code set to 9.
    EXPECT_EQ(c.inputs.rows[3],
              (QStringList{QStringLiteral("Wejście 4"), QStringLiteral("NC"), QStringLiteral("P"), QStringLiteral("E"),
                           QStringLiteral("4")}));
    EXPECT_EQ(c.inputs.rows[6],
              (QStringList{QStringLiteral("Wejście 7"), QStringLiteral("NC"), QStringLiteral("P"), QStringLiteral("7"),
                           QStringLiteral("9")}));
    EXPECT_EQ(valueOf(c, QStringLiteral("Numer nadajnika (000-777):")), QStringLiteral("645"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Numer systemu (000-255):")), QStringLiteral("123"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Kod testu okresowego:")), QStringLiteral("F"));
    // Three fields on one line: two codes, then the check box Bat_akt, which carries its own
    // caption inside the value because the line's caption belongs to the codes.
    EXPECT_EQ(valueOf(c, QStringLiteral("Kod niskiego napięcia akumulatora:")), QStringLiteral("C, D, Aktywny: nie"));
}

// Counts the values shown and compares the total with the number of fields, so a field added to a
// system but left off the sheet makes this fail without a list of captions to maintain.
TEST(SheetContents, EveryFieldOfEverySystemIsOnTheSheet)
{
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        Panel p(sys->fields, nullptr);
        const SheetContents c = sheetContents(*sys, encodeRecord(sys->record, p));
        int values = 0;
        // A line may hold several fields joined with ", ", so it counts as many as the split
        // gives: "C, D, Aktywny: nie" counts 3. A single value with ", " inside it would be
        // counted more than once.
        for (const SheetLine& l : c.lines)
            values += static_cast<int>(l.value.split(QStringLiteral(", ")).size());
        // The first cell of a row is the input's name, not a field. A MILCOL D row of 5 cells
        // therefore counts 4.
        for (const QStringList& row : c.inputs.rows)
            values += static_cast<int>(row.size()) - 1;
        // Lists the whole sheet for the failure message, since a bare difference in counts would
        // not tell which field is concerned.
        QString dump;
        for (const SheetLine& l : c.lines)
            dump += l.caption + QStringLiteral(" = ") + l.value + QChar('\n');
        for (const QStringList& row : c.inputs.rows)
            dump += row.join(QStringLiteral(" | ")) + QChar('\n');
        EXPECT_EQ(values, static_cast<int>(sys->fields.size())) << dump.toStdString();
        // Splitting an empty string still gives one part, so an empty value would be counted above
        // as if it were shown; this loop catches that case.
        for (const SheetLine& l : c.lines)
            EXPECT_FALSE(l.caption.isEmpty() || l.value.isEmpty()) << l.caption.toStdString();
    }
}

// Writes real PDFs into a temporary directory and reads them back through the external pdftotext
// program. The three readers differ in what they keep: textOf the words in sequence, pagesOf the
// pages and lines, wordsOf the positions.
class SheetPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in SetUp keeps the test body from running, so tests may use
        // dir and pdftotext without checking again.
        ASSERT_TRUE(dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }

    // Returns the text of all pages as one line. simplified() turns line breaks and the column
    // gaps of -layout into single spaces, so a table row can be searched for as "Wejście 5 NC B".
    QString textOf(const QString& pdf)
    {
        QProcess p;
        // The final "-" sends the text to standard output, where it is read without a second file.
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // Also false if the program could not be started or is still running after 30 seconds. The
        // check is not fatal because a fatal one cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    // The text page by page (pdftotext ends each with a form feed), each line simplified.
    QList<QStringList> pagesOf(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        // The form feed after the last page leaves an empty piece at the end of the split. It is
        // removed next, since otherwise the page count would be one too high.
        QStringList raw = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
        if (!raw.isEmpty() && raw.last().trimmed().isEmpty())
            raw.removeLast();
        QList<QStringList> pages;
        // Blank lines are dropped, so the first entry of a page is its topmost printed line and
        // the last one its foot. The sheet tests index the lines on that basis.
        for (const QString& page : raw) {
            QStringList lines;
            for (const QString& line : page.split(QChar('\n')))
                if (!line.trimmed().isEmpty())
                    lines << line.simplified();
            pages << lines;
        }
        return pages;
    }

    // Every word with its box, in points from the page's top left, page by page.
    struct Word {
        QString text;
        double xMin, yMin, xMax, yMax;
    };
    // Reads the positions from pdftotext's -bbox output, which is markup with one element per page
    // and per word. The text is taken as it stands there, so a character such as & would remain in
    // its escaped form.
    QList<QList<Word>> wordsOf(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        // Static, so the pattern is compiled once. Groups 1 to 4 are the box's edges in the order
        // of the attributes and group 5 is the word itself.
        static const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
        QList<QList<Word>> pages;
        // The piece before the first "<page" is the document's head; mid(1) drops it, so index 0
        // is the first page, as in pagesOf.
        for (const QString& page : html.split(QStringLiteral("<page")).mid(1)) {
            QList<Word> words;
            for (auto it = word.globalMatch(page); it.hasNext();) {
                const auto m = it.next();
                // Word has its text first, so group 5 comes before the coordinates here.
                words << Word{m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                              m.captured(3).toDouble(), m.captured(4).toDouble()};
            }
            pages << words;
        }
        return pages;
    }

    // Each test gets its own fixture object and so its own directory, which is deleted with its
    // contents when the test ends. Names like protokol.pdf can therefore be reused between tests.
    QTemporaryDir dir;
};

// A panel with a transmitter number, a system number (and for LARS octal a group) that no
// default holds, so the sheet cannot show them by chance.
struct Addressed {
    // The encoded panel, together with the two numbers as that panel shows them, so a test can
    // look for them without knowing the system.
    QByteArray record;
    QString transmitter;
    // Empty when the system has no system number field; callers check for that before searching.
    QString systemNumber;
};
// Works for any system by asking which fields hold the numbers; a negative index means there is no
// such field, and the field is then neither set nor reported.
Addressed addressedRecord(const SystemSpec& sys)
{
    Panel p(sys.fields, nullptr);
    const int transmitter = transmitterNumberField(sys);
    const int system = systemNumberField(sys);
    if (transmitter >= 0)
        p.setText(transmitter, QStringLiteral("123"));
    if (system >= 0)
        p.setText(system, QStringLiteral("6"));
    // Systems are told apart by the address of their one kSystem object, so a copy of the
    // specification would not match here.
    if (&sys == &lars_octal::kSystem)
        p.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
    // The numbers are read back from the panel instead of repeating "123" and "6", so the
    // expectations follow the panel's own way of showing them.
    return {encodeRecord(sys.record, p), transmitter >= 0 ? p.shownText(transmitter) : QString(),
            system >= 0 ? p.shownText(system) : QString()};
}

// A successful journal entry for an action that sets no panel. Record, system and transmitter stay
// empty, so whatever the sheet says about frequencies has to come from the blocks.
JournalEntry frequencyEntry(const QString& action, const QString& blocks)
{
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 12, 15), QTime(11, 5, 0));
    e.action = action;
    e.version = QStringLiteral("D4");
    e.result = JournalResult::Ok;
    e.message = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");
    e.blocks = blocks;
    return e;
}

// What the journal holds of a run: the blocks as sent, PIN places masked.
constexpr uint16_t kPinPlaces = 0x3C0; // bytes 6-9
const QByteArray kOperatorPinWire("\x2C\xCC\x4C\x8C", 4);
// Goes into the factory run's PIN block with its places masked; the factory sheet test then checks
// that this text is nowhere in the PDF.
const QString kNewPin = QStringLiteral("KOT9");
// In the order of kFrequencySlots, A to D, because factoryBlocks and the tests use one index for
// both lists.
const QStringList kFactoryFrequencies{QStringLiteral("150.0000"), QStringLiteral("158.9625"),
                                      QStringLiteral("165.5000"), QStringLiteral("172.3125")};

QString workingFrequencyBlocks(frequency::FrequencySlot slot)
{
    return formatBlock(frequency::workingFrequencyBlock(slot, kOperatorPinWire), kPinPlaces);
}

// The factory run's blocks: the PIN block, then the frequency blocks of the first `sent` slots.
QString factoryBlocks(int sent)
{
    // The PIN block always comes first, so factoryBlocks(2) holds three blocks: the PIN, then A
    // and B.
    QStringList blocks{formatBlock(frequency::pinBlock(kNewPin), kPinPlaces)};
    // `sent` must not exceed 4, the number of frequencies listed above. The frequency blocks hold
    // no PIN, hence the mask 0 that hides nothing.
    for (int i = 0; i < sent; ++i)
        blocks << formatBlock(frequency::frequencyBlock(frequency::kFrequencySlots[static_cast<std::size_t>(i)],
                                                        kFactoryFrequencies[i], QStringLiteral("D4")),
                              0);
    return blocks.join(kBlockSeparator);
}

// Follows one complete journal entry through to the PDF: the journal's own fields, the parameters
// decoded from its record, the input table, the result and the places for signatures.
TEST_F(SheetPdfTest, EntrySheetCarriesNumberParametersAndResult)
{
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 12, 15), QTime(9, 41, 5));
    e.action = QStringLiteral("okt");
    e.file = QStringLiteral("hala 3.okt");
    e.system = QStringLiteral("3");
    e.transmitter = QStringLiteral("257");
    e.version = QStringLiteral("D4");
    e.result = JournalResult::Ok;
    e.message = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");
    e.record = octalRecord();
    const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
    QString error;
    ASSERT_TRUE(writeSheet(pdf, sheetForEntry(e), &error)) << error.toStdString();

    const QString text = textOf(pdf);
    // The phrases run across columns and lines, which works because textOf has reduced all spacing
    // to single blanks.
    for (const QString& expected : {
             QStringLiteral("Protokół uruchomienia nadajnika NX410"),
             QStringLiteral("15.12.2026 09:41:05"),
             QStringLiteral("LARS Oktalny"),
             QStringLiteral("hala 3.okt"),
             QStringLiteral("Numer nadajnika (000-777): 257"),
             QStringLiteral("Czas powtarzania testów: 24 godz., 2 kwadr."),
             QStringLiteral("Alarm zaniku zasilania aktywny: nie"),
             QStringLiteral("Wejście NC/NO B/P"),
             QStringLiteral("Wejście 5 NC B"),
             QStringLiteral("Wersja nadajnika: D4"),
             QStringLiteral("Wynik: zaprogramowano poprawnie"),
             QStringLiteral("Podpis instalatora"),
             QStringLiteral("Podpis przedstawiciela stacji monitorowania"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
}

// An exchange stopped by a signal and a PIN not given: two results, each in its own words; the
// interrupted one says which blocks went out and which of them were verified.
TEST_F(SheetPdfTest, InterruptedAndPinNotGivenSheetsSayWhich)
{
    const QString block = formatBlock(Block{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0);
    // Repeats one block n times, joined the way the journal stores them; the contents do not
    // matter here, only how many were sent.
    const auto blocks = [&](int n) { return QStringList(n, block).join(kBlockSeparator); };
    // With n blocks sent, the last is the interrupted one and those before it are verified: 3
    // gives "sprawdzone 1–2, blok 3 przerwano". With 1 there is no verified range to name, and
    // with none the sheet says that nothing was sent. The cancelled case has no "Bloki:" line at
    // all.
    const struct {
        JournalResult result;
        QString message;
        QString blocks;
        QStringList expected;
        QStringList absent;
    } cases[] = {
        {JournalResult::Interrupted,
         text::kInterrupted,
         blocks(3),
         {QStringLiteral("Wynik: przerwano sygnałem"),
          QStringLiteral("Bloki: wysłano 3, sprawdzone 1–2, blok 3 przerwano")},
         {QStringLiteral("nie podano kodu PIN")}},
        {JournalResult::Interrupted,
         text::kInterrupted,
         blocks(1),
         {QStringLiteral("Wynik: przerwano sygnałem"),
          QStringLiteral("Bloki: wysłano 1, przerwano przy jego sprawdzaniu")},
         {QStringLiteral("nie podano kodu PIN"), QStringLiteral("sprawdzone 1")}},
        {JournalResult::Interrupted,
         text::kInterrupted,
         {},
         {QStringLiteral("Wynik: przerwano sygnałem"), QStringLiteral("Bloki: nie wysłano żadnego")},
         {QStringLiteral("nie podano kodu PIN")}},
        {JournalResult::Cancelled,
         QStringLiteral("Podano nieprawidłowy kod !!!"),
         {},
         {QStringLiteral("Wynik: przerwano (nie podano kodu PIN)")},
         {QStringLiteral("sygnałem"), QStringLiteral("Bloki:")}},
    };
    for (const auto& c : cases) {
        JournalEntry e;
        e.time = QDateTime(QDate(2026, 12, 15), QTime(9, 41, 5));
        e.action = QStringLiteral("vis");
        e.version = QStringLiteral("D4");
        e.result = c.result;
        // The message may hold line breaks, which are turned into spaces for the entry. replace()
        // changes the string in place, so it works on a copy of the constant case.
        e.message = QString(c.message).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        e.blocks = c.blocks;
        // Each case writes over the PDF of the one before, so the text has to be read after every
        // write.
        const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
        QString error;
        ASSERT_TRUE(writeSheet(pdf, sheetForEntry(e), &error)) << error.toStdString();
        const QString text = textOf(pdf);
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\nin: " << text.toStdString();
    }
}

TEST_F(SheetPdfTest, SheetOfAFileHasNoResultFields)
{
    const QString pdf = dir.filePath(QStringLiteral("milcol.pdf"));
    // The path is only a label for the sheet and need not exist; the record is passed in directly.
    // The test looks for the file's name on the sheet.
    ASSERT_TRUE(writeSheet(pdf, sheetForRecord(milcol_d::kSystem, milcolRecord(), QStringLiteral("/x/obiekt.vis"))));
    const QString text = textOf(pdf);
    for (const QString& expected :
         {QStringLiteral("MILCOL D"), QStringLiteral("obiekt.vis"), QStringLiteral("Numer nadajnika (000-777): 645"),
          QStringLiteral("Kod alarmu Kod powrotu"), QStringLiteral("Wejście 4 NC P E 4")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
    // Result and transmitter version belong to a programming run, and a sheet made from a file has
    // none.
    for (const QString& absent : {QStringLiteral("Wynik"), QStringLiteral("Wersja nadajnika")})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
}

// The folders in the path do not exist, so the write must return false and fill in a reason.
TEST_F(SheetPdfTest, UnwritablePathIsReported)
{
    QString error;
    EXPECT_FALSE(writeSheet(dir.filePath(QStringLiteral("brak/folderu/p.pdf")),
                            sheetForRecord(lars_octal::kSystem, octalRecord()), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The sheet is saved as every other file: a FIFO in the target's place is refused at once (the
// window's "Protokół PDF" never freezes), only a file named .pdf is written, and a save leaves
// no temporary file beside it.
TEST_F(SheetPdfTest, OnlyARegularOrNewPdfIsWrittenAndNothingIsLeftBeside)
{
    // Opening a FIFO for writing normally waits until somebody reads it, so a writer that did not
    // look at the target first would hang this test instead of failing it.
    const QString fifo = dir.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // An ordinary, writable file that is refused for its name alone. It holds real settings, so
    // that damage by the refused write can be detected.
    const QString settings = dir.filePath(QStringLiteral("site.okt"));
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octalRecord());
    }
    for (const QString& target : {fifo, settings}) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(writeSheet(target, sheetForRecord(lars_octal::kSystem, octalRecord()), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The refusal must come before the target is touched: the bytes are the same as before.
    EXPECT_EQ(contentsOf(settings), octalRecord());

    const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
    ASSERT_TRUE(writeSheet(pdf, sheetForRecord(lars_octal::kSystem, octalRecord())));
    // The opening and closing marks of a PDF together show that the file was written to its end.
    // It is trimmed first because a line break may follow the closing mark.
    EXPECT_TRUE(contentsOf(pdf).startsWith("%PDF-"));
    EXPECT_TRUE(contentsOf(pdf).trimmed().endsWith("%%EOF"));
    // Hidden brings in temporary files whose names begin with a dot, and System is needed for the
    // FIFO to be listed. The list is sorted by name and also covers what the two refused writes
    // might have left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"fifo.pdf", "protokol.pdf", "site.okt"}));
}

TEST(SheetAddress, TransmitterSystemAndGroupInTheStationsOrder)
{
    JournalEntry e;
    e.action = QStringLiteral("okt");
    e.system = QStringLiteral("3");
    e.transmitter = QStringLiteral("257");
    e.record = octalRecord();
    // Flattens the address to "caption=value" strings, so one comparison checks captions, values
    // and their order.
    const auto lines = [](const QList<SheetLine>& address) {
        QStringList out;
        for (const SheetLine& l : address)
            out << l.caption + QStringLiteral("=") + l.value;
        return out;
    };
    EXPECT_EQ(lines(sheetAddress(sheetForEntry(e))),
              (QStringList{"Numer nadajnika=257", "Numer systemu=3", "Grupa=C"}));
    // From a file: the numbers as the panel shows them, the ranges left out of the captions.
    EXPECT_EQ(lines(sheetAddress(sheetForRecord(milcol_d::kSystem, milcolRecord()))),
              (QStringList{"Numer nadajnika=645", "Numer systemu=123"}));
    // A frequency entry has neither a record nor numbers, so there is no address to show.
    EXPECT_TRUE(sheetAddress(sheetForEntry(
                                 frequencyEntry(kFrequencyAction, workingFrequencyBlocks(frequency::FrequencySlot::B))))
                    .isEmpty());
}

// The slot and the frequencies come from the blocks the journal holds; a run cut short names
// only the frequencies actually sent.
TEST(SheetData, FrequencyActionsCarryTheSlotAndTheFrequencies)
{
    for (frequency::FrequencySlot slot : frequency::kFrequencySlots) {
        SCOPED_TRACE(frequency::slotLetter(slot));
        const SheetData d = sheetForEntry(frequencyEntry(kFrequencyAction, workingFrequencyBlocks(slot)));
        // Fatal, because the optional is dereferenced on the next line.
        ASSERT_TRUE(d.slot.has_value());
        EXPECT_EQ(*d.slot, slot);
    }
    // With no blocks sent, the slot is unknown and stays unset instead of falling back to a
    // default one.
    EXPECT_FALSE(sheetForEntry(frequencyEntry(kFrequencyAction, {})).slot.has_value());

    const SheetData full = sheetForEntry(frequencyEntry(kFactoryAction, factoryBlocks(4)));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(full.frequencies[static_cast<std::size_t>(i)], kFactoryFrequencies[i]);
    // Two frequencies sent: indexes 0 and 1 are filled, 2 and 3 stay empty. The PDF shows such
    // empty ones as "nie wysłano".
    const SheetData cut = sheetForEntry(frequencyEntry(kFactoryAction, factoryBlocks(2)));
    EXPECT_EQ(cut.frequencies[1], kFactoryFrequencies[1]);
    EXPECT_TRUE(cut.frequencies[2].isEmpty());
    EXPECT_TRUE(cut.frequencies[3].isEmpty());
}

// Every system of the registry: the address stands together in one band right under the title,
// before anything else; every page ends with the date, the system, the transmitter number and
// "strona k z n"; the panel's buttons are not drawn. The system sheets run to two pages.
TEST_F(SheetPdfTest, EverySystemsSheetOpensWithItsAddressAndFootsEveryPage)
{
    // The largest page count met over all systems, checked after the loop.
    int longest = 0;
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        const Addressed a = addressedRecord(*sys);
        // The test assumes a transmitter number field in every system; without one, the searches
        // below would look for an empty number.
        ASSERT_FALSE(a.transmitter.isEmpty());
        JournalEntry e;
        e.time = QDateTime(QDate(2026, 12, 15), QTime(9, 41, 5));
        e.action = QString::fromUtf8(sys->id);
        e.system = a.systemNumber;
        e.transmitter = a.transmitter;
        e.result = JournalResult::Ok;
        e.record = a.record;
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromUtf8(sys->id)));
        QString error;
        ASSERT_TRUE(writeSheet(pdf, sheetForEntry(e), &error)) << error.toStdString();
        const QList<QStringList> pages = pagesOf(pdf);
        ASSERT_FALSE(pages.isEmpty());
        longest = std::max(longest, static_cast<int>(pages.size()));

        // Title, then the address in one line, then the date.
        const QStringList& first = pages.first();
        // The first three lines are indexed below, so a shorter page has to stop the test here.
        ASSERT_GE(first.size(), 3);
        EXPECT_EQ(first[0], QStringLiteral("Protokół uruchomienia nadajnika NX410"));
        // The transmitter number first, under its panel's caption ("Numer nadajnika", "Numer abonenta").
        const SheetData data = sheetForEntry(e);
        const QList<SheetLine> parts = sheetAddress(data);
        ASSERT_FALSE(parts.isEmpty());
        // The pattern cuts a bracketed range off the end of the panel's label, so "Numer nadajnika
        // (000-777)" becomes "Numer nadajnika", as the address writes it.
        EXPECT_EQ(parts.first().caption,
                  fieldLabel(*sys, transmitterNumberField(*sys)).remove(QRegularExpression(" \\(.*\\)$")));
        const QString number = parts.first().caption + QStringLiteral(": ") + a.transmitter;
        const QString address = first[1];
        EXPECT_TRUE(address.startsWith(number)) << address.toStdString();
        if (!a.systemNumber.isEmpty()) {
            // Only the value after a colon is looked for; the caption is left open because it
            // differs between systems.
            EXPECT_TRUE(address.contains(QStringLiteral(": ") + a.systemNumber)) << address.toStdString();
        }
        // Compares two truth values, so it fails both when the group is missing for LARS octal and
        // when it appears for another system.
        EXPECT_EQ(address.contains(QStringLiteral("Grupa: C")), sys == &lars_octal::kSystem) << address.toStdString();
        EXPECT_TRUE(first[2].startsWith(QStringLiteral("Data i godzina: 15.12.2026"))) << first[2].toStdString();

        const QString n = QString::number(pages.size());
        for (int k = 0; k < pages.size(); ++k) {
            SCOPED_TRACE(k + 1);
            // The last non-blank line of the page, given that pagesOf drops the blank ones.
            const QString foot = pages[k].last();
            EXPECT_TRUE(foot.startsWith(QStringLiteral("15.12.2026"))) << foot.toStdString();
            EXPECT_TRUE(foot.contains(QString::fromUtf8(sys->caption))) << foot.toStdString();
            EXPECT_TRUE(foot.contains(number)) << foot.toStdString();
            EXPECT_TRUE(foot.endsWith(QStringLiteral("strona %1 z %2").arg(k + 1).arg(n))) << foot.toStdString();
        }

        const QString all = textOf(pdf);
        for (const ButtonSpec* b : {&sys->program, &sys->cancel, &sys->load, &sys->save})
            EXPECT_FALSE(all.contains(QString::fromUtf8(b->caption))) << b->caption;
    }
    // If every sheet fitted on one page, the loop above would only ever see "strona 1 z 1", so at
    // least one longer sheet is required.
    EXPECT_GE(longest, 2) << "no sheet ran to a second page: the foot's count is untested beyond one";
}

// The panel's values stand in the middle of their boxes: every masked field whose value is
// unique on the panel is found centred on its box's middle (the picture is the panel scaled to
// the page's width from the left margin).
TEST_F(SheetPdfTest, PanelValuesAreCentredInTheirBoxes)
{
    constexpr double kPoint = 72.0 / 25.4; // points per millimetre
    constexpr double kLeft = 18 * kPoint; // the page's left margin
    // 210 mm of page less two margins of 18 mm leaves 174 mm, about 493.2 points; divided by 537
    // pixels this is about 0.918 points per pixel.
    const double scale = (210 - 36) * kPoint / 537; // the panel's 537 pixels across the text width
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        const Addressed a = addressedRecord(*sys);
        const QString pdf = dir.filePath(QStringLiteral("panel-%1.pdf").arg(QString::fromUtf8(sys->id)));
        ASSERT_TRUE(writeSheet(pdf, sheetForRecord(*sys, a.record)));
        // A second panel filled from the same record supplies both the expected texts and the
        // places of their boxes.
        Panel panel(sys->fields, nullptr);
        applyRecord(sys->record, a.record, panel);

        // The page holding the picture: the one after "Panel ustawień".
        const QList<QList<Word>> pages = wordsOf(pdf);
        const QList<QStringList> lines = pagesOf(pdf);
        // Stays -1 when no line consists of the heading alone, and the check below then stops the
        // test before the index is used. If several pages had it, the last would count.
        int picturePage = -1;
        for (int k = 0; k < lines.size(); ++k)
            for (const QString& line : lines[k])
                if (line == QStringLiteral("Panel ustawień"))
                    picturePage = k;
        ASSERT_GE(picturePage, 0);
        ASSERT_LT(picturePage, pages.size());

        // Collected for all masked fields first, so that the loop below can tell which values
        // occur just once.
        QStringList values;
        for (int i = 0; i < panel.count(); ++i)
            if (panel.fieldSpec(i).kind == FieldKind::Masked)
                values << panel.shownText(i).trimmed();
        int checked = 0;
        for (int i = 0; i < panel.count(); ++i) {
            const FieldSpec& f = panel.fieldSpec(i);
            const QString value = panel.shownText(i).trimmed();
            // An empty value prints no word, one with a space would be split into several words,
            // and one shared by two fields could be matched to the wrong box; all three are passed
            // over.
            if (f.kind != FieldKind::Masked || value.isEmpty() || value.contains(QChar(' ')) ||
                values.count(value) != 1)
                continue;
            SCOPED_TRACE(f.name);
            // A box at x = 100 with width 40 has its middle at pixel 120, which lands at about
            // 51.0 + 120 × 0.918 = 161.2 points from the page's left edge.
            const double middle = kLeft + (f.place.x() + f.place.width() / 2.0) * scale;
            bool found = false;
            double nearest = 1e9;
            // The same text may also stand elsewhere on the page, so every occurrence is tried and
            // one within a point of the middle is enough. Only the horizontal position is
            // compared; the nearest distance is kept for the failure message.
            for (const Word& w : pages[picturePage])
                if (w.text == value) {
                    const double off = std::abs((w.xMin + w.xMax) / 2 - middle);
                    nearest = std::min(nearest, off);
                    found = found || off < 1.0;
                }
            EXPECT_TRUE(found) << value.toStdString() << ": nearest " << nearest << " pt from the box's middle";
            ++checked;
        }
        // Guards against a pass in which the conditions above skipped nearly every field and so
        // little was compared.
        EXPECT_GE(checked, 2);
    }
}

TEST_F(SheetPdfTest, WorkingFrequencySheetNamesTheSlotAndNoPin)
{
    for (frequency::FrequencySlot slot : frequency::kFrequencySlots) {
        const QChar letter(frequency::slotLetter(slot));
        SCOPED_TRACE(letter.toLatin1());
        const QString pdf = dir.filePath(QStringLiteral("czestotliwosc-%1.pdf").arg(letter));
        JournalEntry e = frequencyEntry(kFrequencyAction, workingFrequencyBlocks(slot));
        ASSERT_TRUE(writeSheet(pdf, sheetForEntry(e)));
        const QString text = textOf(pdf);
        for (const QString& expected :
             {QStringLiteral("Czynność: Wybór częstotliwości pracy"),
              QStringLiteral("Wybrana częstotliwość: %1").arg(letter),
              QStringLiteral("15.12.2026 · Wybór częstotliwości pracy"), QStringLiteral("strona 1 z 1")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
        // Neither the PIN's characters nor its places nor any block reach the sheet.
        for (const QString& absent : {QStringLiteral("1234"), QStringLiteral("**"), e.blocks.left(14)})
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
    }
}

TEST_F(SheetPdfTest, FactorySheetNamesTheFourFrequenciesAndNoPin)
{
    const QString pdf = dir.filePath(QStringLiteral("fabryczne.pdf"));
    const JournalEntry e = frequencyEntry(kFactoryAction, factoryBlocks(4));
    ASSERT_TRUE(writeSheet(pdf, sheetForEntry(e)));
    QString text = textOf(pdf);
    for (const QString& expected :
         {QStringLiteral("Czynność: Programowanie częstotliwości"), QStringLiteral("Częstotliwość A: 150.0000 MHz"),
          QStringLiteral("Częstotliwość B: 158.9625 MHz"), QStringLiteral("Częstotliwość C: 165.5000 MHz"),
          QStringLiteral("Częstotliwość D: 172.3125 MHz"), QStringLiteral("strona 1 z 1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
    // The PIN is searched for by the characters given to pinBlock, then the mask characters, then
    // a run of bytes as formatBlock writes them.
    for (const QString& absent : {kNewPin, QStringLiteral("**"), QStringLiteral("00 00 00 00 55")})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();

    // A run that stopped after B says which frequencies were never sent.
    ASSERT_TRUE(writeSheet(pdf, sheetForEntry(frequencyEntry(kFactoryAction, factoryBlocks(2)))));
    // The shorter run replaced the same file, so its text is read again. C and D keep their lines
    // and say that they were not sent, instead of being left out.
    text = textOf(pdf);
    for (const QString& expected :
         {QStringLiteral("Częstotliwość B: 158.9625 MHz"), QStringLiteral("Częstotliwość C: nie wysłano"),
          QStringLiteral("Częstotliwość D: nie wysłano")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
}

} // namespace
} // namespace nx410
