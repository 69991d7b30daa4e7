#pragma once
// The journal window's reading of the register, on a connection of its own: the entries (the
// actions with a journal line) a page at a time in any column's order, filtered by a text, and
// the entries completed since it last looked, by this process or another. Every order is read
// from an index of its column ending in the row's id (the schema's journal_* indexes), after the
// last row of the page before (the key and id it ended on), so a page costs the same whether
// the register holds 10^3 entries or 10^6; nothing is sorted and nothing is counted (the number
// of entries is kept in the register as rows gain their line). A filter is looked for in the
// rows of the order as they come, a bounded number of rows per call, so a caller can spread a
// long search over many calls and never wait long.
//
// No widgets here; the window holds what it shows. Raises RegisterError with the reason.

#include "journal/journal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace nx410 {

// The schema's statements that make the indexes the browser's orders read (see Register's
// upgrade).
std::vector<const char*> registerBrowserIndexes();

class RegisterBrowser {
public:
    // The window's columns, in its order.
    enum class Column { Time, Action, File, System, Transmitter, Version, Result, Message, Blocks };
    static constexpr int kColumns = 9;

    // A row's place in an order: its key in the sorted column, then its id.
    struct Key {
        qint64 id = 0;
        qint64 number = 0; // the time (UTC ms), or the rank of the action or the result
        std::string text; // a text column's bytes (the message without its leading blanks)
    };

    struct Order {
        Column column = Column::Time;
        bool descending = true;
        // For the action and result columns: their stored names in the order they show, first
        // to last ascending (the window sorts them by the titles it shows).
        QStringList ranked;
        // True when a comes before b in this order.
        bool before(const Key& a, const Key& b) const;
    };

    // What a filter looks for: `folded` (case-folded, UTF-8) in the entry's shown time, file,
    // system and transmitter numbers, version, message (without its leading blanks) and blocks;
    // or the entry's action or result among the names given (the window matched their titles).
    struct Filter {
        QByteArray folded;
        QStringList actions, results;
        bool isEmpty() const { return folded.isEmpty() && actions.isEmpty() && results.isEmpty(); }
    };

    // One entry as the window shows it: the texts as they were (the journal's line holds them
    // defused), the message as stored.
    struct Row {
        qint64 id = -1;
        QString time; // "2026-12-15 08:05:00", in the time's own offset
        QString action, result; // stored names
        QString file, system, transmitter, version, message, blocks;
        qsizetype recordSize = 0;
        // An address given without the team's check that a colleague gave too: the colleague
        // (empty: no conflict).
        QString conflictWith{};
    };

    // What a scan found: the entries that match, in the order; `last`, the last row looked at (the
    // next scan goes on after it; none when nothing was looked at); `atEnd`, no rows are left.
    struct Scan {
        std::vector<Key> found;
        std::optional<Key> last;
        bool atEnd = false;
        qint64 looked = 0;
    };

    explicit RegisterBrowser(QString path);
    ~RegisterBrowser();
    RegisterBrowser(const RegisterBrowser&) = delete;
    RegisterBrowser& operator=(const RegisterBrowser&) = delete;

    const QString& path() const { return path_; }
    // Opens the register for reading (it must exist: the register opens it first and brings
    // its schema up to date) and notes the present moment for completed().
    void open();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Looks at up to `budget` rows of the order after `after` (from the first when none) and
    // keeps those the filter finds, `want` at most.
    Scan scan(const Order& order, const Filter& filter, const std::optional<Key>& after, int want, int budget);
    // One entry's cells; nullopt when there is no such entry.
    std::optional<Row> row(qint64 id);
    // The entry as the journal holds it (for its sheet and its settings).
    std::optional<JournalEntry> entry(qint64 id);
    // The entry's key in the order.
    std::optional<Key> keyOf(qint64 id, const Order& order);
    // Whether the filter finds the row.
    static bool matches(const Row& row, const Filter& filter);

    // The number of entries, as the register keeps it.
    qint64 entries();
    // Changes by other connections since this one opened (PRAGMA data_version).
    qint64 dataVersion();
    // The entries completed since open() or the last call, oldest id first: new rows, and rows
    // that were under way when last looked at and have their line now.
    std::vector<qint64> completed();

    // The plan SQLite makes for a page in this order (tests check it reads an index).
    QString planOf(const Order& order, bool afterKey);

    // An entry with its number: the id of its row, which never changes (the numbers
    // `nx410ctl journal` shows and `nx410ctl sheet --entry` takes; a run that died leaves its
    // number unused), and its line as journal.csv holds it.
    struct Numbered {
        qint64 number = -1;
        QByteArray line;
        JournalEntry entry;
    };
    // The entries numbered after `after`, in the order of recording, `want` at most (a line
    // that does not read back as an entry is passed over).
    std::vector<Numbered> entriesAfter(qint64 after, int want);
    // The entry with the highest number among these actions (stored names), if any.
    std::optional<Numbered> lastEntry(const QStringList& actions);

private:
    [[noreturn]] void fail() const;

    QString path_;
    sqlite3* db_ = nullptr;
    qint64 seenUpTo_ = 0; // every row up to this id was looked at by completed()
    std::vector<qint64> underWay_; // rows under way then
};

} // namespace nx410
