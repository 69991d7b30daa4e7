/*
 * Translates between a panel's fields and the fixed-size byte record kept in a settings file, with
 * the slot table of a RecordLayout saying where each field lies. encodeRecord() writes a panel
 * out, applyRecord() and storedValues() read a record back through the same offsets, and
 * recordMisfit() judges a file's bytes before readFittingRecordFile() hands them on. Each of these
 * four functions except the last has its own switch over the slot kinds, so a change to how a kind
 * is stored has to be made in all of them.
 */
#include "systems/settings_record.h"
#include "base/printable.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/files.h"
#include "systems/panel.h"

#include <QFileInfo>
#include <QtEndian>
#include <vector>

namespace nx410 {

namespace {

QString storedText(const QByteArray& record, const RecordSlot& slot)
{
    const char* at = record.constData() + slot.offset;
    // The length byte is read as unsigned, since 200 in a signed char would be -56 and no usable
    // length. It is then limited to the slot: 200 in a slot of capacity 20 yields 20 characters,
    // so the copy stays inside the slot.
    const int length = std::min<int>(static_cast<uint8_t>(at[0]), slot.capacity);
    return fromCp1250(QByteArray(at + 1, length));
}

} // namespace

QByteArray encodeRecord(const RecordLayout& layout, const Panel& panel)
{
    // Starting from zeros matters: short texts leave the rest of their slot untouched and gaps
    // between slots are not written, yet recordMisfit() demands 0 in both places.
    QByteArray record(layout.size, '\0');
    for (const RecordSlot& slot : layout.entries) {
        char* at = record.data() + slot.offset;
        switch (slot.kind) {
        case RecordSlot::Kind::Text: {
            // The cut comes after the conversion because capacity counts Windows-1250 bytes. The
            // size must fit the single length byte, so a layout's capacity may not exceed 255.
            const QByteArray text = toCp1250(panel.plainText(slot.field)).left(slot.capacity);
            at[0] = static_cast<char>(text.size());
            std::copy(text.begin(), text.end(), at + 1);
            break;
        }
        case RecordSlot::Kind::Check:
            at[0] = panel.checked(slot.field) ? 1 : 0;
            break;
        case RecordSlot::Kind::Item:
            qToLittleEndian<qint32>(panel.item(slot.field), reinterpret_cast<uchar*>(at));
            break;
        }
    }
    return record;
}

void applyRecord(const RecordLayout& layout, const QByteArray& record, Panel& panel)
{
    // Checked before the first setter runs, so a short record leaves the panel untouched.
    if (record.size() < layout.size)
        throw FileError(QStringLiteral("record too short"));
    for (const RecordSlot& slot : layout.entries) {
        const char* at = record.constData() + slot.offset;
        switch (slot.kind) {
        case RecordSlot::Kind::Text:
            panel.setText(slot.field, storedText(record, slot));
            break;
        case RecordSlot::Kind::Check:
            panel.setChecked(slot.field, at[0] != 0);
            break;
        case RecordSlot::Kind::Item:
            panel.setItem(slot.field, qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(at)));
            break;
        }
    }
}

QList<StoredValue> storedValues(const RecordLayout& layout, std::span<const FieldSpec> fields, const QByteArray& record)
{
    if (record.size() < layout.size)
        throw FileError(QStringLiteral("record too short"));
    QList<StoredValue> values;
    for (const RecordSlot& slot : layout.entries) {
        // The index is not checked here: fields must be the same table the layout's slots were
        // written for.
        const QString name = QString::fromUtf8(fields[slot.field].name);
        const char* at = record.constData() + slot.offset;
        switch (slot.kind) {
        case RecordSlot::Kind::Text:
            values.append({name, storedText(record, slot)});
            break;
        case RecordSlot::Kind::Check:
            values.append({name, at[0] != 0 ? QStringLiteral("1") : QStringLiteral("0")});
            break;
        case RecordSlot::Kind::Item:
            values.append({name, QString::number(qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(at)))});
            break;
        }
    }
    return values;
}

std::optional<QString> recordMisfit(const RecordLayout& layout, const QByteArray& contents)
{
    if (contents.size() < layout.size)
        return text::kShorterThanRecord;
    const auto* bytes = reinterpret_cast<const uchar*>(contents.constData());
    // Marks the bytes that belong to some slot, so that the last loop can tell gaps from field
    // data.
    std::vector<bool> inSlot(static_cast<size_t>(layout.size), false);
    for (const RecordSlot& slot : layout.entries) {
        const uchar* at = bytes + slot.offset;
        const QString where = QStringLiteral("bajt %1").arg(slot.offset);
        int width = 0;
        switch (slot.kind) {
        case RecordSlot::Kind::Text: {
            width = 1 + slot.capacity;
            const int used = at[0];
            if (used > slot.capacity)
                return QStringLiteral("%1: tekst długości %2 w miejscu na %3 znak(i/ów)")
                    .arg(where)
                    .arg(used)
                    .arg(slot.capacity);
            // With capacity 3 and length 2 the slot is 4 bytes wide, so the byte at index 3 must
            // be 0.
            for (int i = 1 + used; i < width; ++i)
                if (at[i] != 0)
                    return QStringLiteral("bajt %1: znak za końcem tekstu").arg(slot.offset + i);
            break;
        }
        case RecordSlot::Kind::Check:
            width = 1;
            if (at[0] > 1)
                return QStringLiteral("%1: pole wyboru ma wartość %2 (zapisuje się 0 albo 1)").arg(where).arg(at[0]);
            break;
        case RecordSlot::Kind::Item: {
            width = 4;
            const auto item = qFromLittleEndian<qint32>(at);
            if (item < -1 || item > 1)
                return QStringLiteral("%1: grupa przycisków ma pozycję %2 (zapisuje się 0 albo 1)")
                    .arg(where)
                    .arg(item);
            break;
        }
        }
        for (int i = 0; i < width; ++i)
            inSlot[static_cast<size_t>(slot.offset) + static_cast<size_t>(i)] = true;
    }
    for (int i = 0; i < layout.size; ++i)
        if (!inSlot[static_cast<size_t>(i)] && bytes[i] != 0)
            return QStringLiteral("bajt %1 poza polami rekordu nie jest zerem").arg(i);
    return std::nullopt;
}

QByteArray readFittingRecordFile(const QString& path, const RecordLayout& layout, const QString& systemName)
{
    const QByteArray contents = readWholeRecordFile(path, layout.size);
    if (const auto misfit = recordMisfit(layout, contents))
        throw FileError(QStringLiteral("%1: to nie jest plik ustawień systemu %2 (%3); plik pozostał bez zmian")
                            .arg(forMessage(path), systemName, *misfit));
    // The file may be longer than the record; callers get exactly layout.size bytes, without the
    // tail.
    return contents.left(layout.size);
}

} // namespace nx410
