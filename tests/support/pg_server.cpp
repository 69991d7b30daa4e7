/*
 * Makes a throwaway PostgreSQL cluster and runs SQL on it through libpq. The constructor's steps
 * each need the ones before: find the programs, choose a user, write the password, initdb, start
 * the server, create the database. The first that fails leaves its reason in failure_ and ends the
 * work. Short commands go through runAs(), while the server lives in server_ until stop() closes
 * its standard input. Each query opens a connection of its own, so none has to survive a restart.
 */
#include "support/pg_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

namespace nx410::testing {

namespace {

// The newest PostgreSQL's programs: /usr/lib/postgresql/<version>/bin.
QString newestBinDir()
{
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    // Versions compare as numbers, so 10 beats 9 although it sorts first as text. A name that is
    // no whole number counts as 0, which still beats -1, so it wins only when no numbered version
    // has both programs.
    int best = -1;
    QString found;
    for (const QString& version : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = lib.filePath(version + QStringLiteral("/bin"));
        if (version.toInt() > best && QFile::exists(bin + QStringLiteral("/postgres")) &&
            QFile::exists(bin + QStringLiteral("/initdb"))) {
            best = version.toInt();
            found = bin;
        }
    }
    return found;
}

} // namespace

PgServer::PgServer()
{
    bin_ = newestBinDir();
    if (bin_.isEmpty()) {
        unavailable_ = QStringLiteral("PostgreSQL is not installed (scripts/install-deps installs it)");
        failure_ = unavailable_;
        return;
    }
    if (!dir_.isValid()) {
        failure_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return;
    }
    if (::getuid() == 0) {
        for (const char* candidate : {"postgres", "nobody"}) {
            if (const passwd* pw = ::getpwnam(candidate)) {
                user_ = QString::fromLatin1(candidate);
                // Root made the folder for itself alone; without the new owner the chosen user
                // could neither enter it nor write the cluster there.
                if (::chown(QFile::encodeName(dir_.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                    failure_ = QStringLiteral("chown of ") + dir_.path() + QStringLiteral(" failed");
                    return;
                }
                break;
            }
        }
        if (user_.isEmpty()) {
            unavailable_ = QStringLiteral("running as root and no unprivileged user to run PostgreSQL as");
            failure_ = unavailable_;
            return;
        }
    }
    // Password and path reach the shell as $1 and $2 (the second "sh" is $0), so no character in
    // them is read as script.
    const QString pwfile = dir_.filePath(QStringLiteral("pw"));
    QString output;
    // The password file is written by the server's user, so that initdb can read it.
    if (runAs({QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("umask 077 && printf '%s\\n' \"$1\" > \"$2\""), QStringLiteral("sh"),
               QString::fromLatin1(kPassword), pwfile},
              &output) != 0) {
        failure_ = QStringLiteral("password file: ") + output;
        return;
    }
    if (runAs({binary("initdb"), QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-U"),
               QString::fromLatin1(kRole), QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth=scram-sha-256"),
               QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
               QStringLiteral("--no-sync")},
              &output) != 0) {
        failure_ = QStringLiteral("initdb failed: ") + output;
        return;
    }
    QFile::remove(pwfile);
    if (!start())
        return;
    // A successful CREATE DATABASE returns no rows, hence an empty string; only the ERROR prefix
    // tells of a failure. This comes after start(), which clears failure_ when it succeeds.
    const QString created = query(QStringLiteral("CREATE DATABASE nx410"));
    if (created.startsWith(QLatin1String("ERROR")))
        failure_ = created;
}

// The server has to end before dir_ is destroyed, because that removes the data folder it works
// in.
PgServer::~PgServer() { stop(); }

QString PgServer::binary(const char* name) const { return bin_ + QLatin1Char('/') + QString::fromLatin1(name); }

// Blocks until the command ends, for at most 120 seconds. Returns its exit code, or -1 when it did
// not start, crashed or ran out of time.
int PgServer::runAs(const QStringList& command, QString* output) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (user_.isEmpty()) {
        p.setProgram(command.first());
        p.setArguments(command.mid(1));
    } else {
        p.setProgram(QStringLiteral("runuser"));
        // The "--" ends runuser's own options, so that flags such as -D go to the command.
        p.setArguments(QStringList{QStringLiteral("-u"), user_, QStringLiteral("--")} + command);
    }
    p.setWorkingDirectory(dir_.path());
    p.start();
    if (!p.waitForFinished(120000)) {
        // Read before kill(), which would replace the reason with that of a crashed process.
        if (output)
            *output = p.errorString();
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool PgServer::start()
{
    // The shell starts the server and waits for its standard input to close: at the fixture's
    // end, or when the test process dies. It then stops the server (a fast shutdown) and waits.
    const QString script =
        QStringLiteral("\"$1\" -D \"$2\" -k \"$3\" -c listen_addresses= -c fsync=off -c full_page_writes=off"
                       " -c unix_socket_permissions=0777 >\"$3/server.log\" 2>&1 &"
                       " pid=$!; cat >/dev/null; kill -INT $pid; wait $pid");
    server_ = std::make_unique<QProcess>();
    QStringList command{QStringLiteral("sh"), QStringLiteral("-c"), script,
                        QStringLiteral("sh"), binary("postgres"),   dir_.filePath(QStringLiteral("data")),
                        dir_.path()};
    if (user_.isEmpty()) {
        server_->setProgram(command.first());
        server_->setArguments(command.mid(1));
    } else {
        server_->setProgram(QStringLiteral("runuser"));
        server_->setArguments(QStringList{QStringLiteral("-u"), user_, QStringLiteral("--")} + command);
    }
    server_->setWorkingDirectory(dir_.path());
    server_->start();
    // This proves only that the shell or runuser was launched; whether PostgreSQL itself is ready
    // is found out by the pings below.
    if (!server_->waitForStarted()) {
        failure_ = QStringLiteral("the server could not be started: ") + server_->errorString();
        return false;
    }
    // Ready when it answers on its socket.
    const QByteArray ping = QStringLiteral("host=%1 dbname=postgres user=%2 connect_timeout=2")
                                .arg(dir_.path(), QString::fromLatin1(kRole))
                                .toUtf8();
    QElapsedTimer waited;
    waited.start();
    // PQping needs no valid login, so the conninfo carries no password. While the socket is
    // missing or the server is still starting up, the result is not PQPING_OK and the loop goes
    // on.
    while (PQping(ping.constData()) != PQPING_OK) {
        if (server_->state() == QProcess::NotRunning || waited.elapsed() > 60000) {
            // The script truncates the log at each start, so it tells of this attempt only.
            // server_ stays set, and a later stop() still ends the process.
            QFile log(dir_.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            failure_ = QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(log.readAll());
            return false;
        }
        QThread::msleep(50);
    }
    failure_.clear();
    return true;
}

void PgServer::stop()
{
    // Makes a second call harmless, such as the destructor's after a test has stopped the server
    // itself.
    if (!server_)
        return;
    // End of file ends the script's cat, and the script then interrupts the server and waits for
    // it.
    server_->closeWriteChannel();
    if (!server_->waitForFinished(60000)) {
        server_->kill();
        server_->waitForFinished();
    }
    server_.reset();
}

bool PgServer::restart()
{
    stop();
    return start();
}

QString PgServer::url(const QString& password) const
{
    // The host parameter is the socket's folder. The password goes in as given, so characters
    // special in a URL must already be percent-encoded. One arg() call fills all four places, so a
    // %40 in the password is not taken for a placeholder.
    return QStringLiteral("postgresql://%1:%2@/%3?host=%4")
        .arg(QString::fromLatin1(kRole), password, QString::fromLatin1(kDatabase), dir_.path());
}

QString PgServer::query(const QString& sql) const
{
    // CREATE DATABASE needs a database to connect to: "postgres", which initdb makes.
    const bool create = sql.startsWith(QLatin1String("CREATE DATABASE"));
    const QByteArray conninfo =
        QStringLiteral("host=%1 dbname=%2 user=%3 password=%4")
            .arg(dir_.path(), create ? QStringLiteral("postgres") : QString::fromLatin1(kDatabase),
                 QString::fromLatin1(kRole), QString::fromLatin1(kPassword))
            .toUtf8();
    // Even a failed attempt gives an object that holds the error text, so PQfinish below runs on
    // both paths.
    PGconn* conn = PQconnectdb(conninfo.constData());
    QString answer;
    if (PQstatus(conn) != CONNECTION_OK) {
        answer = QStringLiteral("ERROR: ") + QString::fromUtf8(PQerrorMessage(conn));
    } else {
        // Without this, libpq would print the server's notices to standard error.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            answer = QStringLiteral("ERROR: ") + QString::fromUtf8(PQresultErrorMessage(r));
        else if (PQntuples(r) > 0)
            answer = QString::fromUtf8(PQgetvalue(r, 0, 0));
        // The value belongs to the result, so it is copied into answer before this. An SQL NULL
        // gives an empty string, just as no rows do.
        PQclear(r);
    }
    PQfinish(conn);
    return answer;
}

} // namespace nx410::testing
