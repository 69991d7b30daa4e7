#pragma once
// A system names each of its fields once, in a list macro in its header:
//
//   #define NX410_MY_FIELDS(F) F(Nr_sys) F(Nr_nad) ...
//   enum Field : int { NX410_MY_FIELDS(NX410_FIELD_ENUMERATOR) };
//   inline constexpr std::array kFieldNames = {NX410_MY_FIELDS(NX410_FIELD_NAME)};
//
// The list's order is the order of the field table, and the order in which a load sets the
// fields. Its table then gives one row per field, keyed by the enumerator: the field as a
// FieldSpec (its name left out; it comes from the list) and where the record keeps it.
// makeFieldTable() places the rows and derives the record's slots; a field without a row, a
// row given twice or a slot that does not fit its field's kind stops the build.

#include "systems/field_table.h"
#include "systems/settings_record.h"

#include <array>
#include <cstddef>
#include <span>

#define NX410_FIELD_ENUMERATOR(name) name,
#define NX410_FIELD_NAME(name) #name,

namespace nx410 {

// Where the record keeps a field: a text's length byte and capacity, a check box's byte, a
// radio group's 32-bit index. A field without one is not stored.
struct Stored {
    int offset = -1;
    int capacity = 0; // texts only
};
constexpr Stored storedAt(int offset, int capacity = 0) { return {offset, capacity}; }
inline constexpr Stored kNotStored{};

struct FieldRow {
    int field;
    FieldSpec def;
    Stored stored;
};

template <std::size_t N>
struct FieldTable {
    std::array<FieldSpec, N> fields{};
    std::array<RecordSlot, N> storedSlots{};
    std::size_t storedCount = 0;

    constexpr std::span<const RecordSlot> record() const { return {storedSlots.data(), storedCount}; }
};

template <std::size_t N, std::size_t R>
constexpr FieldTable<N> makeFieldTable(const std::array<const char*, N>& names, const FieldRow (&rows)[R])
{
    static_assert(R == N, "every field of the list needs exactly one row");
    FieldTable<N> table{};
    std::array<const FieldRow*, N> byField{};
    for (const FieldRow& row : rows) {
        if (row.field < 0 || static_cast<std::size_t>(row.field) >= N)
            throw "a row names no field of the list";
        const auto f = static_cast<std::size_t>(row.field);
        if (byField[f])
            throw "a field has two rows";
        byField[f] = &row;
    }
    for (std::size_t f = 0; f < N; ++f) {
        const FieldRow& row = *byField[f];
        table.fields[f] = row.def;
        table.fields[f].name = names[f];
        if (row.stored.offset < 0)
            continue;
        RecordSlot::Kind kind = RecordSlot::Kind::Text;
        switch (row.def.kind) {
        case FieldKind::Masked:
            if (row.stored.capacity <= 0)
                throw "a stored text needs its capacity";
            kind = RecordSlot::Kind::Text;
            break;
        case FieldKind::Check: kind = RecordSlot::Kind::Check; break;
        case FieldKind::Radio: kind = RecordSlot::Kind::Item; break;
        }
        if (kind != RecordSlot::Kind::Text && row.stored.capacity != 0)
            throw "only a text has a capacity";
        table.storedSlots[table.storedCount++] = {static_cast<int>(f), kind, row.stored.offset, row.stored.capacity};
    }
    return table;
}

template <std::size_t N>
constexpr FieldTable<N> makeFieldTable(const std::array<const char*, N>& names, const std::array<FieldRow, N>& rows)
{
    FieldRow plain[N] = {};
    for (std::size_t i = 0; i < N; ++i)
        plain[i] = rows[i];
    return makeFieldTable(names, plain);
}

} // namespace nx410
