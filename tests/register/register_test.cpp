// The register's own promises: its file is set up for safe commits and carries its schema's
// version; a reservation holds an address against every other connection until its outcome
// completes it; only a completed action is exported, as the journal line it wrote, a piece at a
// time.

#include "register/register.h"
#include "systems/address.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace nx410 {
namespace {

TransmitterAddress octal(const QString& transmitter)
{
    Panel p(lars_octal::kSystem.fields, nullptr);
    p.setText(lars_octal::Nr_sys_okt, QStringLiteral("1"));
    p.setText(lars_octal::Nr_grup_okt, QStringLiteral("A"));
    p.setText(lars_octal::Nr_nad_okt, transmitter);
    return *addressOf(lars_octal::kSystem, p);
}

JournalEntry entry(const QString& file, JournalResult result, int minute)
{
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 12, 15), QTime(6, minute, 42), QTimeZone(3600));
    e.action = QStringLiteral("okt");
    e.file = file;
    e.system = QStringLiteral("1");
    e.transmitter = QStringLiteral("017");
    e.result = result;
    e.message = QStringLiteral("=SUM(A1)"); // defused on the way out, as in the journal
    return e;
}

qint64 pragma(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
    const qint64 value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return value;
}

TEST(Register, IsSetUpForSafeCommitsWithItsSchemaVersion)
{
    QTemporaryDir dir;
    const QString path = Register::pathBeside(dir.filePath(QStringLiteral("sub/journal.csv")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("sub/register.sqlite")));
    Register reg(path);
    reg.open();
    EXPECT_EQ(pragma(path, "PRAGMA user_version"), Register::kSchemaVersion);
    // journal_mode is kept in the file: a fresh connection sees WAL.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);

    // A register of a later schema is not touched.
    sqlite3* later = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &later), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(later, "PRAGMA user_version = 9", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(later);
    Register newer(path);
    try {
        newer.open();
        FAIL() << "opened";
    } catch (const RegisterError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("nowszej wersji (9)"))) << e.text().toStdString();
    }
}

TEST(Register, AReservationHoldsTheAddressUntilItsOutcome)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("register.sqlite"));
    Register one(path), two(path);
    const TransmitterAddress a = octal(QStringLiteral("017"));
    const auto first = one.reserve(&a, entry(QStringLiteral("a.okt"), JournalResult::Failed, 1), false, std::nullopt);
    ASSERT_EQ(first.kind, Register::Reservation::Kind::Reserved);

    // Another connection, even one that agreed to give the address again, is refused.
    const auto second = two.reserve(&a, entry(QStringLiteral("b.okt"), JournalResult::Failed, 2), true, std::nullopt);
    ASSERT_EQ(second.kind, Register::Reservation::Kind::Busy);
    ASSERT_TRUE(second.other.has_value());
    EXPECT_EQ(second.other->file, QStringLiteral("a.okt"));
    EXPECT_TRUE(second.other->started.isValid());
    // Another address is free.
    const TransmitterAddress b = octal(QStringLiteral("020"));
    EXPECT_EQ(two.reserve(&b, entry(QStringLiteral("b.okt"), JournalResult::Failed, 2), false, std::nullopt).kind,
              Register::Reservation::Kind::Reserved);

    // Programmed: given from now on; asked about, then reserved once the user agreed to it.
    one.complete(first.row, entry(QStringLiteral("a.okt"), JournalResult::Ok, 3), true);
    const auto given = two.reserve(&a, entry(QStringLiteral("b.okt"), JournalResult::Failed, 4), false, std::nullopt);
    ASSERT_EQ(given.kind, Register::Reservation::Kind::Given);
    ASSERT_TRUE(given.given.has_value());
    EXPECT_EQ(given.given->file, QStringLiteral("a.okt"));
    EXPECT_FALSE(given.given->interrupted);
    EXPECT_EQ(two.reserve(&a, entry(QStringLiteral("b.okt"), JournalResult::Failed, 4), false, given.given->row).kind,
              Register::Reservation::Kind::Reserved);
}

TEST(Register, ExportsCompletedActionsAsTheJournalHoldsThemPieceByPiece)
{
    QTemporaryDir dir;
    Register reg(dir.filePath(QStringLiteral("register.sqlite")));
    QByteArray expected = "time,action,file,system,transmitter,version,result,message,blocks,record\r\n";
    constexpr int kRows = 1500;
    for (int i = 0; i < kRows; ++i) {
        const TransmitterAddress a = octal(QString::number(i % 512, 8).rightJustified(3, QLatin1Char('0')));
        const auto r = reg.reserve(&a, entry(QStringLiteral("x.okt"), JournalResult::Failed, 0), true, std::nullopt);
        ASSERT_EQ(r.kind, Register::Reservation::Kind::Reserved);
        JournalEntry e = entry(QStringLiteral("plik %1.okt").arg(i), JournalResult::Ok, i % 60);
        reg.complete(r.row, e, true);
        expected += journalLine(e).toUtf8() + "\r\n";
    }
    // One still under way is not in the export: it has no line yet.
    const TransmitterAddress open = octal(QStringLiteral("777"));
    ASSERT_EQ(reg.reserve(&open, entry(QStringLiteral("y.okt"), JournalResult::Failed, 0), true, std::nullopt).kind,
              Register::Reservation::Kind::Reserved);

    QByteArray exported;
    qint64 largest = 0;
    int pieces = 0;
    ASSERT_TRUE(reg.exportCsv([&](const char* data, qint64 size) {
        exported.append(data, size);
        largest = std::max(largest, size);
        ++pieces;
        return true;
    }));
    EXPECT_EQ(exported, expected);
    EXPECT_TRUE(exported.contains("'=SUM(A1)"));
    EXPECT_GT(pieces, 1);
    EXPECT_LT(largest, 80 * 1024) << "a piece at a time";
    EXPECT_EQ(reg.count(), kRows);
    // A sink that refuses stops the export.
    EXPECT_FALSE(reg.exportCsv([](const char*, qint64) { return false; }));
}

} // namespace
} // namespace nx410
