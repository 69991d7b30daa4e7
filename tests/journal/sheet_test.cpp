// The commissioning sheet: what it says about a panel (parameters in words with their units,
// the inputs as a table), and the PDF itself, read back with pdftotext.

#include "journal/sheet.h"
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

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410 {
namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "journal-sheet-test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv); // lives until the process ends
    }
};
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

QByteArray octalRecord()
{
    Panel p(lars_octal::kSystem.fields, nullptr);
    p.setText(lars_octal::Nr_sys_okt, QStringLiteral("3"));
    p.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
    p.setText(lars_octal::Nr_nad_okt, QStringLiteral("257"));
    p.setText(lars_octal::Czas_testh_okt, QStringLiteral("24"));
    p.setText(lars_octal::Czas_test_okt, QStringLiteral("2"));
    p.setItem(lars_octal::Wej3_okt, 1);
    p.setItem(lars_octal::Wej5AB_okt, 0);
    p.setChecked(lars_octal::Alarm_zas_akt, false);
    return encodeRecord(lars_octal::kSystem.record, p);
}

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
    EXPECT_EQ(valueOf(c, QStringLiteral("Czas powtarzania testów:")), QStringLiteral("24 godz., 2 kwadr. (×15 min)"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Czas powtarzania alarmów:")), QStringLiteral("10 s"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Alarm zaniku zasilania aktywny:")), QStringLiteral("nie"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Zerowanie czasu testu przez alarm:")), QStringLiteral("tak"));

    EXPECT_EQ(c.inputs.header, (QStringList{QStringLiteral("Wejście"), QStringLiteral("NC/NO"), QStringLiteral("B/P")}));
    ASSERT_EQ(c.inputs.rows.size(), 8);
    EXPECT_EQ(c.inputs.rows[0], (QStringList{QStringLiteral("Wejście 1"), QStringLiteral("NC"), QStringLiteral("P")}));
    EXPECT_EQ(c.inputs.rows[2], (QStringList{QStringLiteral("Wejście 3"), QStringLiteral("NO"), QStringLiteral("P")}));
    EXPECT_EQ(c.inputs.rows[4], (QStringList{QStringLiteral("Wejście 5"), QStringLiteral("NC"), QStringLiteral("B")}));
    EXPECT_EQ(c.inputs.rows[7], (QStringList{QStringLiteral("Wejście 8"), QStringLiteral("NO"), QStringLiteral("P")}));
}

TEST(SheetContents, MilcolInputsCarryTheirEventCodes)
{
    const SheetContents c = sheetContents(milcol_d::kSystem, milcolRecord());
    EXPECT_EQ(c.inputs.header, (QStringList{QStringLiteral("Wejście"), QStringLiteral("NC/NO"), QStringLiteral("B/P"),
                                            QStringLiteral("Kod alarmu"), QStringLiteral("Kod powrotu")}));
    ASSERT_EQ(c.inputs.rows.size(), 8);
    EXPECT_EQ(c.inputs.rows[3], (QStringList{QStringLiteral("Wejście 4"), QStringLiteral("NC"), QStringLiteral("P"),
                                             QStringLiteral("E"), QStringLiteral("4")}));
    EXPECT_EQ(c.inputs.rows[6], (QStringList{QStringLiteral("Wejście 7"), QStringLiteral("NC"), QStringLiteral("P"),
                                             QStringLiteral("7"), QStringLiteral("9")}));
    EXPECT_EQ(valueOf(c, QStringLiteral("Numer nadajnika (000-777):")), QStringLiteral("645"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Numer systemu (000-255):")), QStringLiteral("123"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Kod testu okresowego:")), QStringLiteral("F"));
    EXPECT_EQ(valueOf(c, QStringLiteral("Kod niskiego napięcia akumulatora:")), QStringLiteral("C, D, Aktywny: nie"));
}

TEST(SheetContents, EveryFieldOfEverySystemIsOnTheSheet)
{
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        Panel p(sys->fields, nullptr);
        const SheetContents c = sheetContents(*sys, encodeRecord(sys->record, p));
        int values = 0;
        for (const SheetLine& l : c.lines)
            values += static_cast<int>(l.value.split(QStringLiteral(", ")).size());
        for (const QStringList& row : c.inputs.rows)
            values += static_cast<int>(row.size()) - 1;
        QString dump;
        for (const SheetLine& l : c.lines)
            dump += l.caption + QStringLiteral(" = ") + l.value + QChar('\n');
        for (const QStringList& row : c.inputs.rows)
            dump += row.join(QStringLiteral(" | ")) + QChar('\n');
        EXPECT_EQ(values, static_cast<int>(sys->fields.size())) << dump.toStdString();
        for (const SheetLine& l : c.lines)
            EXPECT_FALSE(l.caption.isEmpty() || l.value.isEmpty()) << l.caption.toStdString();
    }
}

class SheetPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }

    QString textOf(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    QTemporaryDir dir;
};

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

TEST_F(SheetPdfTest, SheetOfAFileHasNoResultFields)
{
    const QString pdf = dir.filePath(QStringLiteral("milcol.pdf"));
    ASSERT_TRUE(writeSheet(pdf, sheetForRecord(milcol_d::kSystem, milcolRecord(), QStringLiteral("/x/obiekt.vis"))));
    const QString text = textOf(pdf);
    for (const QString& expected : {QStringLiteral("MILCOL D"), QStringLiteral("obiekt.vis"),
                                    QStringLiteral("Numer nadajnika (000-777): 645"), QStringLiteral("Kod alarmu Kod powrotu"),
                                    QStringLiteral("Wejście 4 NC P E 4")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin: " << text.toStdString();
    for (const QString& absent : {QStringLiteral("Wynik"), QStringLiteral("Wersja nadajnika")})
        EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
}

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
    const QString fifo = dir.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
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
    EXPECT_EQ(contentsOf(settings), octalRecord());

    const QString pdf = dir.filePath(QStringLiteral("protokol.pdf"));
    ASSERT_TRUE(writeSheet(pdf, sheetForRecord(lars_octal::kSystem, octalRecord())));
    EXPECT_TRUE(contentsOf(pdf).startsWith("%PDF-"));
    EXPECT_TRUE(contentsOf(pdf).trimmed().endsWith("%%EOF"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"fifo.pdf", "protokol.pdf", "site.okt"}));
}

} // namespace
} // namespace nx410
