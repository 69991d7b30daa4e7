#include "systems/settings_record.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/files.h"
#include "systems/panel.h"

#include <QFileInfo>
#include <QtEndian>

namespace nx410 {

namespace {

QString storedText(const QByteArray& record, const RecordSlot& slot)
{
    const char* at = record.constData() + slot.offset;
    const int length = std::min<int>(static_cast<uint8_t>(at[0]), slot.capacity);
    return fromCp1250(QByteArray(at + 1, length));
}

} // namespace

QByteArray encodeRecord(const RecordLayout& layout, const Panel& panel)
{
    QByteArray record(layout.size, '\0');
    for (const RecordSlot& slot : layout.entries) {
        char* at = record.data() + slot.offset;
        switch (slot.kind) {
        case RecordSlot::Kind::Text: {
            const QByteArray text = toCp1250(panel.plainText(slot.field)).left(slot.capacity);
            at[0] = static_cast<char>(text.size());
            std::copy(text.begin(), text.end(), at + 1);
            break;
        }
        case RecordSlot::Kind::Check: at[0] = panel.checked(slot.field) ? 1 : 0; break;
        case RecordSlot::Kind::Item:
            qToLittleEndian<qint32>(panel.item(slot.field), reinterpret_cast<uchar*>(at));
            break;
        }
    }
    return record;
}

void applyRecord(const RecordLayout& layout, const QByteArray& record, Panel& panel)
{
    if (record.size() < layout.size)
        throw FileError(QStringLiteral("record too short"));
    for (const RecordSlot& slot : layout.entries) {
        const char* at = record.constData() + slot.offset;
        switch (slot.kind) {
        case RecordSlot::Kind::Text: panel.setText(slot.field, storedText(record, slot)); break;
        case RecordSlot::Kind::Check: panel.setChecked(slot.field, at[0] != 0); break;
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
        const QString name = QString::fromUtf8(fields[slot.field].name);
        const char* at = record.constData() + slot.offset;
        switch (slot.kind) {
        case RecordSlot::Kind::Text: values.append({name, storedText(record, slot)}); break;
        case RecordSlot::Kind::Check: values.append({name, at[0] != 0 ? QStringLiteral("1") : QStringLiteral("0")}); break;
        case RecordSlot::Kind::Item:
            values.append({name, QString::number(qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(at)))});
            break;
        }
    }
    return values;
}

} // namespace nx410
