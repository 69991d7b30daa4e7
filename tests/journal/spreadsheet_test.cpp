// The journal as a spreadsheet: what a spreadsheet with Polish settings reads from the cells.

#include "journal/spreadsheet.h"

#include "base/errors.h"
#include "support/xlsx_part.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nx410;
using nx410::testing::xlsxPart;

namespace {

// The header and two lines as the register exports them: a zero-led transmitter number, a
// version reply the CSV defused as a formula, Polish letters, a field with a comma.
const QByteArray kCsv = "time,action,file,system,transmitter,version,result,message,blocks,record\r\n"
                        "2026-12-15T06:10:42+01:00,okt,Łódź apteka.okt,0,017,'=2*3,ok,Zaprogramowano,\"A, B\",0102\r\n"
                        "2026-12-16T23:59:05-03:00,dec,b.dec,4,001,,failed,Błąd: brak odpowiedzi,,\r\n";

QByteArray workbookOf(const QByteArray& csv, qint64 pieceSize)
{
    JournalWorkbook book;
    for (qint64 at = 0; at < csv.size(); at += pieceSize)
        EXPECT_TRUE(book.add(csv.constData() + at, std::min(pieceSize, csv.size() - at)));
    QByteArray bytes;
    EXPECT_TRUE(book.finish([&bytes](const char* data, qint64 size) {
        bytes.append(data, size);
        return true;
    }));
    return bytes;
}

// The text cell at `ref` ("E2"), or nullopt when the cell is missing or not text.
std::optional<QString> textCell(const QByteArray& sheet, const QString& ref)
{
    const QRegularExpression cell(
        QStringLiteral("<c r=\"%1\"[^>]*t=\"inlineStr\"[^>]*><is><t[^>]*>([^<]*)</t></is></c>").arg(ref));
    const auto m = cell.match(QString::fromUtf8(sheet));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

} // namespace

TEST(JournalWorkbook, EveryFieldIsTextTheTimeADateAndTheHeaderFrozen)
{
    // Whole, and cut into pieces that split lines and UTF-8 sequences anywhere.
    for (const qint64 piece : {qint64{1} << 20, qint64{7}, qint64{1}}) {
        SCOPED_TRACE(piece);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.xlsx"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(workbookOf(kCsv, piece));
        out.close();

        const auto sheet = xlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        ASSERT_TRUE(sheet) << "unzip (Debian's unzip package) could not read the workbook";
        EXPECT_EQ(textCell(*sheet, QStringLiteral("A1")), QStringLiteral("time"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("J1")), QStringLiteral("record"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("C2")), QStringLiteral("Łódź apteka.okt"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("D2")), QStringLiteral("0"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("E2")), QStringLiteral("017"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("F2")), QStringLiteral("=2*3")); // a text, never a formula
        EXPECT_EQ(textCell(*sheet, QStringLiteral("I2")), QStringLiteral("A, B"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("J2")), QStringLiteral("0102"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("E3")), QStringLiteral("001"));
        EXPECT_EQ(textCell(*sheet, QStringLiteral("H3")), QStringLiteral("Błąd: brak odpowiedzi"));
        EXPECT_FALSE(sheet->contains("<f>"));
        EXPECT_FALSE(sheet->contains("r=\"A4\""));

        // The times as written, each in its own offset: 2026-12-15 06:10:42 and 2026-12-16
        // 23:59:05 as day numbers from 1899-12-30, in a date format.
        const QRegularExpression timeCell(QStringLiteral("<c r=\"A(\\d)\" s=\"(\\d+)\"><v>([0-9.]+)</v></c>"));
        QList<double> days;
        for (auto it = timeCell.globalMatch(QString::fromUtf8(*sheet)); it.hasNext();)
            days << it.next().captured(3).toDouble();
        ASSERT_EQ(days.size(), 2);
        EXPECT_NEAR(days[0], 46371 + (6 * 3600 + 10 * 60 + 42) / 86400.0, 1e-6);
        EXPECT_NEAR(days[1], 46372 + (23 * 3600 + 59 * 60 + 5) / 86400.0, 1e-6);
        const auto styles = xlsxPart(path, QStringLiteral("xl/styles.xml"));
        ASSERT_TRUE(styles);
        EXPECT_TRUE(styles->contains("formatCode=\"yyyy-mm-dd hh:mm:ss\""));

        EXPECT_TRUE(
            sheet->contains("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"))
            << sheet->toStdString();
    }
}

// A line the register should never hold (its quoting broken) is kept whole rather than lost;
// an empty journal is the header alone.
TEST(JournalWorkbook, ABrokenLineIsKeptWholeAndAnEmptyJournalIsItsHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.xlsx"));
    const QByteArray csv = "time,action\r\n2026-12-15T06:10:42+01:00,\"okt\r\n";
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(workbookOf(csv, 1024));
    out.close();
    const auto sheet = xlsxPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(textCell(*sheet, QStringLiteral("A2")), QStringLiteral("2026-12-15T06:10:42+01:00,\"okt"));

    const QString empty = dir.filePath(QStringLiteral("e.xlsx"));
    QFile out2(empty);
    ASSERT_TRUE(out2.open(QIODevice::WriteOnly));
    out2.write(workbookOf("time,action\r\n", 1024));
    out2.close();
    const auto emptySheet = xlsxPart(empty, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(emptySheet);
    EXPECT_EQ(textCell(*emptySheet, QStringLiteral("B1")), QStringLiteral("action"));
    EXPECT_FALSE(emptySheet->contains("r=\"A2\""));
}

// A workbook whose bytes the save refuses stops there and says so.
TEST(JournalWorkbook, AFailedWriteIsTold)
{
    JournalWorkbook book;
    book.add(kCsv.constData(), kCsv.size());
    EXPECT_FALSE(book.finish([](const char*, qint64) { return false; }));
}
