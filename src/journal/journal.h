#pragma once
// The commissioning journal: one line per programming action in journal.csv, in the user's
// data folder, so that after a morning on site the installer can tell the monitoring station
// which transmitter number went where. The file is CSV as spreadsheets read it (RFC 4180,
// UTF-8, a header row), written one whole line at a time and flushed at once. Writing never
// throws: a journal that cannot be written must not stop a programming action. Reading skips
// a damaged line and goes on.
//
// No secret ever reaches the journal: the blocks are written with every code and PIN byte as
// "**" (the flow marks them), and nothing else the journal holds comes from the PIN dialog.

#include "link/receiver.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace nx410 {

// What came of an action: every block verified, the PIN not given, anything else, or the
// exchange stopped by a signal.
enum class JournalResult {
    Ok,
    Cancelled, // the PIN was not given: the user chose not to program
    Failed,
    Interrupted // a signal (Ctrl+C, a termination) stopped the exchange part way
};

// Each result once: the word journal.csv stores and its words for the journal window, the
// commissioning sheet and nx410ctl's line on standard error (empty where the exchange's own
// outcome gives the words, as "błąd w bloku 2").
struct JournalResultWords {
    JournalResult result;
    const char* stored;
    const char* window;
    const char* sheet;
    const char* ctl;
};
const std::array<JournalResultWords, 4>& journalResults();
const JournalResultWords& journalResultWords(JournalResult result);

// A PIN not given and an interrupted exchange are both stored as "cancelled", as the journal
// has always written them. Read back, a "cancelled" line whose message says the programming was
// interrupted (kInterruptedMark, the stem of "przerwane" and "przerwano") is Interrupted, any
// other Cancelled.
inline const QString kInterruptedMark = QStringLiteral("przerwan");
QString journalResultName(JournalResult result); // "ok", "cancelled", "failed"
std::optional<JournalResult> journalResultFromName(const QString& name, const QString& message = {});

// The action column for the two frequency actions; a system action uses the system's id
// (its settings file's extension: "okt", "dec", "vis", "nok", "mul").
inline const QString kFrequencyAction = QStringLiteral("frequency");
inline const QString kFactoryAction = QStringLiteral("factory");
// Every action name the journal knows, in the order of the menu.
QStringList journalActions();

// The detail line of the final message when the journal line could not be written.
inline const QString kJournalNotWritten = QStringLiteral("Nie udało się zapisać dziennika programowania.");

struct JournalEntry {
    QDateTime time; // local time with its offset from UTC
    QString action; // see journalActions()
    QString file; // the settings file's name without its folder; empty if none
    QString system; // as the panel shows it ("001"); empty for the frequency actions
    QString transmitter; // as the panel shows it ("017"); empty for the frequency actions
    QString version; // the transmitter's version reply; empty when none came
    JournalResult result = JournalResult::Failed;
    QString message; // the message the user was shown, line breaks as spaces
    QString blocks; // the blocks sent, masked (see formatBlock)
    QByteArray record; // system actions: the panel's settings record; else empty

    bool operator==(const JournalEntry&) const = default;
};

// The header row's columns, in order.
QStringList journalColumns();

// One block as ten upper-case hex bytes separated by blanks; bit i of `secret` set writes byte
// i as "**".
QString formatBlock(const Block& block, uint16_t secret);
// Blocks separated by " / ".
inline const QString kBlockSeparator = QStringLiteral(" / ");

// "2026-12-15T06:10:42+01:00": seconds, and the offset always written out (never "Z").
QString formatJournalTime(const QDateTime& time);
// The entry's ten fields as the file stores them.
QStringList journalFields(const JournalEntry& entry);

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled. The
// journal's own fields never hold a line break (see journalLine), so one line is one record.
QString csvField(const QString& field);
QString csvLine(const QStringList& fields);
// Splits one line into its fields; nullopt when the quoting is broken.
std::optional<QStringList> parseCsvLine(const QString& line);

// A field a spreadsheet would take for a formula (beginning with '=', '+', '-', '@', a tab or a
// carriage return) is written with a leading apostrophe, and read back without it; so is a
// field that already begins with apostrophes before such a character, so that every field
// reads back as it was.
QString defusedField(const QString& field);
QString restoredField(const QString& field);

// The entry as one line of the file, without the line end. Line breaks inside a field (a
// message, a file name) become blanks.
QString journalLine(const JournalEntry& entry);
// The entry a line holds; nullopt for the header, a damaged line or an unknown action or result.
std::optional<JournalEntry> parseJournalLine(const QString& line);

// Opens the journal at `path` for reading without following a link and without waiting for a
// writer: the descriptor, or -1 when there is no file. Raises FileError ("<path>: to nie jest
// zwykły plik") for anything but a regular file, or with the system's reason.
int openJournalForReading(const QString& path);

class Journal {
public:
    // The journal at `path`; the default is journal.csv in the user's data folder.
    explicit Journal(QString path = defaultPath());

    // ~/.local/share/nx410/journal.csv on Linux ($XDG_DATA_HOME/nx410 when set): the same file
    // for the window and nx410ctl, whatever the program's own name.
    static QString defaultPath();
    const QString& path() const { return path_; }

    // Appends the entry's line, with the header first when the file is new or empty, in one
    // write, flushed before it returns; creates the folder when needed. A file whose last byte
    // is not a line end (a line cut short) gets one first, so the new line stands whole. A
    // write that fails or stops short is cut back to where it began. Never through a link, never
    // to anything but a regular file. False when the line could not be written (the caller says
    // so in the message's details). Never throws. The file is never read (one byte at most).
    bool append(const JournalEntry& entry) const noexcept;

    // Every entry that reads back, oldest first. A missing file gives none; a damaged line is
    // skipped (`skipped`, when given, counts them). Raises FileError when the journal is not a
    // regular file (a FIFO, a folder, a link).
    QList<JournalEntry> read(int* skipped = nullptr) const;
    // The file's bytes as stored (empty when there is none). Raises FileError as read() does.
    QByteArray contents() const;
    // Hands the file's bytes as stored to `sink` a piece at a time, in constant memory; stops
    // with false when the sink returns false. A missing file hands nothing. Raises FileError
    // as read() does.
    bool streamTo(const std::function<bool(const char* data, qint64 size)>& sink) const;

private:
    QString path_;
};

} // namespace nx410
