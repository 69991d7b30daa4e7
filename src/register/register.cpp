/*
 * Keeps the register of transmitter actions in an SQLite file shared by several processes,
 * optionally mirrored to a team server. A run first reserves a row in state running, then ends in
 * complete() or abandon(); a row whose process died is closed as interrupted by sweepDeadRuns().
 * Local rows are written first or kept whatever the server answers, and those it has not heard of
 * carry unsent = 1 until sendUnsent() delivers them. Checks and the writes that depend on them
 * share one BEGIN IMMEDIATE transaction. SQLite errors become RegisterError through fail(). open()
 * must have succeeded before the connection is used.
 */
#include "register/register.h"
#include "register/register_browser.h"
#include "register/shared_register.h"

#include "base/files.h"
#include "systems/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace nx410 {

namespace {

// Why the database refused, in the user's words where the operating system gave the reason
// (a failed read or write of the file itself: "brak miejsca na dysku", ...).
QString reasonOf(sqlite3* db)
{
    // sqlite3_open_v2 leaves a null handle only when it could not allocate one, so null means out
    // of memory here.
    if (!db)
        return QStringLiteral("brak pamięci");
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY)
        return QStringLiteral("rejestr zajęty przez inny program");
    // The system's errno is used only with the four codes that concern the file itself; for other
    // codes it could be left from something unrelated, so SQLite's own message is given.
    const int error = sqlite3_system_errno(db);
    if (error != 0 &&
        (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN || code == SQLITE_READONLY))
        return files::systemReason(error);
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// A prepared statement, finalized when it goes.
class Statement {
public:
    // The callback is expected to throw, as Register::fail() does. A failed prepare leaves stmt_
    // null, so nothing has to be finalized although the destructor does not run for a half-built
    // object. Only the first word of the SQL is handed on, for example SELECT.
    Statement(sqlite3* db, const char* sql, std::function<void(const QString&)> fail) : fail_(std::move(fail))
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail_(QString::fromUtf8(sql).section(QLatin1Char(' '), 0, 0));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Parameter numbers start at 1, as in ?1, while the columns read by integer(), text() and
    // bytes() start at 0.
    Statement& bind(int i, qint64 v)
    {
        check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Statement& bind(int i, const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text at once; the local utf8 is gone before
        // step() runs.
        check(sqlite3_bind_text(stmt_, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Text kept byte for byte as it came (a journal line written by an older program may hold a
    // byte that is not UTF-8: the export gives it back unchanged).
    Statement& bindRawText(int i, const QByteArray& v)
    {
        check(sqlite3_bind_text(stmt_, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int i, const QByteArray& v)
    {
        check(sqlite3_bind_blob(stmt_, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindNull(int i)
    {
        check(sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // True while there is a row.
    bool step()
    {
        // Anything but a row or a normal end is reported, a busy timeout included, so false means
        // only that the statement finished.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail_(QStringLiteral("step"));
        return false;
    }
    void reset()
    {
        // The bindings are cleared as well, so a reused statement must have its parameters bound
        // again: one left out would go in as NULL, not with the previous row's value.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    qint64 integer(int c) const { return sqlite3_column_int64(stmt_, c); }
    QString text(int c) const
    {
        // The text is fetched before its length, because the fetch may convert the value and the
        // length must be that of the converted one. NULL comes back as an empty string, which
        // sendUnsent() uses to recognise absent columns.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return t ? QString::fromUtf8(t, sqlite3_column_bytes(stmt_, c)) : QString();
    }
    // The view points into SQLite's memory and ends with the next step(), reset() or destruction,
    // so callers copy what they keep. It also serves for the record blob, whose zero bytes survive
    // because the length is taken from SQLite.
    std::string_view bytes(int c) const
    {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return t ? std::string_view(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : std::string_view();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail_(QStringLiteral("bind"));
    }
    sqlite3_stmt* stmt_ = nullptr;
    std::function<void(const QString&)> fail_;
};

QString readSmallFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report size 0, so a bounded read is made instead of relying on the size. A
    // file that cannot be opened gives an empty string, as for a process that has ended.
    return QString::fromLatin1(f.read(4096)).trimmed();
}

// The process's start time in clock ticks since boot: field 22 of /proc/<pid>/stat, counted
// after the command's closing parenthesis (the command may hold blanks and parentheses).
QString processStart(qint64 pid)
{
    const QString stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid).toLatin1().constData());
    // The last parenthesis is searched for: in "12 (a) b) S 1 ..." the command is "a) b", and the
    // text from two characters past its end starts with "S".
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return {};
    const QStringList fields = stat.mid(close + 2).split(QLatin1Char(' '));
    // fields[0] is field 3 (the state): field 22 is fields[19].
    return fields.size() > 19 ? fields[19] : QString();
}

const QString& bootId()
{
    // Read once per process: the value cannot change without a reboot, which would end the process
    // too.
    static const QString id = readSmallFile("/proc/sys/kernel/random/boot_id");
    return id;
}

// The row's address columns: -1 for a part the system has none of.
void bindAddress(Statement& s, int first, const TransmitterAddress& a)
{
    // Fills four consecutive parameters in the order of kAddressMatch: from 1 for the queries,
    // from 13 to 16 in the journal import.
    s.bind(first, a.system).bind(first + 1, a.systemNumber).bind(first + 2, a.group).bind(first + 3, a.transmitter);
}

constexpr const char* kAddressMatch =
    "address_system = ?1 AND system_number = ?2 AND group_number = ?3 AND transmitter_number = ?4";

// Text that is not an ISO date, the empty string included, gives an invalid QDateTime and no
// error.
QDateTime timeOf(const QString& text) { return QDateTime::fromString(text, Qt::ISODate); }

} // namespace

QString Register::pathBeside(const QString& journalPath)
{
    return QFileInfo(journalPath).dir().filePath(QStringLiteral("register.sqlite"));
}

QString Register::processKey(qint64 pid)
{
    // A pid alone is not enough, since the system reuses pids. The start time tells two holders of
    // a pid apart within one boot, and the boot id does so across reboots. The key is empty when
    // the process no longer exists.
    const QString start = processStart(pid);
    if (start.isEmpty())
        return {};
    return QStringLiteral("%1:%2:%3").arg(bootId()).arg(pid).arg(start);
}

// Only stores the path; the file is opened, and created if need be, by the first open().
Register::Register(QString path) : path_(std::move(path)) {}

Register::~Register()
{
    if (db_)
        sqlite3_close_v2(db_);
}

// Never returns normally. The reason is read from the connection's last error, so this must be
// called before another SQLite call on the same connection replaces it.
void Register::fail(const QString& what) const
{
    Q_UNUSED(what);
    throw RegisterError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), reasonOf(db_)));
}

void Register::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is only released here, because fail() takes the reason from the connection.
        sqlite3_free(error);
        fail(QString::fromUtf8(sql));
    }
}

void Register::open()
{
    // Makes repeated calls cheap, so methods can call open() first without knowing whether another
    // did.
    if (db_)
        return;
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    // A link or anything but a regular file in the register's place is refused: the register
    // is the program's own file.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        throw RegisterError(QStringLiteral("%1: to nie jest zwykły plik").arg(QDir::toNativeSeparators(path_)));
    const QByteArray native = QFile::encodeName(path_);
    // NOFOLLOW has SQLite refuse links itself, covering a link placed after the test above.
    // FULLMUTEX serializes use of the connection between threads.
    const int rc = sqlite3_open_v2(
        native.constData(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The reason must be read from
        // it before it is closed, and db_ returns to null so that a later open() tries afresh.
        const QString reason = reasonOf(db_);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw RegisterError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path_), reason));
    }
    try {
        // Another process's transaction is waited for, a few seconds at most.
        sqlite3_busy_timeout(db_, 10000);
        // Reads the file: a file that is not a database (or cannot be read) fails here.
        Statement version(db_, "PRAGMA user_version", [this](const QString& w) { fail(w); });
        // The statement is reset before the journal mode changes, because SQLite does not switch
        // to WAL while another statement is still reading.
        version.step();
        const qint64 schema = version.integer(0);
        version.reset();
        // Tested before anything is written, so a file from a newer program is left as it was
        // found.
        if (schema > kSchemaVersion)
            throw RegisterError(QStringLiteral("%1: rejestr w nowszej wersji (%2) niż ten program (%3)")
                                    .arg(QDir::toNativeSeparators(path_))
                                    .arg(schema)
                                    .arg(kSchemaVersion));
        // WAL lets readers go on while another process writes, and the file remembers it. With
        // FULL each commit is synced to disk, so a reserved or given address survives a power cut.
        // The latter two settings belong to the connection and must be set at each open.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
        if (schema < kSchemaVersion) {
            // IMMEDIATE takes the write lock at the start, so of two processes opening an old file
            // one upgrades while the other waits and then finds the new version.
            exec("BEGIN IMMEDIATE");
            // Read again inside the transaction: another process may have set the file up meanwhile.
            version.step();
            upgrade(version.integer(0));
            version.reset();
            exec("COMMIT");
        }
        // Runs left by processes that died are closed at every open, so their rows do not stay
        // under way until somebody happens to reserve an address.
        exec("BEGIN IMMEDIATE");
        sweepDeadRuns();
        exec("COMMIT");
    } catch (...) {
        // Closing the connection also rolls back a transaction still open, so a failed upgrade
        // leaves neither half a schema nor a new version number. With db_ null the next open()
        // starts from the beginning.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

// The schema, step by step from the version the file holds (0: a new file), inside the caller's
// transaction. Each step only adds, so a file of any earlier version is brought up in place.
void Register::upgrade(qint64 from)
{
    // The tests follow one another without else: a new file (0) passes through all the steps, a
    // file of version 2 only through the last one.
    if (from < 1) {
        exec("CREATE TABLE IF NOT EXISTS actions ("
             " id INTEGER PRIMARY KEY,"
             " time TEXT NOT NULL," // as the journal writes it, with its offset
             " msecs INTEGER NOT NULL," // the same in UTC, for sorting
             " action TEXT NOT NULL,"
             " file TEXT NOT NULL DEFAULT '',"
             " system TEXT NOT NULL DEFAULT '',"
             " transmitter TEXT NOT NULL DEFAULT '',"
             " version TEXT NOT NULL DEFAULT '',"
             " result TEXT NOT NULL," // ok, cancelled, failed; running; interrupted
             " message TEXT NOT NULL DEFAULT '',"
             " blocks TEXT NOT NULL DEFAULT '',"
             " record BLOB,"
             " line TEXT," // the journal line, byte for byte; NULL while running
             " address_system TEXT," // NULL for the frequency actions
             " system_number INTEGER NOT NULL DEFAULT -1,"
             " group_number INTEGER NOT NULL DEFAULT -1,"
             " transmitter_number INTEGER NOT NULL DEFAULT -1,"
             " given INTEGER NOT NULL DEFAULT 0," // 1: the address counts as given
             " last_block INTEGER NOT NULL DEFAULT 0," // 1: the last block's step began
             " started TEXT NOT NULL DEFAULT ''," // when the run began
             " owner TEXT NOT NULL DEFAULT ''," // boot id:pid:start of the run's process
             " pid INTEGER NOT NULL DEFAULT 0)");
        // The four address columns and given are matched exactly and id comes last, so
        // lastGivenHere() finds the newest giving at the end of its index range without sorting.
        exec("CREATE INDEX IF NOT EXISTS actions_address ON actions"
             " (address_system, system_number, group_number, transmitter_number, given, id)");
        // A partial index: it holds only the runs under way, so the sweep made at each open and
        // each addressed reservation does not read the whole history.
        exec("CREATE INDEX IF NOT EXISTS actions_running ON actions (result) WHERE result = 'running'");
        exec("CREATE INDEX IF NOT EXISTS actions_time ON actions (msecs)");
        exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    }
    if (from < 2) {
        // The journal window's orders: one index per column over the journal's entries (the rows
        // with a line), each ending in the row's id, so that a page in any order is read from its
        // index, never sorted (see register_browser.h).
        for (const char* sql : registerBrowserIndexes())
            exec(sql);
        // The number of entries, kept as rows gain or lose their line, so that the window
        // counts 10^6 entries without counting them.
        exec("INSERT OR REPLACE INTO meta (key, value)"
             " VALUES ('entries', (SELECT count(*) FROM actions WHERE line IS NOT NULL))");
        // The triggers follow the count in the same transaction, so no entry can slip in between.
        // A reservation has no line and is not counted yet.
        exec("CREATE TRIGGER IF NOT EXISTS actions_entries_insert AFTER INSERT ON actions"
             " WHEN NEW.line IS NOT NULL BEGIN"
             " UPDATE meta SET value = value + 1 WHERE key = 'entries'; END");
        // Counts only a change between NULL and not NULL: complete() on a running row adds 1,
        // while rewriting the line of a row that already has one changes nothing.
        exec("CREATE TRIGGER IF NOT EXISTS actions_entries_update AFTER UPDATE OF line ON actions"
             " WHEN (OLD.line IS NULL) <> (NEW.line IS NULL) BEGIN"
             " UPDATE meta SET value = value + CASE WHEN NEW.line IS NULL THEN -1 ELSE 1 END"
             " WHERE key = 'entries'; END");
        exec("CREATE TRIGGER IF NOT EXISTS actions_entries_delete AFTER DELETE ON actions"
             " WHEN OLD.line IS NOT NULL BEGIN"
             " UPDATE meta SET value = value - 1 WHERE key = 'entries'; END");
    }
    if (from < 3) {
        // The team's register: each row's row on the server, whether the server has yet to hear
        // of it (programmed without the server, or an outcome it missed), and the colleague's
        // giving of the same address found when it was sent (a conflict), shown once.
        exec("ALTER TABLE actions ADD COLUMN team_row INTEGER");
        // Rows already in the file get 0, so the history from before the team's register is not
        // queued for the server by the upgrade.
        exec("ALTER TABLE actions ADD COLUMN unsent INTEGER NOT NULL DEFAULT 0");
        exec("ALTER TABLE actions ADD COLUMN installer TEXT NOT NULL DEFAULT ''");
        exec("ALTER TABLE actions ADD COLUMN conflict_installer TEXT");
        exec("ALTER TABLE actions ADD COLUMN conflict_time TEXT");
        exec("ALTER TABLE actions ADD COLUMN conflict_seen INTEGER NOT NULL DEFAULT 0"); // shown in the window
        exec("ALTER TABLE actions ADD COLUMN conflict_told INTEGER NOT NULL DEFAULT 0"); // told by `register sync`
        exec("CREATE INDEX IF NOT EXISTS actions_unsent ON actions (unsent) WHERE unsent = 1");
        exec("CREATE INDEX IF NOT EXISTS actions_conflict ON actions (conflict_seen) WHERE conflict_installer IS NOT "
             "NULL");
    }
    exec((std::string("PRAGMA user_version = ") + std::to_string(kSchemaVersion)).c_str());
}

// Runs inside the caller's write transaction: both open() and reserveHere() begin one first.
// Between the test and the update no other process can then finish or add a run.
void Register::sweepDeadRuns()
{
    Statement running(db_, "SELECT id, owner FROM actions WHERE result = 'running'",
                      [this](const QString& w) { fail(w); });
    // The ids are collected first and updated afterwards, so the query does not walk over rows
    // whose result is being changed under it.
    QList<qint64> dead;
    while (running.step()) {
        const QString owner = running.text(1);
        // The owner is "boot id:pid:start", and the boot id holds dashes but no colons, so section
        // 1 is the pid. An empty owner gives 0 and counts as dead.
        const qint64 pid = owner.section(QLatin1Char(':'), 1, 1).toLongLong();
        // The key is computed anew for the pid. It differs when the process has ended (empty),
        // when the pid now belongs to another process (other start), or after a reboot (other boot
        // id).
        if (pid <= 0 || processKey(pid) != owner)
            dead << running.integer(0);
    }
    // A run whose last block's step began may have left the address in the transmitter.
    // The server's row of such a run stays under way until this one reaches it.
    Statement mark(db_,
                   "UPDATE actions SET result = 'interrupted', given = last_block,"
                   " unsent = CASE WHEN team_row IS NULL THEN unsent ELSE 1 END WHERE id = ?1",
                   [this](const QString& w) { fail(w); });
    for (const qint64 id : dead) {
        mark.bind(1, id);
        mark.step();
        mark.reset();
    }
}

Register::Import Register::importJournalOnce(const QString& journalPath)
{
    open();
    Import report;
    const auto failer = [this](const QString& w) { fail(w); };
    // The write lock is held from before the test of the mark until the mark is set, so two
    // programs starting together cannot both import the journal.
    exec("BEGIN IMMEDIATE");
    try {
        Statement seen(db_, "SELECT value FROM meta WHERE key = 'journal_imported'", failer);
        // Already imported: the report goes back with done unset, which tells this case from an
        // import that found an empty journal.
        if (seen.step()) {
            exec("COMMIT");
            return report;
        }
        // Read as the journal reads itself: not through a link, never waiting on a FIFO. Anything
        // in the journal's place that cannot be read stops the import unmarked, so it is tried
        // again at the next start instead of being passed over for good.
        int fd = -1;
        // Turned into RegisterError so that callers have one type of failure to handle; the
        // handler below rolls the transaction back.
        try {
            fd = openJournalForReading(journalPath);
        } catch (const FileError& e) {
            throw RegisterError(e.text());
        }
        // A negative descriptor means there is no journal. The loop is then skipped, but the
        // import is still recorded as done.
        const bool exists = fd >= 0;
        QFile file;
        if (exists && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw RegisterError(
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(journalPath), files::fileDeviceReason(file)));
        }
        Statement insert(
            db_,
            "INSERT INTO actions (time, msecs, action, file, system, transmitter, version, result, message,"
            " blocks, record, line, address_system, system_number, group_number, transmitter_number, given)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)",
            failer);
        const QString header = csvLine(journalColumns());
        // Counts every line of the file, the header and blank ones too, so the numbers in
        // damagedLines match what a text editor shows.
        qint64 number = 0;
        while (exists && !file.atEnd()) {
            QByteArray bytes = file.readLine();
            ++number;
            // First the LF, then a CR, so that lines ending in CRLF, LF or nothing at all yield
            // the same bytes. exportCsv() adds the line end back itself.
            if (bytes.endsWith('\n'))
                bytes.chop(1);
            if (bytes.endsWith('\r'))
                bytes.chop(1);
            if (bytes.isEmpty())
                continue;
            const QString line = QString::fromUtf8(bytes);
            // The header is recognised only on the first line; the same text further down goes to
            // the parser like other lines.
            if (number == 1 && line == header)
                continue;
            const auto entry = parseJournalLine(line);
            if (!entry) {
                // A line that cannot be parsed does not stop the import: it is left out of the
                // register and its number reported.
                report.damagedLines << number;
                continue;
            }
            insert.bind(1, formatJournalTime(entry->time))
                .bind(2, entry->time.toMSecsSinceEpoch())
                .bind(3, entry->action)
                .bind(4, entry->file)
                .bind(5, entry->system)
                .bind(6, entry->transmitter)
                .bind(7, entry->version)
                .bind(8, journalResultName(entry->result))
                .bind(9, entry->message)
                .bind(10, entry->blocks)
                .bindBlob(11, entry->record)
                .bindRawText(12, bytes);
            // An action that belongs to no system, or a record that yields no address, is stored
            // with a NULL address_system and three times -1, so no address query can match it.
            const SystemSpec* system = systemForExtension(entry->action);
            const auto address = system ? addressOf(*system, entry->record) : std::nullopt;
            if (address) {
                bindAddress(insert, 13, *address);
            } else {
                insert.bindNull(13).bind(14, -1).bind(15, -1).bind(16, -1);
            }
            // Only a successful action with an address counts as having given it; a cancelled or
            // failed line from the journal never does.
            insert.bind(17, address && entry->result == JournalResult::Ok ? 1 : 0);
            insert.step();
            insert.reset();
            ++report.entries;
        }
        // The mark is committed with the rows: either the whole journal is in and marked, or
        // nothing is and the next start tries again.
        Statement remember(db_, "INSERT INTO meta (key, value) VALUES ('journal_imported', ?1)", failer);
        remember.bind(1, journalPath);
        remember.step();
        exec("COMMIT");
    } catch (...) {
        // Called directly, not through exec(), because a rollback that fails must not throw and
        // replace the error being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    report.done = true;
    return report;
}

// The register takes ownership. With a server attached, reservations and lastGiven() go to it;
// without one, this file alone decides.
void Register::attachShared(std::unique_ptr<SharedRegister> shared) { shared_ = std::move(shared); }

std::optional<qint64> Register::sharedRow(qint64 row)
{
    if (!shared_)
        return std::nullopt;
    // A row still marked unsent is left out on purpose: its outcome goes with the whole row in
    // sendUnsent(), not by a separate call to the server.
    Statement s(db_, "SELECT team_row FROM actions WHERE id = ?1 AND team_row IS NOT NULL AND unsent = 0",
                [this](const QString& w) { fail(w); });
    s.bind(1, row);
    if (!s.step())
        return std::nullopt;
    return s.integer(0);
}

// Ties a local row to the server's. A null teamRow with unsent set means the server knows nothing
// of the row and must get all of it.
void Register::setTeamRow(qint64 row, std::optional<qint64> teamRow, bool unsent)
{
    Statement s(db_, "UPDATE actions SET team_row = ?2, unsent = ?3 WHERE id = ?1",
                [this](const QString& w) { fail(w); });
    s.bind(1, row).bind(3, unsent ? 1 : 0);
    if (teamRow)
        s.bind(2, *teamRow);
    else
        s.bindNull(2);
    s.step();
}

void Register::markUnsent(qint64 row)
{
    Statement s(db_, "UPDATE actions SET unsent = 1 WHERE id = ?1", [this](const QString& w) { fail(w); });
    s.bind(1, row);
    s.step();
}

QString Register::registerId()
{
    const auto failer = [this](const QString& w) { fail(w); };
    Statement read(db_, "SELECT value FROM meta WHERE key = 'register_id'", failer);
    if (read.step())
        return read.text(0);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Two processes may both find no id. The first insert wins, the other is ignored, and reading
    // again makes both return the id that was stored.
    Statement write(db_, "INSERT OR IGNORE INTO meta (key, value) VALUES ('register_id', ?1)", failer);
    write.bind(1, id);
    write.step();
    read.reset();
    read.step();
    return read.text(0);
}

std::optional<GivenBefore> Register::lastGiven(const TransmitterAddress& address)
{
    // With a server the row number in the answer is the server's, otherwise this file's; reserve()
    // expects acceptedGiven from the same numbering.
    if (shared_)
        return shared_->lastGiven(address);
    return lastGivenHere(address);
}

std::optional<GivenBefore> Register::lastGivenHere(const TransmitterAddress& address)
{
    open();
    Statement s(db_,
                (std::string("SELECT id, time, file, result FROM actions WHERE ") + kAddressMatch +
                 " AND given = 1 ORDER BY id DESC LIMIT 1")
                    .c_str(),
                [this](const QString& w) { fail(w); });
    bindAddress(s, 1, address);
    if (!s.step())
        return std::nullopt;
    // The last value is true when the row counts as given without having ended ok, for example a
    // run interrupted after its last block began.
    return GivenBefore{s.integer(0), timeOf(s.text(1)), s.text(2), s.text(3) != QLatin1String("ok")};
}

Register::Reservation Register::reserve(const TransmitterAddress* address, const JournalEntry& start, bool again,
                                        std::optional<qint64> acceptedGiven)
{
    open();
    if (!shared_)
        return reserveHere(address, start, again, acceptedGiven);
    // What the server has yet to hear goes first, while it can be reached.
    bool reached = true;
    try {
        shared_->connect();
    } catch (const RegisterError& e) {
        // A reservation with an address needs the server's decision, so it stops here with its own
        // exception type. One without an address holds nothing and goes on locally.
        if (address)
            throw TeamRegisterUnreachable(e.text());
        reached = false;
    }
    if (reached)
        sendUnsent();
    if (!address) {
        // Nothing to hold: the row goes to the server when it can, and is kept here whatever.
        Reservation local = reserveHere(nullptr, start, again, std::nullopt);
        std::optional<qint64> team;
        if (reached) {
            try {
                team = shared_->reserve(nullptr, start, again, std::nullopt).row;
            } catch (const RegisterError&) {
                // Kept here, to be sent.
            }
        }
        // Either the row is linked to the server's, or it stays unlinked and marked unsent; never
        // both.
        setTeamRow(local.row, team, !team);
        return local;
    }
    // The server decides (its given rows are the team's; `acceptedGiven` is one of them). This
    // register then keeps its copy, refused only by a run of this laptop's own under way.
    Reservation team;
    try {
        team = shared_->reserve(address, start, again, acceptedGiven);
    } catch (const RegisterError& e) {
        throw TeamRegisterUnreachable(e.text());
    }
    // Busy or already given according to the server: nothing has been written here, so the answer
    // is returned as it is.
    if (team.kind != Reservation::Kind::Reserved)
        return team;
    Reservation local;
    try {
        // `again` is true because the server has already judged earlier givings; a local one must
        // not refuse what it allowed.
        local = reserveHere(address, start, true, std::nullopt);
    } catch (const RegisterError&) {
        // The server's row is already under way. Without this it would go on holding the address
        // for a run that never starts.
        shared_->abandon(team.row);
        throw;
    }
    if (local.kind != Reservation::Kind::Reserved) {
        shared_->abandon(team.row);
        return local;
    }
    setTeamRow(local.row, team.row, false);
    return local;
}

Register::Reservation Register::reserveWithoutTeam(const TransmitterAddress* address, const JournalEntry& start)
{
    open();
    // Earlier givings are not checked here, but a run under way on this machine still refuses. The
    // unsent mark then has sendUnsent() deliver the row once the run is over, and a clash found
    // then is recorded as a conflict.
    Reservation r = reserveHere(address, start, true, std::nullopt);
    if (shared_ && r.kind == Reservation::Kind::Reserved)
        setTeamRow(r.row, std::nullopt, true);
    return r;
}

Register::Reservation Register::reserveHere(const TransmitterAddress* address, const JournalEntry& start, bool again,
                                            std::optional<qint64> acceptedGiven)
{
    const auto failer = [this](const QString& w) { fail(w); };
    Reservation r;
    // The checks and the insert form one write transaction, so two processes cannot both find the
    // address free and both reserve it.
    exec("BEGIN IMMEDIATE");
    try {
        if (address) {
            // Without the sweep, a run whose process has crashed would keep its address busy. It
            // may also turn such a run into a giving, so it comes before the test for earlier
            // givings.
            sweepDeadRuns();
            Statement running(db_,
                              (std::string("SELECT id, file, started, pid FROM actions WHERE ") + kAddressMatch +
                               " AND result = 'running' ORDER BY id LIMIT 1")
                                  .c_str(),
                              failer);
            bindAddress(running, 1, *address);
            // This test applies even with `again`: an accepted repeat does not allow two runs at
            // one address at the same time.
            if (running.step()) {
                r.kind = Reservation::Kind::Busy;
                r.other = RunUnderWay{running.integer(0), running.text(1), timeOf(running.text(2)), running.integer(3)};
                // The rollback also undoes the sweep just made; it is simply repeated by the next
                // call that needs it.
                exec("ROLLBACK");
                return r;
            }
            if (!again) {
                r.given = lastGivenHere(*address);
                // The user's consent covers the giving they saw, not later ones: with 40 accepted,
                // a last giving in row 40 passes, but row 42, added since, refuses again. With
                // nothing accepted, any giving refuses.
                if (r.given && (!acceptedGiven || r.given->row > *acceptedGiven)) {
                    r.kind = Reservation::Kind::Given;
                    exec("ROLLBACK");
                    return r;
                }
                r.given.reset();
            }
        }
        const QDateTime now = QDateTime::currentDateTime();
        // The line stays NULL, so the row is in neither the export nor the count until complete()
        // writes it. The start is stored in both time and started; complete() later replaces only
        // time.
        Statement insert(db_,
                         "INSERT INTO actions (time, msecs, action, file, system, transmitter, result, record, started,"
                         " owner, pid, address_system, system_number, group_number, transmitter_number)"
                         " VALUES (?5, ?6, ?7, ?8, ?9, ?10, 'running', ?11, ?5, ?12, ?13, ?1, ?2, ?3, ?4)",
                         failer);
        if (address)
            bindAddress(insert, 1, *address);
        else
            insert.bindNull(1).bind(2, -1).bind(3, -1).bind(4, -1);
        const qint64 pid = ::getpid();
        // The local time is given a fixed offset, so the text stays unambiguous if the time zone
        // or daylight saving changes later; msecs holds the same moment for sorting.
        insert.bind(5, formatJournalTime(now.toOffsetFromUtc(now.offsetFromUtc())))
            .bind(6, now.toMSecsSinceEpoch())
            .bind(7, start.action)
            .bind(8, start.file)
            .bind(9, start.system)
            .bind(10, start.transmitter)
            .bindBlob(11, start.record)
            .bind(12, processKey(pid))
            .bind(13, pid);
        insert.step();
        // Read before anything else on this connection can insert a row.
        r.row = sqlite3_last_insert_rowid(db_);
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return r;
}

void Register::lastBlockBegun(qint64 row)
{
    open();
    // Outside a transaction, so it is committed at once and outlives a crash. From then on an
    // interrupted run counts as having given the address, since the sweep and abandon() copy
    // last_block into given.
    Statement s(db_, "UPDATE actions SET last_block = 1 WHERE id = ?1", [this](const QString& w) { fail(w); });
    s.bind(1, row);
    s.step();
    if (const auto team = sharedRow(row)) {
        try {
            shared_->lastBlockBegun(*team);
        } catch (const RegisterError&) {
            // Kept here, and sent with the outcome.
        }
    }
}

// The outcome is committed here before the server is told, so a lost connection cannot lose it.
// `given` has no effect on a row without an address.
void Register::complete(qint64 row, const JournalEntry& entry, bool given)
{
    open();
    Statement s(db_,
                "UPDATE actions SET time = ?2, msecs = ?3, file = ?4, system = ?5, transmitter = ?6, version = ?7,"
                " result = ?8, message = ?9, blocks = ?10, record = ?11, line = ?12,"
                " given = CASE WHEN address_system IS NULL THEN 0 ELSE ?13 END WHERE id = ?1",
                [this](const QString& w) { fail(w); });
    s.bind(1, row)
        .bind(2, formatJournalTime(entry.time))
        .bind(3, entry.time.toMSecsSinceEpoch())
        .bind(4, entry.file)
        .bind(5, entry.system)
        .bind(6, entry.transmitter)
        .bind(7, entry.version)
        .bind(8, journalResultName(entry.result))
        .bind(9, entry.message)
        .bind(10, entry.blocks)
        .bindBlob(11, entry.record)
        .bind(12, journalLine(entry))
        .bind(13, given ? 1 : 0);
    s.step();
    // Catches a row number that does not exist, where the UPDATE would silently do nothing. The
    // entries trigger's own change is not included in this count.
    if (sqlite3_changes(db_) != 1)
        throw RegisterError(QStringLiteral("%1: brak wpisu %2").arg(QDir::toNativeSeparators(path_)).arg(row));
    if (const auto team = sharedRow(row)) {
        try {
            shared_->complete(*team, entry, given);
        } catch (const RegisterError&) {
            // The row keeps its server number but is queued again, so the outcome goes with the
            // next sending.
            markUnsent(row);
        }
    }
    // Also delivers this row itself when it was reserved without the server, and whatever earlier
    // rows are still waiting.
    if (shared_)
        sendUnsent();
}

void Register::abandon(qint64 row)
{
    open();
    // Only a running row is changed, so a late call cannot overwrite an outcome already recorded.
    // The line stays NULL, and an abandoned run never becomes a journal entry.
    Statement s(db_,
                "UPDATE actions SET result = 'interrupted', given = last_block WHERE id = ?1 AND result = 'running'",
                [this](const QString& w) { fail(w); });
    s.bind(1, row);
    s.step();
    if (const auto team = sharedRow(row)) {
        try {
            shared_->abandon(*team);
        } catch (const RegisterError&) {
            markUnsent(row);
        }
    }
    if (shared_)
        sendUnsent();
}

Register::Sending Register::sendUnsent()
{
    open();
    Sending report;
    if (!shared_) {
        report.unsent = unsentCount();
        return report;
    }
    const auto failer = [this](const QString& w) { fail(w); };
    const QString origin = registerId();
    // Fetches one row at a time, the next after the last id tried. Running rows are left out, as
    // their outcome is not known yet.
    Statement next(db_,
                   "SELECT id, team_row, address_system, time, msecs, action, file, system, transmitter, version,"
                   " result, message, blocks, record, line, given, last_block, started, system_number, group_number,"
                   " transmitter_number FROM actions"
                   " WHERE unsent = 1 AND result <> 'running' AND id > ?1 ORDER BY id LIMIT 1",
                   failer);
    Statement done(db_,
                   "UPDATE actions SET unsent = 0, team_row = ?2, installer = ?3, conflict_installer = ?4,"
                   " conflict_time = ?5 WHERE id = ?1",
                   failer);
    qint64 after = 0;
    while (true) {
        next.bind(1, after);
        if (!next.step())
            break;
        UnsentRow row;
        row.row = next.integer(0);
        // Moves on whatever the server answers, so each row is tried at most once per call and the
        // loop ends.
        after = row.row;
        // Register id and row number, such as "<id>:17". A row sent again after a lost reply
        // carries the same origin as the first time.
        row.origin = QStringLiteral("%1:%2").arg(origin).arg(row.row);
        // Read as text because integer() would turn NULL into 0, which could not be told from a
        // row number.
        const QString teamRow = next.text(1);
        if (!teamRow.isEmpty())
            row.teamRow = teamRow.toLongLong();
        row.time = next.text(3);
        row.msecs = next.integer(4);
        row.action = next.text(5);
        row.file = next.text(6);
        row.system = next.text(7);
        row.transmitter = next.text(8);
        row.version = next.text(9);
        row.result = next.text(10);
        row.message = next.text(11);
        row.blocks = next.text(12);
        const std::string_view record = next.bytes(13);
        row.record = QByteArray(record.data(), static_cast<qsizetype>(record.size()));
        if (!next.text(14).isEmpty())
            row.line = next.text(14);
        row.given = next.integer(15) != 0;
        row.lastBlock = next.integer(16) != 0;
        row.started = next.text(17);
        if (!next.text(2).isEmpty()) {
            TransmitterAddress address;
            address.system = next.text(2);
            address.systemNumber = static_cast<int>(next.integer(18));
            address.group = static_cast<int>(next.integer(19));
            address.transmitter = static_cast<int>(next.integer(20));
            row.address = address;
        }
        // Ends the read and copies are already made, so no read transaction stays open while the
        // server is waited for.
        next.reset();
        SentRow sent;
        try {
            sent = shared_->send(row);
        } catch (const RegisterError& e) {
            // The first failure ends the sending: this row and the later ones keep unsent = 1 for
            // the next call, and the caller gets the reason in the report and no exception.
            report.failure = e.text();
            break;
        }
        // Each row is confirmed in a commit of its own, so a failure later in the loop does not
        // cause rows already accepted to be sent again.
        done.bind(1, row.row).bind(2, sent.teamRow).bind(3, shared_->installer());
        if (sent.otherInstaller) {
            // The colleague's giving is stored with the row as well as reported, so conflicts()
            // can still show it after a restart.
            done.bind(4, *sent.otherInstaller).bind(5, formatJournalTime(sent.otherTime));
            RegisterConflict c;
            c.row = row.row;
            c.action = row.action;
            c.record = row.record;
            c.file = row.file;
            c.installer = shared_->installer();
            c.time = timeOf(row.time);
            c.otherInstaller = *sent.otherInstaller;
            c.otherTime = sent.otherTime;
            report.conflicts << c;
        } else {
            done.bindNull(4).bindNull(5);
        }
        done.step();
        done.reset();
        ++report.sent;
    }
    report.unsent = unsentCount();
    return report;
}

qint64 Register::unsentCount()
{
    open();
    // Uses the same condition as sendUnsent(), so a run under way is not shown as waiting.
    Statement s(db_, "SELECT count(*) FROM actions WHERE unsent = 1 AND result <> 'running'",
                [this](const QString& w) { fail(w); });
    s.step();
    return s.integer(0);
}

QList<RegisterConflict> Register::conflicts(Conflicts which)
{
    open();
    std::string sql = "SELECT id, action, record, file, installer, time, conflict_installer, conflict_time"
                      " FROM actions WHERE conflict_installer IS NOT NULL";
    // The window and the command line keep separate flags, so a conflict told in one is still new
    // in the other. Any other value lists all conflicts.
    if (which == Conflicts::NotShown)
        sql += " AND conflict_seen = 0";
    else if (which == Conflicts::NotTold)
        sql += " AND conflict_told = 0";
    Statement s(db_, (sql + " ORDER BY id").c_str(), [this](const QString& w) { fail(w); });
    QList<RegisterConflict> all;
    while (s.step()) {
        const std::string_view record = s.bytes(2);
        all << RegisterConflict{
            s.integer(0), s.text(1),        QByteArray(record.data(), static_cast<qsizetype>(record.size())),
            s.text(3),    s.text(4),        timeOf(s.text(5)),
            s.text(6),    timeOf(s.text(7))};
    }
    return all;
}

void Register::markConflicts(Conflicts which)
{
    open();
    // Conflicts are only flagged, never removed: they still appear when all of them are asked for.
    // Any other value marks nothing.
    if (which == Conflicts::NotShown)
        exec("UPDATE actions SET conflict_seen = 1 WHERE conflict_installer IS NOT NULL AND conflict_seen = 0");
    else if (which == Conflicts::NotTold)
        exec("UPDATE actions SET conflict_told = 1 WHERE conflict_installer IS NOT NULL AND conflict_told = 0");
}

bool Register::exportCsv(const std::function<bool(const char* data, qint64 size)>& sink)
{
    open();
    // One read transaction: the lines are those of one moment, however long the sink takes.
    exec("BEGIN");
    // Declared before the statement, so the statement is finalized first and the transaction ends
    // after it, also on an early return or exception. As the transaction belongs to this
    // connection, the sink must not call methods here that begin another.
    const auto end = qScopeGuard([this] { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); });
    const QByteArray header = (csvLine(journalColumns()) + QStringLiteral("\r\n")).toUtf8();
    std::string piece(header.constData(), static_cast<std::size_t>(header.size()));
    Statement s(db_, "SELECT line FROM actions WHERE line IS NOT NULL ORDER BY id",
                [this](const QString& w) { fail(w); });
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    while (s.step()) {
        // The stored bytes go out without decoding, so text that is not UTF-8 survives; the CRLF
        // replaces the line end removed at import.
        piece.append(s.bytes(0));
        piece.append("\r\n");
        // A piece is passed on once it reaches 65536 bytes, so it can exceed that by part of a
        // line, but memory stays bounded however long the register is.
        if (piece.size() >= kPiece) {
            if (!sink(piece.data(), static_cast<qint64>(piece.size())))
                return false;
            piece.clear();
        }
    }
    // Sends the rest. An empty register still yields the header, because the piece starts with it.
    return piece.empty() || sink(piece.data(), static_cast<qint64>(piece.size()));
}

qint64 Register::count()
{
    open();
    // Counts the rows that exportCsv() would write, leaving out runs under way and interrupted
    // ones without a line.
    Statement s(db_, "SELECT count(*) FROM actions WHERE line IS NOT NULL", [this](const QString& w) { fail(w); });
    s.step();
    return s.integer(0);
}

qint64 Register::dataVersion()
{
    open();
    // SQLite changes this number when another connection commits to the file, not for this
    // connection's own writes. Only values read through the same connection can be compared.
    Statement s(db_, "PRAGMA data_version", [this](const QString& w) { fail(w); });
    s.step();
    return s.integer(0);
}

} // namespace nx410
