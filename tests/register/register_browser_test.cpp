// The journal window's reading of the register: a page in any column's order comes from that
// column's index (no sort), page after page gives exactly the order a full sort gives (ties by
// the row's id), a filter looked for a few rows at a time finds what one look finds, entries
// completed by another connection are reported once, and a register of the first schema is
// brought up to date in place.

#include "register/register.h"
#include "register/register_browser.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <sqlite3.h>

namespace nx410 {
namespace {

using Column = RegisterBrowser::Column;

const QStringList kActionsRanked = {QStringLiteral("frequency"), QStringLiteral("okt"), QStringLiteral("vis")};
const QStringList kResultsRanked = {QStringLiteral("failed"), QStringLiteral("cancelled"), QStringLiteral("ok")};

JournalEntry entryNumber(int i)
{
    // Few distinct values per column, so that ties (broken by the id) are many.
    static const char* files[] = {"b.okt", "a.okt", "", "=c.okt", "a.okt"};
    static const char* messages[] = {"  Brak komunikacji", "OK", "\tZŁY kod", "OK"};
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 12, 15), QTime(6, 0), QTimeZone(3600)).addSecs((i * 37) % 23 * 60);
    e.action = kActionsRanked[i % 3];
    e.file = QString::fromUtf8(files[i % 5]);
    e.system = QString::number(i % 4);
    e.transmitter = QStringLiteral("%1").arg(i % 6, 3, 10, QLatin1Char('0'));
    e.version = i % 2 ? QStringLiteral("D4") : QString();
    e.result = std::array{JournalResult::Ok, JournalResult::Failed,
                          JournalResult::Cancelled}[static_cast<std::size_t>(i % 7 % 3)];
    e.message = QString::fromUtf8(messages[i % 4]);
    e.blocks = QStringLiteral("01 %1").arg(i % 3);
    return e;
}

void fill(Register& reg, int count)
{
    for (int i = 0; i < count; ++i) {
        const JournalEntry e = entryNumber(i);
        const auto r = reg.reserve(nullptr, e, false, std::nullopt);
        ASSERT_EQ(r.kind, Register::Reservation::Kind::Reserved);
        reg.complete(r.row, e, false);
    }
}

RegisterBrowser::Order orderOf(Column c, bool descending)
{
    RegisterBrowser::Order o;
    o.column = c;
    o.descending = descending;
    if (c == Column::Action)
        o.ranked = kActionsRanked;
    if (c == Column::Result)
        o.ranked = kResultsRanked;
    return o;
}

// Every row with its key, read one by one, in the order a full sort gives.
std::vector<qint64> sortedIds(RegisterBrowser& b, int count, const RegisterBrowser::Order& o,
                              const RegisterBrowser::Filter& f = {})
{
    std::vector<RegisterBrowser::Key> keys;
    for (qint64 id = 1; id <= count; ++id) {
        const auto row = b.row(id);
        if (row && RegisterBrowser::matches(*row, f))
            keys.push_back(*b.keyOf(id, o));
    }
    std::sort(keys.begin(), keys.end(), [&o](const auto& x, const auto& y) { return o.before(x, y); });
    std::vector<qint64> ids;
    for (const auto& k : keys)
        ids.push_back(k.id);
    return ids;
}

// The same through pages of `want`, each looking at `budget` rows at most.
std::vector<qint64> pagedIds(RegisterBrowser& b, const RegisterBrowser::Order& o, const RegisterBrowser::Filter& f,
                             int want, int budget)
{
    std::vector<qint64> ids;
    std::optional<RegisterBrowser::Key> after;
    for (int turns = 0; turns < 1000; ++turns) {
        const auto scan = b.scan(o, f, after, want, budget);
        EXPECT_LE(scan.looked, budget);
        for (const auto& k : scan.found)
            ids.push_back(k.id);
        if (scan.atEnd)
            return ids;
        if (scan.last)
            after = scan.last;
    }
    ADD_FAILURE() << "the scan never ended";
    return ids;
}

class RegisterBrowserTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("register.sqlite"));
};

TEST_F(RegisterBrowserTest, PagesInEveryOrderAreTheSortedOrder)
{
    constexpr int kRows = 61;
    Register reg(path);
    fill(reg, kRows);
    // One row under way: no entry, in no order.
    const auto running = reg.reserve(nullptr, entryNumber(99), false, std::nullopt);
    RegisterBrowser b(path);
    b.open();
    EXPECT_EQ(b.entries(), kRows);
    RegisterBrowser::Filter ok;
    ok.folded = QStringLiteral("zŁy").toCaseFolded().toUtf8(); // a message's text, any case
    ok.actions = {QStringLiteral("vis")}; // or a title matched
    for (int c = 0; c < RegisterBrowser::kColumns; ++c)
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << "column " << c << (descending ? " descending" : " ascending"));
            const auto o = orderOf(static_cast<Column>(c), descending);
            const auto all = sortedIds(b, kRows, o);
            ASSERT_EQ(all.size(), static_cast<std::size_t>(kRows));
            EXPECT_EQ(pagedIds(b, o, {}, 7, 7), all);
            EXPECT_EQ(pagedIds(b, o, {}, kRows, kRows + 1), all);
            const auto found = sortedIds(b, kRows, o, ok);
            ASSERT_FALSE(found.empty());
            ASSERT_LT(found.size(), all.size());
            EXPECT_EQ(pagedIds(b, o, ok, 5, 3), found);
            EXPECT_EQ(pagedIds(b, o, ok, 100, 1000), found);
        }
    EXPECT_EQ(b.row(running.row), std::nullopt);
}

// Each order's page is read from its column's index, in the index's order: no temporary sort,
// whatever the register's size.
TEST_F(RegisterBrowserTest, EveryOrderReadsItsIndex)
{
    Register reg(path);
    fill(reg, 3);
    RegisterBrowser b(path);
    for (int c = 0; c < RegisterBrowser::kColumns; ++c)
        for (const bool descending : {false, true})
            for (const bool after : {false, true}) {
                const QString plan = b.planOf(orderOf(static_cast<Column>(c), descending), after);
                SCOPED_TRACE(plan.toStdString());
                EXPECT_TRUE(plan.contains(QStringLiteral("INDEX journal_")));
                EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE")));
                EXPECT_FALSE(plan.startsWith(QStringLiteral("SCAN actions\n")) ||
                             plan == QStringLiteral("SCAN actions"));
            }
}

// Entries completed by another connection are reported once each: new rows, and rows that were
// under way; a row still under way, or one that ended without a line, is not.
TEST_F(RegisterBrowserTest, ReportsEntriesCompletedElsewhereOnce)
{
    Register reg(path);
    fill(reg, 2);
    const auto early = reg.reserve(nullptr, entryNumber(2), false, std::nullopt);
    RegisterBrowser b(path);
    b.open();
    const qint64 version = b.dataVersion();
    EXPECT_TRUE(b.completed().empty());
    Register other(path);
    const auto late = other.reserve(nullptr, entryNumber(3), false, std::nullopt);
    const auto dropped = other.reserve(nullptr, entryNumber(4), false, std::nullopt);
    EXPECT_NE(b.dataVersion(), version);
    EXPECT_TRUE(b.completed().empty());
    other.complete(late.row, entryNumber(3), false);
    reg.complete(early.row, entryNumber(2), false);
    other.abandon(dropped.row);
    EXPECT_EQ(b.completed(), (std::vector<qint64>{early.row, late.row}));
    EXPECT_TRUE(b.completed().empty());
    EXPECT_EQ(b.entries(), 4);
    const auto another = other.reserve(nullptr, entryNumber(5), false, std::nullopt);
    other.complete(another.row, entryNumber(5), false);
    EXPECT_EQ(b.completed(), std::vector<qint64>{another.row});
    EXPECT_EQ(b.entries(), 5);
}

// A register of the first schema (no journal indexes, no count of entries) is brought up to
// date in place when it opens: its rows kept, the indexes and the count made, and the count
// kept from then on.
TEST_F(RegisterBrowserTest, UpgradesAFirstSchemaRegisterInPlace)
{
    {
        Register reg(path);
        fill(reg, 5);
        reg.reserve(nullptr, entryNumber(6), false, std::nullopt); // left under way
    }
    // Back to the first schema, as the first program wrote it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    for (const char* sql :
         {"DROP TRIGGER actions_entries_insert", "DROP TRIGGER actions_entries_update",
          "DROP TRIGGER actions_entries_delete", "DELETE FROM meta WHERE key = 'entries'",
          // what the team's register added
          "DROP INDEX actions_unsent", "DROP INDEX actions_conflict", "ALTER TABLE actions DROP COLUMN team_row",
          "ALTER TABLE actions DROP COLUMN unsent", "ALTER TABLE actions DROP COLUMN installer",
          "ALTER TABLE actions DROP COLUMN conflict_installer", "ALTER TABLE actions DROP COLUMN conflict_time",
          "ALTER TABLE actions DROP COLUMN conflict_seen", "ALTER TABLE actions DROP COLUMN conflict_told",
          "PRAGMA user_version = 1"})
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    for (const char* index : {"journal_time", "journal_action", "journal_file", "journal_system", "journal_transmitter",
                              "journal_version", "journal_result", "journal_message", "journal_blocks"})
        ASSERT_EQ(sqlite3_exec(db, (std::string("DROP INDEX ") + index).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    auto count = [db](const char* sql) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_step(s), SQLITE_ROW);
        const qint64 v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        return v;
    };
    ASSERT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name LIKE 'journal_%'"), 0);
    ASSERT_EQ(count("SELECT count(*) FROM actions"), 6);

    Register reg(path);
    reg.open();
    EXPECT_EQ(count("PRAGMA user_version"), Register::kSchemaVersion);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'journal_%'"),
              RegisterBrowser::kColumns);
    EXPECT_EQ(count("SELECT count(*) FROM actions"), 6);
    EXPECT_EQ(count("SELECT value FROM meta WHERE key = 'entries'"), 5);
    RegisterBrowser b(path);
    EXPECT_EQ(b.entries(), 5);
    EXPECT_EQ(pagedIds(b, orderOf(Column::File, false), {}, 2, 2).size(), 5u);
    const JournalEntry e = entryNumber(7);
    const auto r = reg.reserve(nullptr, e, false, std::nullopt);
    EXPECT_EQ(b.entries(), 5);
    reg.complete(r.row, e, false);
    EXPECT_EQ(b.entries(), 6);
    sqlite3_close(db);
}

} // namespace
} // namespace nx410
