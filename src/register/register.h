#pragma once
// The register of programmed transmitters: every programming action, and for each system
// action its address as numbers (system, system number, group, transmitter), in one SQLite
// database beside the journal (register.sqlite in the user's data folder). It is what stops
// one address from being given to two transmitters, in this process or another:
//
//  - Before a system is programmed, one transaction (BEGIN IMMEDIATE, so that two processes
//    take turns) looks the address up and, when it is free or the user said to give it again,
//    records the action as under way. A second run of the same address sees that row and is
//    refused, naming the other run's file and start time. The outcome completes the row.
//  - An address counts as given when it was programmed, and when an exchange was cut short
//    after its last block went out (the transmitter may hold it).
//  - A row under way belongs to one process, known by the boot, its process id and the
//    process's start time (/proc/<pid>/stat): a process id taken again by another program, or
//    after a reboot, is not mistaken for the run. When the register opens, and again before
//    each reservation, a row under way whose process is gone is taken as interrupted.
//
// Write-ahead logging, full sync on every commit, the schema's version in user_version.
// Anything the database refuses raises RegisterError with the reason: the caller decides,
// nothing here is silent.

#include "base/errors.h"
#include "journal/journal.h"
#include "systems/address.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace nx410 {

class SharedRegister;

// The register could not be opened, read or written; the text names the file and the reason.
class RegisterError : public FileError {
public:
    using FileError::FileError;
};

// The team's register on its server could not be used (out of reach, a wrong password, the server
// restarting): the text names the server and the reason. The local register is fine.
class TeamRegisterUnreachable : public RegisterError {
public:
    using RegisterError::RegisterError;
};

// An address this laptop gave without the team's check, found given by a colleague as well when
// the row reached the server.
struct RegisterConflict {
    qint64 row = -1; // this register's row
    QString action; // the settings file's extension ("mul")
    QByteArray record; // the settings as sent (the address's texts come from it)
    QString file;
    QString installer; // this laptop's name, as the row went to the server
    QDateTime time; // when this laptop gave it
    QString otherInstaller; // the colleague
    QDateTime otherTime; // when the colleague gave it (or began to)
};

// A row of this register as it goes to the team's server after the fact: programmed without
// the team's check (`teamRow` empty), or an outcome the server did not hear (`teamRow` set).
struct UnsentRow {
    qint64 row = -1;
    QString origin; // "<this register's id>:<row>", once on the server
    std::optional<qint64> teamRow;
    std::optional<TransmitterAddress> address;
    QString time;
    qint64 msecs = 0;
    QString action, file, system, transmitter, version, result, message, blocks;
    QByteArray record;
    std::optional<QString> line;
    bool given = false;
    bool lastBlock = false;
    QString started;
};

// What the server made of an unsent row.
struct SentRow {
    qint64 teamRow = -1;
    // A colleague holds the address: who and when.
    std::optional<QString> otherInstaller;
    QDateTime otherTime;
};

// The last time an address was given.
struct GivenBefore {
    qint64 row = -1;
    QDateTime time;
    QString file;
    // Not programmed to the end: the exchange was cut short after its last block went out.
    bool interrupted = false;
    // Who gave it, in the team's register on a server; empty in the local register.
    QString installer{};
};

// A run of an address under way in this or another process.
struct RunUnderWay {
    qint64 row = -1;
    QString file;
    QDateTime started;
    qint64 pid = 0;
    // Whose run it is, in the team's register on a server; empty in the local register.
    QString installer{};
};

class Register {
public:
    // The schema this program writes and reads.
    static constexpr int kSchemaVersion = 3;
    // "register.sqlite" in the folder of the journal at `journalPath`.
    static QString pathBeside(const QString& journalPath);

    explicit Register(QString path);
    ~Register();
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

    const QString& path() const { return path_; }
    // Opens the database (creating it and its folder when needed), sets it up and takes the
    // rows of runs whose process is gone as interrupted. Raises RegisterError.
    void open();
    bool isOpen() const { return db_ != nullptr; }

    // The journal at `journalPath`, read into the register once (the register remembers it was
    // read; the file is left as it was). A damaged line is skipped and named by its number.
    struct Import {
        bool done = false; // false: read before, nothing done now
        qint64 entries = 0;
        QList<qint64> damagedLines; // 1-based line numbers
    };
    Import importJournalOnce(const QString& journalPath);

    // The team's register on a server (shared_register.h). From then on the server decides each
    // reservation of an address and its last giving; this register keeps its own copy of every
    // row. A row's later changes (last block, outcome) go to the server as well; should the
    // server fail then, the local row is complete all the same.
    // The reservation, when the server cannot be reached, raises TeamRegisterUnreachable: the
    // caller asks whether to go on with reserveWithoutTeam. A row the server did not hear of
    // (programmed without it, or its outcome not written there) is kept as not yet sent, and
    // sent by sendUnsent: before each reservation, after each outcome, and whenever the caller
    // asks (program start, `register sync`).
    void attachShared(std::unique_ptr<SharedRegister> shared);
    SharedRegister* shared() const { return shared_.get(); }

    // The last time the address was given, a lookup by index (on the server, when shared).
    std::optional<GivenBefore> lastGiven(const TransmitterAddress& address);

    // The reservation. `acceptedGiven`: the given row the user agreed to give again (or any, with
    // `again`). Reserved: the row under way; Busy: another run holds the address; Given: the
    // address was given (again, or since the user was asked) and nobody agreed.
    struct Reservation {
        enum class Kind { Reserved, Busy, Given } kind = Kind::Reserved;
        qint64 row = -1;
        std::optional<RunUnderWay> other;
        std::optional<GivenBefore> given;
    };
    Reservation reserve(const TransmitterAddress* address, const JournalEntry& start, bool again,
                        std::optional<qint64> acceptedGiven);
    // The reservation in this register alone, with no check of what was given (the user said to
    // go on without the team's register, which could not be reached): refused only by a run of
    // the address under way on this laptop. With a team's register attached, the row is kept as
    // not yet sent.
    Reservation reserveWithoutTeam(const TransmitterAddress* address, const JournalEntry& start);
    // The last block's step began: should the run end without an outcome, the transmitter may
    // hold the address.
    void lastBlockBegun(qint64 row);
    // The outcome completes the row: the entry as the journal holds it, and whether the
    // address counts as given.
    void complete(qint64 row, const JournalEntry& entry, bool given);
    // A row the outcome never completed (the action ended by an error before its outcome was
    // known) is taken as interrupted, given when its last block's step began.
    void abandon(qint64 row);

    // The register as journal.csv holds it: the header, then each completed action's line, in
    // the order they were recorded, "\r\n" after each; handed over a piece at a time, in
    // constant memory. False when the sink refused a piece.
    bool exportCsv(const std::function<bool(const char* data, qint64 size)>& sink);
    // Completed actions, oldest first (for the readers that want entries).
    qint64 count();
    // Changes by any connection since this one opened (PRAGMA data_version).
    qint64 dataVersion();

    // The rows not yet sent to the team's server, oldest first, as far as it can be reached. A
    // given row whose address a colleague holds on the server goes there all the same (not
    // holding it, marked as a conflict) and is marked here. Never raises for the server: the
    // reason it could not be reached (or refused) is the failure, and the rest stay unsent.
    struct Sending {
        qint64 sent = 0;
        qint64 unsent = 0; // left after this
        QList<RegisterConflict> conflicts; // found now
        QString failure;
    };
    Sending sendUnsent();
    // Rows kept as not yet sent (a row under way not counted).
    qint64 unsentCount();
    // The conflicts this register knows, oldest first: all of them, or those the window has not
    // shown yet, or those `register sync` has not told yet (each marked by markConflicts).
    enum class Conflicts { All, NotShown, NotTold };
    QList<RegisterConflict> conflicts(Conflicts which = Conflicts::All);
    void markConflicts(Conflicts which);

    // This process as the rows under way name it ("<boot id>:<pid>:<start time>").
    static QString processKey(qint64 pid);

private:
    void exec(const char* sql);
    [[noreturn]] void fail(const QString& what) const;
    void sweepDeadRuns();
    void upgrade(qint64 from);
    Reservation reserveHere(const TransmitterAddress* address, const JournalEntry& start, bool again,
                            std::optional<qint64> acceptedGiven);
    std::optional<GivenBefore> lastGivenHere(const TransmitterAddress& address);
    // The server's row of a local row, when it has one.
    std::optional<qint64> sharedRow(qint64 row);
    void setTeamRow(qint64 row, std::optional<qint64> teamRow, bool unsent);
    // After a row's change the server did not take: kept to be sent.
    void markUnsent(qint64 row);
    QString registerId();

    QString path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<SharedRegister> shared_;
};

} // namespace nx410
