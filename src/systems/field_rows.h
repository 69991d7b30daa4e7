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
// Beside the rows, a key table gives each field its key for settings as text (nx410ctl show
// and set) and, for a radio group, the texts of its two items:
//
//   constexpr FieldKey kKeys[] = {{Nr_sys, "numer_systemu"}, radioKey(Wej1, "wejscie_1", "NC", "NO"), ...};
//
// makeFieldTable() places the rows and keys and derives the record's slots; a field without a
// row or a key, a row or key given twice, a key that is not lower-case ASCII or is used twice,
// a radio group without its item texts or a slot that does not fit its field's kind stops the
// build.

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

// A field's key in settings as text; a radio group also names its two items, left first.
struct FieldKey {
    int field;
    const char* key;
    const char* item0 = nullptr;
    const char* item1 = nullptr;
};
constexpr FieldKey radioKey(int field, const char* key, const char* item0, const char* item1)
{
    return {field, key, item0, item1};
}

namespace detail {

// A key: a lower-case ASCII letter, then lower-case letters, digits and "_".
constexpr bool isKeyText(const char* s)
{
    if (!s || !(s[0] >= 'a' && s[0] <= 'z'))
        return false;
    for (const char* p = s; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_'))
            return false;
    return true;
}

constexpr bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// An item's text: printable ASCII without blanks, so that it reads back as it is written.
constexpr bool isItemText(const char* s)
{
    if (!s || !*s)
        return false;
    for (const char* p = s; *p; ++p)
        if (*p <= ' ' || *p > '~' || *p == '"' || *p == '\\')
            return false;
    return true;
}

} // namespace detail

template <std::size_t N>
struct FieldTable {
    std::array<FieldSpec, N> fields{};
    std::array<RecordSlot, N> storedSlots{};
    std::size_t storedCount = 0;

    constexpr std::span<const RecordSlot> record() const { return {storedSlots.data(), storedCount}; }
};

template <std::size_t N, std::size_t R, std::size_t K>
constexpr FieldTable<N> makeFieldTable(const std::array<const char*, N>& names, const FieldRow (&rows)[R],
                                       const FieldKey (&keys)[K])
{
    static_assert(K == N, "every field of the list needs exactly one key");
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
    std::array<const FieldKey*, N> keyOf{};
    for (const FieldKey& k : keys) {
        if (k.field < 0 || static_cast<std::size_t>(k.field) >= N)
            throw "a key names no field of the list";
        if (keyOf[static_cast<std::size_t>(k.field)])
            throw "a field has two keys";
        if (!detail::isKeyText(k.key))
            throw "a key is lower-case ASCII: a letter, then letters, digits and _";
        for (const FieldKey& other : keys)
            if (&other != &k && other.key && detail::sameText(other.key, k.key))
                throw "two fields share a key";
        keyOf[static_cast<std::size_t>(k.field)] = &k;
    }
    for (std::size_t f = 0; f < N; ++f) {
        const FieldRow& row = *byField[f];
        table.fields[f] = row.def;
        table.fields[f].name = names[f];
        const FieldKey& key = *keyOf[f];
        table.fields[f].key = key.key;
        const bool radio = row.def.kind == FieldKind::Radio;
        if (radio != (key.item0 != nullptr) || radio != (key.item1 != nullptr))
            throw "a radio group, and only a radio group, names its two items";
        if (radio) {
            if (!detail::isItemText(key.item0) || !detail::isItemText(key.item1) ||
                detail::sameText(key.item0, key.item1))
                throw "a radio group's items are two different words";
            table.fields[f].items = {key.item0, key.item1};
        }
        if (row.stored.offset < 0)
            continue;
        RecordSlot::Kind kind = RecordSlot::Kind::Text;
        switch (row.def.kind) {
        case FieldKind::Masked:
            if (row.stored.capacity <= 0)
                throw "a stored text needs its capacity";
            kind = RecordSlot::Kind::Text;
            break;
        case FieldKind::Check:
            kind = RecordSlot::Kind::Check;
            break;
        case FieldKind::Radio:
            kind = RecordSlot::Kind::Item;
            break;
        }
        if (kind != RecordSlot::Kind::Text && row.stored.capacity != 0)
            throw "only a text has a capacity";
        table.storedSlots[table.storedCount++] = {static_cast<int>(f), kind, row.stored.offset, row.stored.capacity};
    }
    return table;
}

template <std::size_t N, std::size_t K>
constexpr FieldTable<N> makeFieldTable(const std::array<const char*, N>& names, const std::array<FieldRow, N>& rows,
                                       const FieldKey (&keys)[K])
{
    FieldRow plain[N] = {};
    for (std::size_t i = 0; i < N; ++i)
        plain[i] = rows[i];
    return makeFieldTable(names, plain, keys);
}

} // namespace nx410
