#pragma once
// The team's register on a PostgreSQL server, shared by every laptop of one monitoring
// station's installers. The local register (register.h) keeps its own copy of every row; this
// one decides whether an address may be sent:
//
//  - The reservation is one transaction on the server. Among the rows of one address, at most
//    one "holds" it: the run under way, or else the last run that gave it. A unique partial
//    index on the address over the holding rows is the rule, so two laptops reserving one
//    address at once can never both get it: the second one's row is refused by the index and
//    its transaction, read again, finds the first one's run.
//  - Giving an address again, with the user's yes, moves the hold from the given row to the
//    new run; a run that does not give the address hands the hold back to the last given row.
//  - A row a laptop programmed without the server (out of reach) comes later (send): the
//    record must be true, so it is written even when a colleague's row holds its address
//    meanwhile; it then holds nothing and names that row as its conflict.
//  - A run under way names its laptop (host) and process (as the local register does). A run
//    of this laptop whose process is gone is taken as interrupted by the next reservation of its
//    address here; another laptop's run is never judged from here.
//
// Reached through libpq, with the server's error codes (SQLSTATE) read exactly. The connection
// URI's password is never shown: every message names the server as host/database only.

#include "register/register.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace nx410 {

// What the settings say about the team's register.
struct SharedRegisterSettings {
    // Empty: no shared register, the local one alone.
    QString url;
    // The name this copy writes into the rows (default: user@host).
    QString installer;
};

// `[register] url` and `[register] installer` of the settings file at `path` (missing file or
// keys: empty url, the default name); the environment's NX410_REGISTER_URL, when set (even
// empty), wins over the file's url.
SharedRegisterSettings sharedRegisterSettings(const QString& path);
// "user@host" of this process.
QString defaultInstallerName();
// The server as messages name it: "host/database" (a port other than 5432 as "host:port"),
// never the user or the password. "?" for a part the URI does not give.
QString serverNameOf(const QString& url);
// `text` with the URI's password (as written and percent-decoded) replaced by "***".
QString withoutPassword(const QString& text, const QString& url);

class SharedRegister {
public:
    // The schema this program writes and reads on the server.
    static constexpr int kSchemaVersion = 2;

    SharedRegister(QString url, QString installer);
    ~SharedRegister();
    SharedRegister(const SharedRegister&) = delete;
    SharedRegister& operator=(const SharedRegister&) = delete;
    SharedRegister(SharedRegister&&) = delete;
    SharedRegister& operator=(SharedRegister&&) = delete;

    // "host/database", for messages.
    const QString& server() const { return server_; }
    const QString& installer() const { return installer_; }

    // Connects (again, when the connection was lost) and creates or upgrades the schema.
    // Raises RegisterError naming the server and the reason in Polish.
    void connect();
    bool connected() const;

    std::optional<GivenBefore> lastGiven(const TransmitterAddress& address);
    // As Register::reserve, on the server; the rows are the server's. `address` may be null (a
    // frequency action: a row for the record, nothing to hold).
    Register::Reservation reserve(const TransmitterAddress* address, const JournalEntry& start, bool again,
                                  std::optional<qint64> acceptedGiven);
    void lastBlockBegun(qint64 row);
    void complete(qint64 row, const JournalEntry& entry, bool given);
    void abandon(qint64 row);
    // A row of a laptop's register the server did not hear of, or whose outcome it did not (see
    // UnsentRow). A new row is written once, whatever happens (its origin is unique): a given
    // address that another installer's row holds (or a run under way holds) is written as not
    // holding it, with the holder named as the conflict; one this installer held before moves
    // the hold to the new row. Raises RegisterError.
    SentRow send(const UnsentRow& row);

private:
    struct Result;
    Result run(const char* sql, const std::vector<std::optional<QByteArray>>& params = {});
    void exec(const char* sql);
    [[noreturn]] void fail(const QString& reason) const;
    [[noreturn]] void failResult(pg_result* result) const;
    void upgrade();
    // Runs `change` on the connection, and once more on a new one when the server had closed it.
    void onceMore(const std::function<void()>& change);
    void completeOnce(qint64 row, const JournalEntry& entry, bool given);
    void abandonOnce(qint64 row);
    // After a row stopped holding its address: the last given row of the address holds it
    // again, unless another row holds it meanwhile.
    void handBackHold(qint64 row);

    QString url_;
    QString installer_;
    QString server_;
    pg_conn* conn_ = nullptr;
    // The SQLSTATE of the last statement the server refused.
    mutable QString lastState_;
};

} // namespace nx410
