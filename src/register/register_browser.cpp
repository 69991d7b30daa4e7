/*
 * Reads the register's database over a separate read-only connection, which the queries open on
 * first use. A view is paged by key and id instead of by offset: scan starts after a given key,
 * walks the index of the chosen column and hands back the last key it looked at, from which the
 * next scan goes on. Filters are applied here, row by row, so a scan is bounded both by the
 * matches wanted and by the rows it may read. The connection also remembers the highest id seen
 * and the runs under way, from which completed() works out what has finished since. A failed
 * database call ends in RegisterError.
 */
#include "register/register_browser.h"

#include "register/register.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace nx410 {

namespace {

using Column = RegisterBrowser::Column;

// Each column's key as the orders read it, and the index that holds it (with the row's id).
struct ColumnKey {
    // Named in INDEXED BY, so a query whose index is absent or unusable fails to prepare; it does
    // not fall back to sorting the table.
    const char* index;
    const char* expression;
    // Says which half of a Key carries the value: the number when set, otherwise the text.
    // Enumerated columns also use the number, for the rank.
    bool number;
    bool enumerated; // a few stored names, ranked by the caller: read name by name
};
// The message's key is the message without its leading blanks, as the window shows it. The
// index and the queries use the same expression, character for character.
constexpr ColumnKey kKeys[RegisterBrowser::kColumns] = {
    {"journal_time", "msecs", true, false},
    {"journal_action", "action", false, true},
    {"journal_file", "file", false, false},
    {"journal_system", "system", false, false},
    {"journal_transmitter", "transmitter", false, false},
    {"journal_version", "version", false, false},
    {"journal_result", "result", false, true},
    {"journal_message", "ltrim(message, ' \t')", false, false},
    {"journal_blocks", "blocks", false, false},
};

// The enumerator's value is the position in kKeys, so the table has to stay in the order of
// Column.
const ColumnKey& columnKey(Column c) { return kKeys[static_cast<int>(c)]; }

constexpr char kSeparator = '\x1f'; // between an entry's folded texts: no filter text holds it

// Case is folded in Qt, so letters beyond ASCII fold too. The filter's folded text is compared
// byte for byte with this output and must be folded the same way.
void foldInto(std::string& out, const QString& text)
{
    const QByteArray folded = text.toCaseFolded().toUtf8();
    out.append(folded.constData(), static_cast<std::size_t>(folded.size()));
}

// Strips what the SQL key's ltrim strips: blanks and tabs, at the front. QString::trimmed would
// also cut the end and other white space.
QString trimmedFront(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    return s.mid(i);
}

// A prepared statement, finalized when it goes.
class Query {
public:
    Query(sqlite3* db, const std::string& sql) : db_(db)
    {
        // On failure stmt_ stays null and ok_ turns false; step() then answers -1, so callers need
        // no check of their own between preparing and stepping.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            ok_ = false;
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query(Query&&) = delete;
    Query& operator=(Query&&) = delete;
    bool ok() const { return ok_; }
    // Parameters count from 1. The first failed bind sticks: later ones are not tried and step()
    // reports -1.
    void bind(int i, qint64 v) { ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; }
    void bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. The QString overload passes a
        // temporary that is gone before the statement runs.
        ok_ = ok_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void bind(int i, const QString& v) { bind(i, v.toStdString()); }
    // 1: a row, 0: done, -1: failed.
    int step()
    {
        if (!ok_)
            return -1;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return 1;
        if (rc == SQLITE_DONE)
            return 0;
        ok_ = false;
        return -1;
    }
    qint64 integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    std::string bytes(int c) const
    {
        // The text is asked for before its size, because the call may convert the value and the
        // size must be that of the converted text. NULL becomes an empty string.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
    }
    QString text(int c) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt_, c)) : QString();
    }
    int columnBytes(int c) const { return sqlite3_column_bytes(stmt_, c); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = true;
};

// rowFrom reads these eleven by position, 0 to 10, and scan() and row() expect their additional
// column at 11. Adding or moving a name here means changing those places too.
constexpr const char* kRowColumns =
    "id, time, action, result, file, system, transmitter, version, message, blocks, length(record)";

RegisterBrowser::Row rowFrom(const Query& q, int first)
{
    RegisterBrowser::Row r;
    r.id = q.integer(first);
    // "2026-12-15T08:05:00+01:00" shows as "2026-12-15 08:05:00".
    r.time = q.text(first + 1).left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    r.action = q.text(first + 2);
    r.result = q.text(first + 3);
    r.file = q.text(first + 4);
    r.system = q.text(first + 5);
    r.transmitter = q.text(first + 6);
    r.version = q.text(first + 7);
    r.message = q.text(first + 8);
    r.blocks = q.text(first + 9);
    // The size comes from length(record), so the record itself is not copied out for a list row.
    r.recordSize = q.integer(first + 10);
    return r;
}

// A page of the order: `columns`, then the key. Enumerated columns: the rows of one name (?1),
// after the id ?2 when `after`. Others: after the key ?1 and id ?2 when `after`. ?3 the limit.
std::string pageSql(const RegisterBrowser::Order& order, const std::string& columns, bool after)
{
    const ColumnKey& k = columnKey(order.column);
    const char* up = order.descending ? " DESC" : " ASC";
    const char* beyond = order.descending ? " < " : " > ";
    // The condition on line repeats the one in the index definitions; without it SQLite could not
    // use these partial indexes.
    std::string sql =
        "SELECT " + columns + ", " + k.expression + " FROM actions INDEXED BY " + k.index + " WHERE line IS NOT NULL";
    // With the name fixed by equality, the index yields its rows already in the order of their
    // ids, so no sort is needed.
    if (k.enumerated)
        return sql + " AND " + k.expression + " = ?1" + (after ? std::string(" AND id") + beyond + "?2" : "") +
            " ORDER BY id" + up + " LIMIT ?3";
    // The first comparison gives the index a place to start; the second drops the rows already
    // passed among equal keys. Ascending after key "B", id 7: "B" with id 5 is dropped, "B" with
    // id 9 is kept, and "C" with id 2 is kept because its key is beyond.
    if (after)
        sql += std::string(" AND ") + k.expression + (order.descending ? " <= ?1" : " >= ?1") + " AND (" +
            k.expression + beyond + "?1 OR id" + beyond + "?2)";
    return sql + " ORDER BY " + k.expression + up + ", id" + up + " LIMIT ?3";
}

} // namespace

std::vector<const char*> registerBrowserIndexes()
{
    // Built once and then left unchanged, because the pointers handed out point into these strings
    // and stay valid as long as they do.
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> s;
        for (const ColumnKey& k : kKeys)
            s.push_back(std::string("CREATE INDEX IF NOT EXISTS ") + k.index + " ON actions (" + k.expression +
                        ") WHERE line IS NOT NULL");
        return s;
    }();
    std::vector<const char*> out;
    out.reserve(statements.size());
    for (const std::string& s : statements)
        out.push_back(s.c_str());
    return out;
}

// The same order as pageSql's ORDER BY, for keys already in memory; the two must change together.
bool RegisterBrowser::Order::before(const Key& a, const Key& b) const
{
    int c = 0;
    if (columnKey(column).number || columnKey(column).enumerated)
        c = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    else
        c = a.text.compare(b.text); // UTF-8 bytes compare as SQLite's BINARY collation does
    if (c == 0)
        c = a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
    // Descending turns the tie on id round as well: of number 5 with ids 3 and 8, id 8 comes
    // first, as "id DESC" gives it.
    return descending ? c > 0 : c < 0;
}

RegisterBrowser::RegisterBrowser(QString path) : path_(std::move(path)) {}

RegisterBrowser::~RegisterBrowser() { close(); }

// The reason is the connection's latest error, so this has to be called before another call on the
// same connection replaces it.
void RegisterBrowser::fail() const
{
    const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("brak pamięci");
    throw RegisterError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), reason));
}

// Does nothing when already open. Opening sets the starting point for completed(): what finished
// before it is not reported, and closing and opening again starts afresh.
void RegisterBrowser::open()
{
    if (db_)
        return;
    const QByteArray native = QFile::encodeName(path_);
    if (sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        // The text belongs to the connection, so it is copied before close(). SQLite leaves the
        // handle null when it had no memory for one.
        const QString reason = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("brak pamięci");
        close();
        throw RegisterError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), reason));
    }
    // Waits up to 2 seconds for a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    try {
        Query last(db_, "SELECT coalesce(max(id), 0) FROM actions");
        if (last.step() != 1)
            fail();
        seenUpTo_ = last.integer(0);
        underWay_.clear();
        Query running(db_, "SELECT id FROM actions WHERE result = 'running'");
        int rc = 0;
        while ((rc = running.step()) == 1)
            underWay_.push_back(running.integer(0));
        if (rc < 0)
            fail();
    } catch (...) {
        // Leaves db_ null, so the next call tries the whole opening again and does not go on with
        // a half-read starting point.
        close();
        throw;
    }
}

void RegisterBrowser::close()
{
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

// `want` limits the matches and `budget` the rows read, matching or not. A sparse filter may thus
// return an empty page with atEnd unset; the caller goes on from `last`.
RegisterBrowser::Scan RegisterBrowser::scan(const Order& order, const Filter& filter, const std::optional<Key>& after,
                                            int want, int budget)
{
    open();
    Scan out;
    const ColumnKey& k = columnKey(order.column);
    const bool filtered = !filter.isEmpty();
    // Without a filter the id and the key are enough; the row's other columns are read just for
    // matching.
    const std::string columns = filtered ? kRowColumns : "id";
    auto take = [&](const Query& q, qint64 number, std::string text) {
        ++out.looked;
        Key key{q.integer(0), number, std::move(text)};
        // The key is copied into found first and moved into last after that. `last` advances for
        // rows the filter refused too, otherwise the next scan would read them again.
        if (!filtered || matches(rowFrom(q, 0), filter))
            out.found.push_back(key);
        out.last = std::move(key);
    };
    if (k.enumerated) {
        // Name by name in the caller's ranking, each name's rows in the order of their ids.
        const qsizetype names = order.ranked.size();
        // Ranks are positions in order.ranked: with three names, descending begins at 2 and works
        // down to 0. Rows whose name is not in the list are not visited.
        qsizetype rank = after ? after->number : (order.descending ? names - 1 : 0);
        bool hasAfter = after.has_value();
        qint64 afterId = after ? after->id : 0;
        while (rank >= 0 && rank < names && out.looked < budget && static_cast<int>(out.found.size()) < want) {
            Query q(db_, pageSql(order, columns, hasAfter));
            q.bind(1, order.ranked[rank]);
            if (hasAfter)
                q.bind(2, afterId);
            // The budget is shared by the names: with 500 allowed and 180 looked at, the next name
            // may read 320.
            q.bind(3, budget - out.looked);
            int rc = 0;
            qint64 seen = 0;
            while (static_cast<int>(out.found.size()) < want && (rc = q.step()) == 1) {
                take(q, rank, {});
                ++seen;
            }
            if (rc < 0)
                fail();
            if (static_cast<int>(out.found.size()) >= want || out.looked >= budget)
                return out; // this name may hold more
            // This name is done: the next one, from its first row.
            rank += order.descending ? -1 : 1;
            hasAfter = false;
            // A position ahead of the next name's first row, belonging to no row itself. A scan
            // resumed from it asks for ids above 0, or below the largest number when descending,
            // and so begins that name from its start.
            if (rank >= 0 && rank < names)
                out.last = Key{order.descending ? std::numeric_limits<qint64>::max() : 0, rank, {}};
        }
        out.atEnd = rank < 0 || rank >= names;
        return out;
    }
    Query q(db_, pageSql(order, columns, after.has_value()));
    if (after) {
        if (k.number)
            q.bind(1, after->number);
        else
            q.bind(1, after->text);
        q.bind(2, after->id);
    }
    q.bind(3, budget);
    // The key follows the selected columns: after the eleven of a full row, or after the id alone.
    const int keyColumn = filtered ? 11 : 1;
    int rc = 0;
    qint64 rows = 0;
    while (static_cast<int>(out.found.size()) < want && (rc = q.step()) == 1) {
        ++rows;
        if (k.number)
            take(q, q.integer(keyColumn), {});
        else
            take(q, 0, q.bytes(keyColumn));
    }
    if (rc < 0)
        fail();
    // Fewer rows than the budget and the page not full: the order has no more.
    out.atEnd = rc == 0 && rows < budget;
    return out;
}

// Nothing for an id that is absent or whose row has no journal line yet, such as a run under way.
std::optional<RegisterBrowser::Row> RegisterBrowser::row(qint64 id)
{
    open();
    Query q(db_,
            std::string("SELECT ") + kRowColumns +
                ", conflict_installer FROM actions WHERE id = ?1 AND line IS NOT NULL");
    q.bind(1, id);
    const int rc = q.step();
    if (rc < 0)
        fail();
    if (rc == 0)
        return std::nullopt;
    Row r = rowFrom(q, 0);
    r.conflictWith = q.text(11);
    return r;
}

// The entry is parsed from the stored journal line, not put together from the columns. There is no
// condition on line here, so a row without one hands an empty text to the parser.
std::optional<JournalEntry> RegisterBrowser::entry(qint64 id)
{
    open();
    Query q(db_, "SELECT line FROM actions WHERE id = ?1");
    q.bind(1, id);
    const int rc = q.step();
    if (rc < 0)
        fail();
    if (rc == 0)
        return std::nullopt;
    return parseJournalLine(q.text(0));
}

// Finds a row's place in an order, in the form scan() takes as `after`. For an enumerated column
// the number is the name's position in order.ranked: the second name gives 1.
std::optional<RegisterBrowser::Key> RegisterBrowser::keyOf(qint64 id, const Order& order)
{
    open();
    const ColumnKey& k = columnKey(order.column);
    Query q(db_, std::string("SELECT ") + k.expression + " FROM actions WHERE id = ?1 AND line IS NOT NULL");
    q.bind(1, id);
    const int rc = q.step();
    if (rc < 0)
        fail();
    if (rc == 0)
        return std::nullopt;
    if (k.enumerated) {
        const qsizetype rank = order.ranked.indexOf(q.text(0));
        if (rank < 0)
            return std::nullopt; // a name the window does not show
        return Key{id, rank, {}};
    }
    if (k.number)
        return Key{id, q.integer(0), {}};
    return Key{id, 0, q.bytes(0)};
}

bool RegisterBrowser::matches(const Row& row, const Filter& filter)
{
    if (filter.isEmpty())
        return true;
    // A row passes on its action or its result alone; the text is then not looked at.
    if (filter.actions.contains(row.action) || filter.results.contains(row.result))
        return true;
    if (filter.folded.isEmpty() || filter.folded.contains(kSeparator))
        return false;
    // The separators keep a match within one text: file "a.mul" beside system "x" is not found by
    // "mulx". The time goes in unfolded, as its shown form has no letters.
    std::string hay = row.time.toStdString();
    for (const QString* t : {&row.file, &row.system, &row.transmitter, &row.version})
        hay += kSeparator, foldInto(hay, *t);
    hay += kSeparator;
    foldInto(hay, trimmedFront(row.message));
    hay += kSeparator;
    foldInto(hay, row.blocks);
    return hay.find(filter.folded.constData(), 0, static_cast<std::size_t>(filter.folded.size())) != std::string::npos;
}

qint64 RegisterBrowser::entries()
{
    open();
    // Reads a stored figure instead of counting the rows; 0 when the meta table has no such key.
    Query q(db_, "SELECT value FROM meta WHERE key = 'entries'");
    const int rc = q.step();
    if (rc < 0)
        fail();
    return rc == 1 ? q.integer(0) : 0;
}

// The number changes when another connection commits. It means something only against an earlier
// value from this same connection, not across a close and reopen.
qint64 RegisterBrowser::dataVersion()
{
    open();
    Query q(db_, "PRAGMA data_version");
    if (q.step() != 1)
        fail();
    return q.integer(0);
}

// Ids completed since the last call, or since opening, in ascending order. With seenUpTo_ 40 and
// 38 under way, if 38 completes, 41 arrives complete and 42 is running, the result is 38 and 41;
// 42 is then under way and seenUpTo_ is 42.
std::vector<qint64> RegisterBrowser::completed()
{
    open();
    std::vector<qint64> out;
    // One read transaction: the new rows and the rows under way of one moment.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
    // Runs on an exception too; a transaction left open would make the next BEGIN fail, as they do
    // not nest.
    const auto end = qScopeGuard([this] { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); });
    std::vector<qint64> still;
    {
        for (const qint64 id : underWay_) {
            Query one(db_, "SELECT line IS NOT NULL, result = 'running' FROM actions WHERE id = ?1");
            one.bind(1, id);
            const int rc = one.step();
            if (rc < 0)
                fail();
            // A row with neither a line nor the running state falls out of both lists and is not
            // asked about again.
            if (rc == 1 && one.integer(0))
                out.push_back(id);
            else if (rc == 1 && one.integer(1))
                still.push_back(id);
        }
    }
    Query q(db_, "SELECT id, line IS NOT NULL, result = 'running' FROM actions WHERE id > ?1 ORDER BY id");
    q.bind(1, seenUpTo_);
    int rc = 0;
    while ((rc = q.step()) == 1) {
        const qint64 id = q.integer(0);
        seenUpTo_ = std::max(seenUpTo_, id);
        if (q.integer(1))
            out.push_back(id);
        else if (q.integer(2))
            still.push_back(id);
    }
    if (rc < 0)
        fail();
    underWay_ = std::move(still);
    std::sort(out.begin(), out.end());
    return out;
}

QString RegisterBrowser::planOf(const Order& order, bool afterKey)
{
    open();
    const std::string sql = pageSql(order, "id", afterKey);
    // The statement is explained, not run, so its parameters may stay unbound. Column 3 of each
    // result row is the readable step.
    Query q(db_, "EXPLAIN QUERY PLAN " + sql);
    QStringList plan;
    int rc = 0;
    while ((rc = q.step()) == 1)
        plan << q.text(3);
    if (rc < 0)
        fail();
    return plan.join(QLatin1Char('\n'));
}

// `want` limits the rows read. A line that does not parse is left out, so fewer entries than that
// can come back while later rows remain.
std::vector<RegisterBrowser::Numbered> RegisterBrowser::entriesAfter(qint64 after, int want)
{
    open();
    Query q(db_, "SELECT id, line FROM actions WHERE line IS NOT NULL AND id > ?1 ORDER BY id LIMIT ?2");
    q.bind(1, after);
    q.bind(2, want);
    std::vector<Numbered> out;
    int rc = 0;
    while ((rc = q.step()) == 1) {
        const std::string line = q.bytes(1);
        auto entry = parseJournalLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        if (entry)
            out.push_back({q.integer(0), QByteArray(line.data(), static_cast<qsizetype>(line.size())), *entry});
    }
    if (rc < 0)
        fail();
    return out;
}

std::optional<RegisterBrowser::Numbered> RegisterBrowser::lastEntry(const QStringList& actions)
{
    open();
    std::string names;
    // Three actions give "?1, ?2, ?3", with the names bound below and not pasted into the SQL. An
    // empty list gives IN (), which SQLite accepts and which matches no row.
    for (qsizetype i = 0; i < actions.size(); ++i)
        names += i == 0 ? "?" + std::to_string(i + 1) : ", ?" + std::to_string(i + 1);
    Query q(db_,
            "SELECT id, line FROM actions WHERE line IS NOT NULL AND action IN (" + names +
                ") ORDER BY id DESC LIMIT 1");
    for (qsizetype i = 0; i < actions.size(); ++i)
        q.bind(static_cast<int>(i + 1), actions[i]);
    const int rc = q.step();
    if (rc < 0)
        fail();
    if (rc == 0)
        return std::nullopt;
    const std::string line = q.bytes(1);
    auto entry = parseJournalLine(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    // Just the newest row is tried: if its line does not parse, the answer is nothing, not an
    // older entry.
    if (!entry)
        return std::nullopt;
    return Numbered{q.integer(0), QByteArray(line.data(), static_cast<qsizetype>(line.size())), *entry};
}

} // namespace nx410
