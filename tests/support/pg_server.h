#pragma once
// A PostgreSQL server of the test's own: initdb into a fresh folder under /tmp, the server on a
// Unix socket in that folder only (no network: listen_addresses is empty), one database
// "nx410" and one password-protected role. It is stopped when the fixture goes, and also when
// the test process dies: the server runs under a small shell that stops it as soon as the pipe
// from the test process closes.
//
// initdb refuses to run as root: a test run by root starts the server as the "postgres" user
// Debian's package creates (or "nobody"), through runuser.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace nx410::testing {

class PgServer {
public:
    static constexpr const char* kRole = "nx410test";
    static constexpr const char* kPassword = "Tajne-Haslo-7Q";
    static constexpr const char* kDatabase = "nx410";

    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Empty when the server runs; otherwise why not (a missing package, ...).
    const QString& failure() const { return failure_; }
    bool running() const { return failure_.isEmpty(); }
    // Why the server cannot run here at all (no PostgreSQL installed): the test skips with it.
    const QString& unavailable() const { return unavailable_; }

    // "postgresql://nx410test:<password>@/nx410?host=<folder>": the role with `password`
    // (kPassword by default).
    QString url(const QString& password = QString::fromLatin1(kPassword)) const;
    // Runs one statement as the role; the first row's first value, or "ERROR: ..." when it failed.
    QString query(const QString& sql) const;
    // Stops the server (a fast shutdown) and starts it again on the same folder.
    bool restart();
    void stop();

private:
    bool start();
    QString binary(const char* name) const;
    int runAs(const QStringList& command, QString* output = nullptr) const;

    QTemporaryDir dir_{QStringLiteral("/tmp/nx410-pg-XXXXXX")};
    QString bin_;
    QString user_; // the user the server runs as ("" when the test's own)
    std::unique_ptr<QProcess> server_;
    QString failure_;
    QString unavailable_;
};

} // namespace nx410::testing
