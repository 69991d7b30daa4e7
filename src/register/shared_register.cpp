/*
 * Keeps the team's shared register in a PostgreSQL server through libpq: who gave which
 * transmitter address, and the journal entry of each run. A run goes through reserve(), which
 * writes a 'running' row, then lastBlockBegun(), then complete() or abandon(); send() brings in
 * rows recorded on a laptop while the server was missed. The column `holds` carries the rule of
 * one holder per address: a unique index enforces it, and reserve(), send() and handBackHold()
 * move the hold between rows. Statements go through run(), which turns a refusal into a
 * RegisterError and leaves the SQLSTATE in lastState_, where the retry loops look for a lost race.
 */
#include "register/shared_register.h"

#include "systems/system.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

namespace nx410 {

namespace {

// The server's error codes this program tells apart.
constexpr const char* kUniqueViolation = "23505";

// Reads one option out of a connection string with libpq's own parser, so URIs and keyword=value
// strings both work. A string that does not parse, an unknown keyword and an option not given all
// come back empty.
QString optionOf(const QString& url, const char* keyword)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.toUtf8().constData(), &error);
    // On a parse error libpq allocates the message, and it must be released with PQfreemem; the
    // text is dropped because callers treat the option as not given.
    if (!options) {
        PQfreemem(error);
        return {};
    }
    QString value;
    // The option array has no length; it ends at the entry whose keyword is null.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            value = QString::fromUtf8(o->val);
    }
    PQconninfoFree(options);
    return value;
}

// An empty QString becomes an empty text parameter, not NULL, since constData() never returns a
// null pointer. Only std::nullopt in the parameter list stands for NULL.
QByteArray utf8(const QString& s) { return s.toUtf8(); }
QByteArray number(qint64 n) { return QByteArray::number(n); }

// The row's address as the four parameters from `first` on: -1 for a part the system has none of.
void addAddress(std::vector<std::optional<QByteArray>>& params, const TransmitterAddress& a)
{
    params.emplace_back(utf8(a.system));
    params.emplace_back(number(a.systemNumber));
    params.emplace_back(number(a.group));
    params.emplace_back(number(a.transmitter));
}

// The placeholders are fixed at $1 to $4, so addAddress() must fill an empty parameter list before
// anything else is appended.
constexpr const char* kAddressMatch =
    "address_system = $1 AND system_number = $2 AND group_number = $3 AND transmitter_number = $4";

// Text that is not an ISO date gives an invalid QDateTime, not an error.
QDateTime timeOf(const QString& text) { return QDateTime::fromString(text, Qt::ISODate); }

QString hostName()
{
    // The zeroed buffer and the size less one keep the name terminated even when gethostname()
    // cuts it short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return QString::fromLocal8Bit(host);
}

QString nowText()
{
    // The local time is pinned to its present UTC offset, so the stored text keeps that offset and
    // does not depend on the time zone rules of whoever reads it.
    const QDateTime now = QDateTime::currentDateTime();
    return formatJournalTime(now.toOffsetFromUtc(now.offsetFromUtc()));
}

} // namespace

// Values come in layers: the settings file first, then the environment for the URL, then a default
// for the installer. A missing file is no error and leaves the URL empty unless the environment
// gives one.
SharedRegisterSettings sharedRegisterSettings(const QString& path)
{
    SharedRegisterSettings s;
    // Only a regular file is read: a FIFO in the settings file's place is never waited on.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const QSettings ini(path, QSettings::IniFormat);
        s.url = ini.value(QStringLiteral("register/url")).toString().trimmed();
        s.installer = ini.value(QStringLiteral("register/installer")).toString().trimmed();
    }
    // Being set is enough to win over the file: a variable set to an empty value clears the URL
    // the file gave.
    if (qEnvironmentVariableIsSet("NX410_REGISTER_URL"))
        s.url = qEnvironmentVariable("NX410_REGISTER_URL").trimmed();
    if (s.installer.isEmpty())
        s.installer = defaultInstallerName();
    return s;
}

QString defaultInstallerName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        // Without USER in the environment the name comes from the password database; when that has
        // no entry either, the result starts with the @ sign.
        if (const passwd* pw = ::getpwuid(::getuid()))
            user = QString::fromLocal8Bit(pw->pw_name);
    }
    return QStringLiteral("%1@%2").arg(user, hostName());
}

// The short name used in error messages. Host srv, port 6000 and database reg give "srv:6000/reg";
// with port 5432 it is "srv/reg". A URL that does not parse yields "localhost/?", because every
// option reads as empty.
QString serverNameOf(const QString& url)
{
    QString host = optionOf(url, "host");
    if (host.isEmpty())
        host = optionOf(url, "hostaddr");
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString port = optionOf(url, "port");
    if (!port.isEmpty() && port != QLatin1String("5432"))
        host += QLatin1Char(':') + port;
    QString db = optionOf(url, "dbname");
    // Without a database name PostgreSQL uses the user's name, so the same is shown here.
    if (db.isEmpty())
        db = optionOf(url, "user");
    if (db.isEmpty())
        db = QStringLiteral("?");
    return host + QLatin1Char('/') + db;
}

// Blanks the password in a message wherever it stands, in the form libpq parsed and in the two
// forms QUrl gives, since an error text may quote the URI as written or the decoded value.
QString withoutPassword(const QString& text, const QString& url)
{
    QString out = text;
    QStringList secrets{optionOf(url, "password")};
    // As written in the URI: percent-encoded, or not.
    const QUrl parsed(url);
    secrets << parsed.password(QUrl::FullyEncoded) << parsed.password(QUrl::FullyDecoded);
    for (const QString& secret : std::as_const(secrets)) {
        // Replacing an empty string would put the stars between all the characters of the message,
        // so a form that is not there is passed over.
        if (!secret.isEmpty())
            out.replace(secret, QStringLiteral("***"));
    }
    return out;
}

// Sole owner of a PGresult, so the result is cleared also when an exception passes through. A
// moved-from object holds null, which PQclear accepts.
struct SharedRegister::Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* result) : r(result) {}
    ~Result() { PQclear(r); }
    Result(Result&& o) noexcept : r(std::exchange(o.r, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;
    int rows() const { return PQntuples(r); }
    QString text(int row, int column) const { return QString::fromUtf8(PQgetvalue(r, row, column)); }
    // A NULL field reads as an empty string and so as 0. Where NULL means something else, as with
    // the schema version, PQgetisnull must be asked first.
    qint64 integer(int row, int column) const { return QByteArray(PQgetvalue(r, row, column)).toLongLong(); }
    // PostgreSQL's text form of a boolean is "t" or "f"; a NULL is an empty string and reads as
    // false.
    bool boolean(int row, int column) const { return PQgetvalue(r, row, column)[0] == 't'; }
};

// server_ is made from the member url_, as the parameter has been moved from by then. This needs
// url_ to be declared before server_ in the class.
SharedRegister::SharedRegister(QString url, QString installer)
    : url_(std::move(url)), installer_(std::move(installer)), server_(serverNameOf(url_))
{
}

SharedRegister::~SharedRegister()
{
    if (conn_)
        PQfinish(conn_);
}

// Tells what libpq knew after its last exchange with the server; it does not ask. A server
// restarted since then still counts as connected until a statement fails, which is why reserve()
// and onceMore() try again.
bool SharedRegister::connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

// Every reason passes through withoutPassword() here, so callers can hand over server texts as
// they come.
void SharedRegister::fail(const QString& reason) const
{
    throw RegisterError(QStringLiteral("serwer rejestru %1: %2").arg(server_, withoutPassword(reason, url_)));
}

// Throws for a refused statement, after noting its SQLSTATE for the loops in reserve() and send().
void SharedRegister::failResult(PGresult* result) const
{
    // Asked first because a lost connection brings no useful code from the server. lastState_ is
    // left as it was on this path, so those who read it clear it beforehand.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
        fail(QStringLiteral("połączenie z serwerem zerwane"));
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const QString code = QString::fromLatin1(state ? state : "");
    lastState_ = code;
    if (code == QLatin1String("42501"))
        fail(QStringLiteral("brak uprawnień do tabel rejestru na serwerze"));
    // Only the class of the code is compared: 53100 and 53200 both start with 53 and give this
    // reason.
    if (code.startsWith(QLatin1String("53")))
        fail(QStringLiteral("serwer przeciążony lub bez miejsca na dysku"));
    if (code.startsWith(QLatin1String("57P")))
        fail(QStringLiteral("serwer jest zatrzymywany lub uruchamiany ponownie"));
    fail(QStringLiteral("serwer odmówił (kod %1): %2")
             .arg(code, QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).trimmed()));
}

// Does nothing on a live connection, so public methods can call it at their start. A broken one is
// closed first and replaced, with its session settings made again.
void SharedRegister::connect()
{
    if (connected())
        return;
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
    // The URI's own connect_timeout wins over the ten seconds given here: a server out of reach
    // (a basement without network) is told within seconds, not after the system's minutes.
    const QByteArray conninfo = url_.toUtf8();
    // libpq works through the list from start to end and the last value of a repeated keyword
    // counts. dbname stands last, so whatever the URI expands to overrides the two defaults before
    // it.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"10", "nx410", conninfo.constData(), nullptr};
    // The final 1 asks libpq to expand dbname as a connection string; with 0 the whole URI would
    // be taken for the name of a database.
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_)
        fail(QStringLiteral("brak pamięci"));
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message and the two password flags are read before PQfinish, which frees the memory
        // they come from. conn_ is then null, so the next connect() starts afresh.
        const QString message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        const bool needsPassword = PQconnectionNeedsPassword(conn_);
        const bool usedPassword = PQconnectionUsedPassword(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        if (needsPassword)
            fail(QStringLiteral("serwer wymaga hasła, a nie podano go (plik ~/.pgpass)"));
        if (usedPassword || message.contains(QLatin1String("password authentication failed")))
            fail(QStringLiteral("serwer nie przyjął hasła lub nazwy użytkownika"));
        if (message.contains(QLatin1String("does not exist")))
            fail(QStringLiteral("serwer nie zna tej bazy danych lub użytkownika"));
        fail(QStringLiteral("nie można połączyć się z serwerem (%1)").arg(message.section(QLatin1Char('\n'), 0, 0)));
    }
    // The server's notices ("relation ... already exists, skipping") are not the user's business:
    // libpq would print them on standard error.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // Every statement's wait for another laptop's transaction ends in seconds.
    exec("SET lock_timeout = '15s'");
    // The limit covers a whole statement, its waiting included. It is longer than the lock limit,
    // so a plain wait for a lock ends by the lock limit first.
    exec("SET statement_timeout = '30s'");
    upgrade();
}

// Sends one statement with its parameters as text and lets the server infer their types.
// PQexecParams takes a single command, so several statements need several calls. A failure throws
// through failResult().
SharedRegister::Result SharedRegister::run(const char* sql, const std::vector<std::optional<QByteArray>>& params)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    // The pointers lead into `params`, which must stay unchanged until the call returns. An absent
    // value becomes a null pointer, which libpq sends as NULL.
    for (const auto& p : params)
        values.push_back(p ? p->constData() : nullptr);
    Result result(
        PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    // A statement that returns no rows ends in COMMAND_OK; a SELECT or anything with RETURNING
    // ends in TUPLES_OK, even with zero rows.
    const ExecStatusType status = PQresultStatus(result.r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failResult(result.r);
    return result;
}

void SharedRegister::exec(const char* sql) { run(sql); }

// The schema, step by step from the version the server holds, in one transaction that waits
// for any other copy doing the same (an advisory lock of the program's own number).
void SharedRegister::upgrade()
{
    exec("BEGIN");
    try {
        // Taken before the first CREATE, since IF NOT EXISTS alone does not keep two sessions
        // creating the same table at once from colliding. The lock goes with the end of the
        // transaction, on COMMIT and ROLLBACK alike.
        exec("SELECT pg_advisory_xact_lock(4100410)");
        exec("CREATE TABLE IF NOT EXISTS nx410_schema (version integer NOT NULL)");
        const Result version = run("SELECT max(version) FROM nx410_schema");
        // max() over an empty table still returns one row, holding NULL; that is a new server,
        // version 0. It then takes every step below, while a server at version 1 takes only the
        // second.
        const qint64 from = PQgetisnull(version.r, 0, 0) ? 0 : version.integer(0, 0);
        if (from > kSchemaVersion)
            fail(QStringLiteral("rejestr na serwerze w nowszej wersji (%1) niż ten program (%2)")
                     .arg(from)
                     .arg(kSchemaVersion));
        if (from < 1) {
            exec("CREATE TABLE IF NOT EXISTS nx410_actions ("
                 " id bigserial PRIMARY KEY,"
                 " installer text NOT NULL," // the copy of the program that wrote the row
                 " time text NOT NULL," // as the journal writes it, with its offset
                 " msecs bigint NOT NULL," // the same in UTC, for sorting
                 " action text NOT NULL,"
                 " file text NOT NULL DEFAULT '',"
                 " system text NOT NULL DEFAULT '',"
                 " transmitter text NOT NULL DEFAULT '',"
                 " version text NOT NULL DEFAULT '',"
                 " result text NOT NULL," // ok, cancelled, failed; running; interrupted
                 " message text NOT NULL DEFAULT '',"
                 " blocks text NOT NULL DEFAULT '',"
                 " record bytea,"
                 " line text," // the journal line; NULL while running
                 " address_system text," // NULL for the frequency actions
                 " system_number integer NOT NULL DEFAULT -1,"
                 " group_number integer NOT NULL DEFAULT -1,"
                 " transmitter_number integer NOT NULL DEFAULT -1,"
                 " given boolean NOT NULL DEFAULT false," // the address counts as given
                 " last_block boolean NOT NULL DEFAULT false," // the last block's step began
                 " holds boolean NOT NULL DEFAULT false," // the run under way, or the last given row
                 " started text NOT NULL DEFAULT '',"
                 " owner text NOT NULL DEFAULT ''," // the laptop's boot id:pid:start of the run
                 " host text NOT NULL DEFAULT '')"); // the laptop's name
            // The rule itself: one holding row per address.
            exec("CREATE UNIQUE INDEX IF NOT EXISTS nx410_actions_holder ON nx410_actions"
                 " (address_system, system_number, group_number, transmitter_number) WHERE holds");
            // The index ends in id, so lastGiven() can read the newest given row of an address
            // straight from its end.
            exec("CREATE INDEX IF NOT EXISTS nx410_actions_given ON nx410_actions"
                 " (address_system, system_number, group_number, transmitter_number, id) WHERE given");
        }
        if (from < 2) {
            // Rows sent after the fact: where they came from (a laptop's register and its row, so
            // that one is never written twice), and the holding row a given one met instead.
            exec("ALTER TABLE nx410_actions ADD COLUMN IF NOT EXISTS origin text");
            exec("ALTER TABLE nx410_actions ADD COLUMN IF NOT EXISTS offline boolean NOT NULL DEFAULT false");
            exec("ALTER TABLE nx410_actions ADD COLUMN IF NOT EXISTS conflict_with bigint");
            // Rows made by reserve() have no origin and stay out of this index. For the others it
            // refuses a second row of the same origin, which send() reads as a sign that another
            // copy was first.
            exec("CREATE UNIQUE INDEX IF NOT EXISTS nx410_actions_origin ON nx410_actions (origin)"
                 " WHERE origin IS NOT NULL");
        }
        if (from < kSchemaVersion) {
            // The old number is removed before the new one goes in, so the table holds a single
            // row.
            exec("DELETE FROM nx410_schema");
            run("INSERT INTO nx410_schema (version) VALUES ($1)", {number(kSchemaVersion)});
        }
        exec("COMMIT");
    } catch (...) {
        // Sent directly, not through exec(), so that a failing ROLLBACK cannot throw and take the
        // place of the error being passed on.
        if (connected())
            PQclear(PQexec(conn_, "ROLLBACK"));
        throw;
    }
}

// Newest means the highest id, the order in which rows reached the server: a row sent late counts
// as newer than one with a later time but a lower id. Inside reserve() this reads within the open
// transaction, as connect() then does nothing.
std::optional<GivenBefore> SharedRegister::lastGiven(const TransmitterAddress& address)
{
    connect();
    std::vector<std::optional<QByteArray>> params;
    addAddress(params, address);
    const Result r = run((std::string("SELECT id, time, file, result, installer FROM nx410_actions WHERE ") +
                          kAddressMatch + " AND given ORDER BY id DESC LIMIT 1")
                             .c_str(),
                         params);
    if (r.rows() == 0)
        return std::nullopt;
    // The fourth value is true when that giving did not end as "ok"; a failed or interrupted run
    // can still count as given.
    GivenBefore given{r.integer(0, 0), timeOf(r.text(0, 1)), r.text(0, 2), r.text(0, 3) != QLatin1String("ok"), {}};
    given.installer = r.text(0, 4);
    return given;
}

// Claims an address for a run, in one transaction: the holding row is locked and judged, its hold
// released, and a 'running' row inserted that holds instead. The answer is Busy with the other
// run, Given with the earlier giving, or the new row's id. Without an address (the frequency
// actions) nothing is checked and the row never holds.
Register::Reservation SharedRegister::reserve(const TransmitterAddress* address, const JournalEntry& start, bool again,
                                              std::optional<qint64> acceptedGiven)
{
    connect();
    // A row refused by the holder index means another laptop reserved the address between this
    // transaction's reading and its insert: read again, and its run is found.
    for (int attempt = 0;; ++attempt) {
        Register::Reservation r;
        // A code left over from an earlier statement would otherwise pass for a lost race when
        // this attempt fails by losing the connection.
        lastState_.clear();
        try {
            exec("BEGIN");
        } catch (const RegisterError&) {
            // A connection the server closed (it was restarted): nothing was done, so once more
            // on a new one.
            if (connected() || attempt > 0)
                throw;
            connect();
            exec("BEGIN");
        }
        try {
            std::optional<qint64> previousHolder;
            if (address) {
                std::vector<std::optional<QByteArray>> params;
                addAddress(params, *address);
                // FOR UPDATE makes a second laptop wait here while the first decides. With
                // PostgreSQL's default isolation the released row then no longer matches, so the
                // second sees no holder, is refused by the unique index on its insert, and finds
                // the first one's run on the next attempt.
                const Result holder =
                    run((std::string("SELECT id, result, file, started, installer, time, owner, host FROM nx410_actions"
                                     " WHERE ") +
                         kAddressMatch + " AND holds FOR UPDATE")
                            .c_str(),
                        params);
                // Only runs of this host are judged, because a process can be looked up only where
                // it ran. The pid is the second part of the owner: "b7:812:5501" gives 812, and if
                // the key made now for 812 differs from the stored one, the run's process is gone.
                if (holder.rows() > 0 && holder.text(0, 1) == QLatin1String("running") &&
                    holder.text(0, 7) == hostName() &&
                    Register::processKey(holder.text(0, 6).section(QLatin1Char(':'), 1, 1).toLongLong()) !=
                        holder.text(0, 6)) {
                    // A run of this laptop whose process is gone (it died, or the laptop was
                    // restarted since): taken as interrupted, as the local register takes it,
                    // given when its last block's step began. Then read again.
                    const qint64 dead = holder.integer(0, 0);
                    run("UPDATE nx410_actions SET result = 'interrupted', given = last_block, holds = last_block"
                        " WHERE id = $1",
                        {number(dead)});
                    // Committed before handBackHold(), whose statement the index may refuse;
                    // inside a transaction such a refusal would undo this update as well.
                    exec("COMMIT");
                    handBackHold(dead);
                    // Clearing a dead run is not a lost race: the loop's increment brings the
                    // counter back to the same value, so no attempt is used up.
                    --attempt;
                    continue;
                }
                if (holder.rows() > 0 && holder.text(0, 1) == QLatin1String("running")) {
                    r.kind = Register::Reservation::Kind::Busy;
                    RunUnderWay other{holder.integer(0, 0), holder.text(0, 2), timeOf(holder.text(0, 3)), 0, {}};
                    other.installer = holder.text(0, 4);
                    r.other = other;
                    // Nothing was written; the rollback lets go of the lock on the holding row so
                    // that its run can be completed.
                    exec("ROLLBACK");
                    return r;
                }
                if (holder.rows() > 0)
                    previousHolder = holder.integer(0, 0);
                if (!again) {
                    r.given = lastGiven(*address);
                    // The caller may have accepted a giving it was shown, by row id. With 40
                    // accepted, a last giving of 40 lets the run go on, but 43 means someone gave
                    // the address since, and the caller is told again.
                    if (r.given && (!acceptedGiven || r.given->row > *acceptedGiven)) {
                        r.kind = Register::Reservation::Kind::Given;
                        exec("ROLLBACK");
                        return r;
                    }
                    r.given.reset();
                }
                // Must come before the insert, or the index would refuse this run's own row. If
                // the insert fails, the rollback restores the hold.
                if (previousHolder)
                    run("UPDATE nx410_actions SET holds = false WHERE id = $1", {number(*previousHolder)});
            }
            const QString now = nowText();
            std::vector<std::optional<QByteArray>> params;
            if (address) {
                addAddress(params, *address);
            } else {
                // NULL and three -1 take the places of an address, so the parameters after them
                // keep their numbers.
                params.emplace_back(std::nullopt);
                params.emplace_back(number(-1));
                params.emplace_back(number(-1));
                params.emplace_back(number(-1));
            }
            params.emplace_back(utf8(now));
            params.emplace_back(number(QDateTime::currentMSecsSinceEpoch()));
            params.emplace_back(utf8(start.action));
            params.emplace_back(utf8(start.file));
            params.emplace_back(utf8(start.system));
            params.emplace_back(utf8(start.transmitter));
            // Parameters travel as text and would end at a zero byte, so the record goes in
            // PostgreSQL's hex form: the bytes 01 AB become \x01ab.
            params.emplace_back(QByteArray("\\x") + start.record.toHex());
            params.emplace_back(utf8(Register::processKey(::getpid())));
            params.emplace_back(utf8(installer_));
            params.emplace_back(QByteArray(address ? "true" : "false"));
            params.emplace_back(utf8(hostName()));
            // $5 is used for both time and started; complete() later overwrites the time and
            // leaves started. The columns not named keep their defaults, so the new row is not
            // given and has no journal line.
            const Result inserted =
                run("INSERT INTO nx410_actions (address_system, system_number, group_number, transmitter_number,"
                    " time, msecs, action, file, system, transmitter, result, record, started, owner, installer, holds,"
                    " host) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, 'running', $11, $5, $12, $13, $14, $15)"
                    " RETURNING id",
                    params);
            r.row = inserted.integer(0, 0);
            exec("COMMIT");
            return r;
        } catch (const RegisterError&) {
            // Refused by the holder index: another laptop's row came first.
            const bool raced = connected() && lastState_ == QLatin1String(kUniqueViolation);
            if (connected())
                PQclear(PQexec(conn_, "ROLLBACK"));
            // Attempts count from 0, so a race lost four times in a row is reported to the caller.
            // Any other error is passed on at once.
            if (!raced || attempt >= 3)
                throw;
        }
    }
}

// Tells a refusal from a lost connection by whether the connection still stands: a refusal would
// only repeat, so it is passed on, while a loss gets one more try. A second failure reaches the
// caller.
void SharedRegister::onceMore(const std::function<void()>& change)
{
    connect();
    try {
        change();
    } catch (const RegisterError&) {
        // The server closed the connection (it was restarted): the change is made again on a
        // new one; each of them may be made twice.
        if (connected())
            throw;
        connect();
        change();
    }
}

// The flag decides the address's fate if the run never reaches complete(): abandon() and the
// clearing of dead runs in reserve() count the address as given only when it is set.
void SharedRegister::lastBlockBegun(qint64 row)
{
    onceMore([&] { run("UPDATE nx410_actions SET last_block = true WHERE id = $1", {number(row)}); });
}

void SharedRegister::complete(qint64 row, const JournalEntry& entry, bool given)
{
    onceMore([&] { completeOnce(row, entry, given); });
}

// Writes the outcome and settles the hold in one statement. The right-hand sides read the row as
// it was before, so a row that had lost its hold cannot gain it here, and RETURNING shows the new
// value.
void SharedRegister::completeOnce(qint64 row, const JournalEntry& entry, bool given)
{
    const Result r =
        run("UPDATE nx410_actions SET time = $2, msecs = $3, file = $4, system = $5, transmitter = $6, version = $7,"
            " result = $8, message = $9, blocks = $10, record = $11, line = $12,"
            " given = (address_system IS NOT NULL AND $13), holds = (holds AND address_system IS NOT NULL AND $13)"
            " WHERE id = $1 RETURNING holds",
            {number(row), utf8(formatJournalTime(entry.time)), number(entry.time.toMSecsSinceEpoch()), utf8(entry.file),
             utf8(entry.system), utf8(entry.transmitter), utf8(entry.version), utf8(journalResultName(entry.result)),
             utf8(entry.message), utf8(entry.blocks), QByteArray("\\x") + entry.record.toHex(),
             utf8(journalLine(entry)), QByteArray(given ? "true" : "false")});
    // No row with this id is an error, not a silent success, since the outcome would be lost.
    if (r.rows() != 1)
        fail(QStringLiteral("brak wpisu %1").arg(row));
    // reserve() took the hold from the earlier giving. If run 57 took it from row 52 and ends
    // without giving the address, 52 must hold it again.
    if (!r.boolean(0, 0))
        handBackHold(row);
}

void SharedRegister::abandon(qint64 row)
{
    onceMore([&] { abandonOnce(row); });
}

// Touches the row only while it is still 'running', so an outcome already written stays. As in
// reserve(), whether the last block began decides both given and holds.
void SharedRegister::abandonOnce(qint64 row)
{
    const Result r = run("UPDATE nx410_actions SET result = 'interrupted', given = (last_block AND address_system IS"
                         " NOT NULL), holds = (holds AND last_block) WHERE id = $1 AND result = 'running'"
                         " RETURNING holds",
                         {number(row)});
    // No row back means the run had already ended, and the hold is left alone.
    if (r.rows() == 1 && !r.boolean(0, 0))
        handBackHold(row);
}

// Brings one row of the laptop's register to the server. A row that already has its place there is
// updated; any other is inserted under its origin, which makes sending again harmless: the row is
// found and reported as it stands. The answer names the colleague's giving when the address was
// already held.
SentRow SharedRegister::send(const UnsentRow& row)
{
    connect();
    if (row.teamRow) {
        // The outcome the server missed: the row as the laptop's register holds it now.
        SentRow sent;
        sent.teamRow = *row.teamRow;
        bool found = false;
        onceMore([&] {
            const Result r =
                run("UPDATE nx410_actions SET time = $2, msecs = $3, file = $4, system = $5, transmitter = $6,"
                    " version = $7, result = $8, message = $9, blocks = $10, record = $11, line = $12,"
                    " last_block = $13, given = (address_system IS NOT NULL AND $14),"
                    " holds = (holds AND address_system IS NOT NULL AND $14) WHERE id = $1 RETURNING holds",
                    {number(*row.teamRow), utf8(row.time), number(row.msecs), utf8(row.file), utf8(row.system),
                     utf8(row.transmitter), utf8(row.version), utf8(row.result), utf8(row.message), utf8(row.blocks),
                     QByteArray("\\x") + row.record.toHex(),
                     row.line ? std::optional<QByteArray>(utf8(*row.line)) : std::nullopt,
                     QByteArray(row.lastBlock ? "true" : "false"), QByteArray(row.given ? "true" : "false")});
            // Set inside the repeated part, so after a second try it tells what the new connection
            // found.
            found = r.rows() == 1;
            if (found && !r.boolean(0, 0))
                handBackHold(*row.teamRow);
        });
        if (found)
            return sent;
        // The server's row is gone (the table was emptied): written anew below.
    }
    for (int attempt = 0;; ++attempt) {
        SentRow sent;
        lastState_.clear();
        exec("BEGIN");
        try {
            // Written before (the answer was lost on the way): the row as it stands.
            const Result before = run("SELECT a.id, o.installer, o.time FROM nx410_actions a"
                                      " LEFT JOIN nx410_actions o ON o.id = a.conflict_with WHERE a.origin = $1",
                                      {utf8(row.origin)});
            if (before.rows() > 0) {
                sent.teamRow = before.integer(0, 0);
                // The LEFT JOIN leaves the installer NULL when the row recorded no conflict, and
                // then no colleague is reported.
                if (!PQgetisnull(before.r, 0, 1)) {
                    sent.otherInstaller = before.text(0, 1);
                    sent.otherTime = timeOf(before.text(0, 2));
                }
                exec("COMMIT");
                return sent;
            }
            bool holds = false;
            std::optional<qint64> conflictWith;
            // Only a row that gave its address competes for the hold; the others are recorded
            // without touching it.
            if (row.address && row.given) {
                std::vector<std::optional<QByteArray>> params;
                addAddress(params, *row.address);
                const Result holder =
                    run((std::string("SELECT id, installer, result, time, started FROM nx410_actions WHERE ") +
                         kAddressMatch + " AND holds FOR UPDATE")
                            .c_str(),
                        params);
                if (holder.rows() == 0) {
                    // A run under way keeps its hold even when it belongs to this same installer,
                    // because taking it away would let another run reserve the address in the
                    // middle of it.
                    holds = true;
                } else if (holder.text(0, 1) != installer_ || holder.text(0, 2) == QLatin1String("running")) {
                    // A colleague gave it (or is giving it now): the record is written, the hold
                    // stays with the colleague's row.
                    conflictWith = holder.integer(0, 0);
                    sent.otherInstaller = holder.text(0, 1);
                    sent.otherTime =
                        timeOf(holder.text(0, 2) == QLatin1String("running") ? holder.text(0, 4) : holder.text(0, 3));
                } else {
                    // This installer's own earlier giving: the newer one holds it now.
                    run("UPDATE nx410_actions SET holds = false WHERE id = $1", {number(holder.integer(0, 0))});
                    holds = true;
                }
            }
            std::vector<std::optional<QByteArray>> params;
            if (row.address) {
                addAddress(params, *row.address);
            } else {
                params.emplace_back(std::nullopt);
                params.emplace_back(number(-1));
                params.emplace_back(number(-1));
                params.emplace_back(number(-1));
            }
            params.emplace_back(utf8(row.time));
            params.emplace_back(number(row.msecs));
            params.emplace_back(utf8(row.action));
            params.emplace_back(utf8(row.file));
            params.emplace_back(utf8(row.system));
            params.emplace_back(utf8(row.transmitter));
            params.emplace_back(utf8(row.version));
            params.emplace_back(utf8(row.result));
            params.emplace_back(utf8(row.message));
            params.emplace_back(utf8(row.blocks));
            params.emplace_back(QByteArray("\\x") + row.record.toHex());
            params.emplace_back(row.line ? std::optional<QByteArray>(utf8(*row.line)) : std::nullopt);
            params.emplace_back(QByteArray(row.address && row.given ? "true" : "false"));
            params.emplace_back(QByteArray(row.lastBlock ? "true" : "false"));
            params.emplace_back(QByteArray(holds ? "true" : "false"));
            params.emplace_back(utf8(row.started));
            params.emplace_back(utf8(installer_));
            params.emplace_back(utf8(hostName()));
            params.emplace_back(utf8(row.origin));
            // Keeps the id of the holding row, from which a repeated send reads the colleague's
            // name and time again.
            params.emplace_back(conflictWith ? std::optional<QByteArray>(number(*conflictWith)) : std::nullopt);
            // The 24 parameters follow the column list in order, so a new column must be added at
            // the same place in both; offline is the literal at the end. No owner is written, as
            // no process runs behind such a row.
            const Result inserted =
                run("INSERT INTO nx410_actions (address_system, system_number, group_number, transmitter_number,"
                    " time, msecs, action, file, system, transmitter, version, result, message, blocks, record, line,"
                    " given, last_block, holds, started, installer, host, origin, conflict_with, offline) VALUES"
                    " ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20,"
                    " $21, $22, $23, $24, true) RETURNING id",
                    params);
            sent.teamRow = inserted.integer(0, 0);
            exec("COMMIT");
            return sent;
        } catch (const RegisterError&) {
            // Refused by the holder index (another laptop's row came first) or by the origin's
            // (another copy sent this row first): read again.
            const bool raced = connected() && lastState_ == QLatin1String(kUniqueViolation);
            if (connected())
                PQclear(PQexec(conn_, "ROLLBACK"));
            // After a race over the origin the next attempt finds the other copy's row and returns
            // it; after one over the hold it finds the new holder and records a conflict or takes
            // over.
            if (!raced || attempt >= 3)
                throw;
        }
    }
}

// Called outside a transaction, after a row has ended up without the hold. The row itself may be
// chosen if it is given and newest. A row without an address changes nothing, because comparisons
// with NULL match no row.
void SharedRegister::handBackHold(qint64 row)
{
    // One statement: the last given row of the same address holds it again when no row does.
    // Should another laptop's new run hold it meanwhile, the index refuses this and that run
    // keeps it.
    const QByteArray id = number(row);
    const char* values[] = {id.constData()};
    // Goes to libpq directly instead of through run(), since a unique violation is an expected
    // answer here and must not be thrown.
    const Result r(PQexecParams(
        conn_,
        "UPDATE nx410_actions SET holds = true WHERE id = (SELECT g.id FROM nx410_actions g, nx410_actions me"
        " WHERE me.id = $1 AND g.address_system = me.address_system AND g.system_number = me.system_number"
        " AND g.group_number = me.group_number AND g.transmitter_number = me.transmitter_number AND g.given"
        " ORDER BY g.id DESC LIMIT 1) AND NOT EXISTS (SELECT 1 FROM nx410_actions h, nx410_actions me"
        " WHERE me.id = $1 AND h.address_system = me.address_system AND h.system_number = me.system_number"
        " AND h.group_number = me.group_number AND h.transmitter_number = me.transmitter_number AND h.holds)",
        1, nullptr, values, nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.r);
    // An UPDATE that changes no row ends in COMMAND_OK too, so having nothing to hand back is a
    // normal end.
    if (status == PGRES_COMMAND_OK)
        return;
    const char* state = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
    if (state && qstrcmp(state, kUniqueViolation) == 0)
        return;
    failResult(r.r);
}

} // namespace nx410
