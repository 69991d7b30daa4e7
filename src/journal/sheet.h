#pragma once
// The commissioning sheet: an A4 PDF in Polish for the monitoring station, made with Qt's own
// PDF writer from data alone (a system's field table and a settings record, and the journal
// entry when there is one), so nx410ctl makes the same sheet as the window. It holds the title,
// the transmitter's address (the numbers the station files it under) together at the top, the
// date and time, the system, every parameter in words with its unit, the inputs as a table, the
// version reply and the result of the action, a picture of the panel drawn from the table's
// places with these values (without the panel's buttons), and lines for the two signatures.
// A working-frequency sheet names the slot chosen, a factory sheet the four frequencies; never
// a PIN or code. Every page ends with the date, the system, the transmitter number and
// "strona k z n", so a loose page still tells whose it is.
//
// Drawing text needs a QGuiApplication (the offscreen platform will do).

#include "frequency/blocks.h"
#include "journal/journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace nx410 {

struct SystemSpec;

struct SheetData {
    const SystemSpec* system = nullptr; // null for an action without a panel (frequency, factory)
    QByteArray record; // the system's settings record
    QDateTime time; // when the sheet's values were programmed or the sheet made
    QString file; // the settings file's name (shown when not empty)
    std::optional<JournalEntry> entry; // the action; absent when made from a file
    // Working-frequency selection: the slot chosen (absent when unknown).
    std::optional<frequency::FrequencySlot> slot;
    // Factory programming: the frequency each slot's block tuned the transmitter to ("158.9625"),
    // by slot A-D; empty for a block that was not sent.
    std::array<QString, 4> frequencies;
};

// The sheet of a journal entry (its system found by the action name; for the frequency actions
// the slot and the frequencies read from the blocks it sent, which never show a PIN or code),
// and of a settings file's record (no result fields, the time is now).
SheetData sheetForEntry(const JournalEntry& entry);
SheetData sheetForRecord(const SystemSpec& system, const QByteArray& record, const QString& file = {});

// One parameter of the panel in words: "Czas powtarzania testów:" with "12 godz. 0 kwadr.".
struct SheetLine {
    QString caption;
    QString value;
};
// The inputs as a table: a header row and one row per input.
struct SheetTable {
    QStringList header;
    QList<QStringList> rows;
};
// Everything the panel holds, derived from the field table's places: the fields beside each
// caption label (with the unit labels after them), and the rows that hold radio groups as the
// input table. The record is applied to a panel as a settings file load would.
struct SheetContents {
    QList<SheetLine> lines;
    SheetTable inputs;
};
SheetContents sheetContents(const SystemSpec& system, const QByteArray& record);

// The transmitter's address as the sheet's top shows it, in the station's order: transmitter
// number, system number, and LARS octal's group ("Numer nadajnika" 257, "Numer systemu" 3,
// "Grupa" C); captions without the panel's ranges. None for the frequency actions.
QList<SheetLine> sheetAddress(const SheetData& data);

// Writes the sheet; false when the file could not be written, with "<path>: <reason>" in
// `error`, as a FileError names a file.
bool writeSheet(const QString& path, const SheetData& data, QString* error = nullptr);

// The Polish name of an action ("LARS Oktalny", "Wybór częstotliwości pracy", ...) and of a result.
QString actionTitle(const QString& action);
QString resultTitle(JournalResult result);
// For an interrupted action: which blocks went out and which of them were verified.
QString interruptedBlocks(const JournalEntry& entry);

} // namespace nx410
