#pragma once
// The journal held compactly, for readers of a journal of years (10^5 lines, some 30 MB): one
// pass over the file keeps each entry's fields as bytes in one buffer with a small row of
// offsets, a case-folded copy of the texts a filter searches, and the index of the addresses
// given by successful programmings. A field becomes a QString only when someone asks for it
// (a table cell when it is drawn). JournalFollower reads the file into a store and, later, only
// the lines appended since; a file that shrank or was replaced is read afresh. No widgets here.

#include "journal/journal.h"
#include "systems/address.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nx410 {

// The address of a system action from what the journal holds of it (its action and its
// settings record, the numbers taken as the blocks carry them, see systems/address.h); nullopt
// for the frequency actions, which give no address, and for a record that holds none.
std::optional<TransmitterAddress> addressOf(const QString& action, const QByteArray& record);
std::optional<TransmitterAddress> addressOf(const JournalEntry& entry);

// When and from which settings file an address was last programmed successfully.
struct GivenAddress {
    QDateTime time;
    QString file;
    // Not programmed to the end: the exchange was cut short after its last block went out, so
    // the transmitter may hold the address.
    bool interrupted = false;
    // Who gave it, in the team's register on a server; empty on this laptop alone.
    QString installer{};
};

class JournalStore {
public:
    // The fields held as text, in the order of the table's columns that show them.
    enum class Text { File, System, Transmitter, Version, Message, Blocks };
    // What the store keeps of each line: everything (the journal window), or only the index of
    // addresses given (the programming actions' check, which must not hold a journal of years).
    enum class Keep { Everything, AddressesOnly };

    explicit JournalStore(Keep keep = Keep::Everything);

    qsizetype size() const { return static_cast<qsizetype>(rows_.size()); }
    // Nothing kept, neither entries nor addresses.
    bool isEmpty() const { return rows_.empty() && given_.empty(); }

    // Parses one line (without its line end) and keeps it (with Keep::AddressesOnly only its
    // address, when it is a success); false for a damaged line or the header, which are not kept.
    bool addLine(const char* line, qsizetype size);
    // Forgets every entry and gives the memory back.
    void clear();
    // Makes room for the entries of a file of this size at once, rather than growing by steps.
    void reserveFor(qint64 fileBytes);

    // One entry's fields.
    QString text(qsizetype row, Text field) const;
    QByteArray textBytes(qsizetype row, Text field) const;
    // The same bytes in place, valid until the store changes (sorting compares them).
    std::string_view textView(qsizetype row, Text field) const;
    QDateTime time(qsizetype row) const;
    qint64 msecsSinceEpoch(qsizetype row) const { return rows_[static_cast<std::size_t>(row)].msecs; }
    // "2026-12-15 08:05:00": the time as it was written, in its own offset.
    QString timeText(qsizetype row) const;
    // Index into journalActions().
    int action(qsizetype row) const { return rows_[static_cast<std::size_t>(row)].action; }
    QString actionName(qsizetype row) const;
    JournalResult result(qsizetype row) const
    {
        return static_cast<JournalResult>(rows_[static_cast<std::size_t>(row)].result);
    }
    QByteArray record(qsizetype row) const;
    // The whole entry, as Journal::read() gives it.
    JournalEntry entry(qsizetype row) const;

    // The entries whose texts hold `needle` in any of the table's columns, ignoring case:
    // `titles` are the column texts the table shows for actions and results (indexed by
    // action and by result), searched once each. One pass over the folded texts; sets
    // matches[i] for i >= from (the vector is resized to size()).
    void match(const QString& needle, const QStringList& actionTitles, const QStringList& resultTitles,
               std::vector<char>& matches, qsizetype from = 0) const;

    // The last successful programming of the address, if any: a lookup, never a scan.
    std::optional<GivenAddress> lastSuccess(const TransmitterAddress& address) const;

    // Bytes held (the buffers' capacity, the rows and the index), for the window's budget.
    qint64 memoryBytes() const;

private:
    static constexpr int kTexts = 7; // the six texts and the record
    struct Row {
        qint64 msecs; // UTC
        qint32 offset; // seconds east of UTC, as written
        quint32 ends[kTexts]; // where each field ends in bytes_; the first begins at the previous row's end
        quint32 folded; // where the row's folded texts begin in folded_
        quint8 action;
        quint8 result;
    };
    // When and from which file an address was last given (the file's name as the journal holds it).
    struct Given {
        qint64 msecs;
        qint32 offset;
        std::string file;
    };
    std::pair<quint32, quint32> span(qsizetype row, int field) const;
    void indexSuccess(int action, std::string_view file, std::string_view recordHex, qint64 msecs, qint32 offset);

    std::vector<Row> rows_;
    std::string bytes_; // every entry's fields, unquoted and restored, the record as bytes
    std::string folded_; // per entry: its time, texts and separators, case-folded
    std::unordered_map<std::string, Given> given_; // address key -> its last successful programming
    Keep keep_;
    std::vector<QByteArray> actionNames_; // journalActions() as UTF-8
    quint32 bytesBegin_ = 0;
    std::string scratch_[10]; // quoted fields of the line being read, unquoted
};

// Reads the journal file into a store, then follows it. The file is named by its path and
// never followed through a link; it must be a regular file (FileError otherwise, with the
// reason other files give). A missing file reads as empty.
class JournalFollower {
public:
    explicit JournalFollower(QString path);

    struct Progress {
        bool restarted = false; // the store was cleared: the file shrank, was replaced or went away
        bool atEnd = false; // nothing more to read for now
        qsizetype added = 0; // entries added to the store
        int skipped = 0; // damaged lines passed over
    };
    // Reads up to `budget` bytes more (all when negative) and adds the whole lines among them
    // to the store. A line not ended yet waits for its end.
    Progress readMore(JournalStore& store, qint64 budget = -1);
    // Starts over at the file's beginning (the store is the caller's to clear).
    void reset();
    // The file's size when last read.
    qint64 readUpTo() const { return offset_; }
    // Every byte read from the file so far, restarts included (a follower that rescans shows it).
    qint64 bytesRead() const { return bytesRead_; }

private:
    QString path_;
    bool known_ = false;
    quint64 device_ = 0;
    quint64 inode_ = 0;
    qint64 offset_ = 0;
    qint64 bytesRead_ = 0;
    bool first_ = true;
    std::string pending_; // a line not yet ended
};

} // namespace nx410
