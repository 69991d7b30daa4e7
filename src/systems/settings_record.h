#pragma once
// The conventions all five settings files share. A file holds one fixed-size record and
// nothing else. Texts are length-prefixed Windows-1250 strings of fixed capacity (bytes after
// the last character are 0), a check box is one byte (1 or 0; any non-zero byte reads as
// checked), a radio group is its item index as a 32-bit little-endian signed integer, and
// every other byte is 0. The record is built from zero bytes field by field; a load sets the
// fields in the order of the record's table, so change rules see loaded values as typed ones.

#include "settings/record_file.h"
#include "systems/field_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <span>

namespace nx410 {

class Panel;

struct RecordSlot {
    enum class Kind { Text, Check, Item };
    int field; // index into the panel's field table
    Kind kind;
    int offset;
    int capacity; // texts only: characters after the length byte
};

struct RecordLayout {
    int size;
    std::span<const RecordSlot> entries; // in the order a load sets them
};

constexpr RecordSlot textSlot(int field, int offset, int capacity)
{
    return {field, RecordSlot::Kind::Text, offset, capacity};
}
constexpr RecordSlot checkSlot(int field, int offset) { return {field, RecordSlot::Kind::Check, offset, 0}; }
constexpr RecordSlot itemSlot(int field, int offset) { return {field, RecordSlot::Kind::Item, offset, 0}; }

// The panel as a record (texts are the fields' plain texts cut to their capacity).
QByteArray encodeRecord(const RecordLayout& layout, const Panel& panel);
// Sets the panel from a record of at least layout.size bytes, in slot order. A length byte
// above the capacity reads as the capacity; nothing outside a slot is ever read.
void applyRecord(const RecordLayout& layout, const QByteArray& record, Panel& panel);

// The record's values as stored, slot by slot in load order: texts as their characters,
// check boxes "0"/"1", radio groups their index. Names come from the panel's field table.
struct StoredValue {
    QString name;
    QString value;
};
QList<StoredValue> storedValues(const RecordLayout& layout, std::span<const FieldSpec> fields,
                                const QByteArray& record);

// Why `contents` (a whole settings file) is no record of this layout, in the user's words:
// shorter than the record, or a slot holding what no save of the system writes (a text's
// length above its capacity or bytes after its last character, a check box other than 0 or 1,
// a radio group other than -1, 0 or 1, a byte outside every slot that is not 0). Nothing when
// it fits; bytes after the record are the file's own (a save keeps them) and never refused.
std::optional<QString> recordMisfit(const RecordLayout& layout, const QByteArray& contents);

// The file's record, read by the same reader as readRecordFile() and refused (FileError naming
// the file, `systemName` and the misfit) when it does not fit the layout: for a command that
// will write the file back, so that a file of another system is never rewritten through this
// system's rules.
QByteArray readFittingRecordFile(const QString& path, const RecordLayout& layout, const QString& systemName);

} // namespace nx410
