#pragma once
// What the two Centurion panels (NR4-K3 and MULTI) share: the same nineteen fields with the
// same rules, the same block and the same 64-byte record. They differ in names, some hints,
// the quarter-hour field's mask and place, the input role labels, the order of "Załaduj" and
// "Zapisz" in the tab order, and one flag bit of the block; a Variant holds those differences
// and the builders below turn it into the tables.

#include "link/session.h"
#include "systems/field_rows.h"
#include "systems/range_text.h"
#include "systems/system.h"

#include <array>
#include <span>
#include <utility>

namespace nx410 {
class Panel;
}

namespace nx410::centurion {

// Both panels' fields, in the order of their tables (which is the record's order).
enum Field : int {
    SystemNumber,
    TransmitterNumber,
    Codes,
    TestRepeats,
    AlarmRepeats,
    TestPeriod,
    AlarmTime,
    MainsHours,
    MainsQuarters,
    MainsAlarm,
    Repeaters,
    Input1,
    Input2,
    Input3,
    Input4,
    Input5,
    Input6,
    Input7,
    Input8,
};
inline constexpr int kFieldCount = Input8 + 1;
inline constexpr int kMaskedCount = MainsQuarters + 1;
// Fourteen field labels, units and headings, eight "Wejście" labels, eight role labels.
inline constexpr int kLabelCount = 30;
inline constexpr int kRecordSize = 64;

// The numbers of the address: the fields' rules, messages, resets and captions and the series
// top follow from these.
inline constexpr int kHighestSystem = 511;
inline constexpr int kHighestTransmitter = 255;
inline constexpr TransmitterNumberSpec kTransmitterNumber{
    .field = TransmitterNumber, .base = 10, .highest = kHighestTransmitter};

// Each panel's names come from its own field list; they stand in this order.
using Names = std::array<const char*, kFieldCount>;

struct Variant {
    std::array<const char*, kFieldCount> hints; // the inputs' entries included
    const char* quarterMask;
    int quarterX; // the quarter-hour field's x
    int twoDigitWidth; // codes, alarm repetitions, alarm time
    std::array<const char*, 8> roleTexts;
    std::array<QPoint, 8> rolePlaces;
    std::array<const char*, kLabelCount> labelNames;
    const char* programButton;
    const char* cancelButton;
    const char* loadButton;
    const char* saveButton;
    bool loadBeforeSave; // order of the two file buttons in the tab order
    bool multiFlag; // bit 7 of index 2
};

namespace detail {

constexpr const char* kInputHint = "NC - normalnie zwarte;  NO - normalnie otwarte";

// A masked field, stored as a text of `capacity` characters at `offset`.
constexpr FieldRow masked(const Variant& v, Field f, const char* mask, const char* start, QRect place, Stored stored,
                          std::optional<FieldRule> rule = std::nullopt)
{
    return {f, {nullptr, FieldKind::Masked, mask, start, v.hints[f], place, nullptr, true, rule}, stored};
}
constexpr FieldRow check(const Variant& v, Field f, int y, const char* caption, int offset)
{
    return {
        f, {nullptr, FieldKind::Check, nullptr, "1", v.hints[f], QRect(254, y, 191, 17), caption}, storedAt(offset)};
}
constexpr FieldRow input(const Variant& v, int k)
{
    const int f = Input1 + k - 1;
    return {f,
            {nullptr, FieldKind::Radio, nullptr, "1", v.hints[f], QRect(72, 94 + 32 * (k - 1), 49, 33)},
            storedAt(32 + 4 * (k - 1))};
}

} // namespace detail

// The panel's fields and where the 64-byte record keeps them. Every rule runs on leaving its
// field; a too large number is replaced by the largest one allowed, and nothing has a lower
// bound. One-character texts keep a capacity of two, so their second character byte stays 0;
// the byte before the inputs is padding.
inline constexpr auto kHighestSystemText = numberText<kHighestSystem>();
inline constexpr auto kHighestTransmitterText = numberText<kHighestTransmitter>();
inline constexpr auto kSystemMessage = "Wartość maksymalna numeru sieci - " + kHighestSystemText + "!";
inline constexpr auto kTransmitterMessage = "Wartość maksymalna numeru nadajnika - " + kHighestTransmitterText + "!";
inline constexpr auto kSystemCaption = "Numer systemu (" + numberText<0, 10, 3>() + "-" + kHighestSystemText + "):";
inline constexpr auto kTransmitterCaption =
    "Numer abonenta (" + numberText<0, 10, 3>() + "-" + kHighestTransmitterText + "):";

constexpr std::array<FieldRow, kFieldCount> makeRows(const Variant& v)
{
    using detail::masked;
    const int w2 = v.twoDigitWidth;
    return {{
        masked(v, SystemNumber, "000;1;_", "001", QRect(154, 24, 27, 21), storedAt(0, 3),
               exitNumberAbove(kHighestSystem, kSystemMessage.c_str(), kHighestSystemText.c_str())),
        masked(v, TransmitterNumber, "000;1;_", "001", QRect(400, 24, 27, 21), storedAt(4, 3),
               exitNumberAbove(kHighestTransmitter, kTransmitterMessage.c_str(), kHighestTransmitterText.c_str())),
        masked(v, Codes, "00;1;_", "18", QRect(400, 64, w2, 21), storedAt(8, 2),
               exitNumberAbove(30, "Maksymalna ilość paczek - 30!", "30")),
        masked(v, TestRepeats, "0;1;_", "4", QRect(400, 88, 19, 21), storedAt(11, 2)),
        masked(v, AlarmRepeats, "00;1;_", "10", QRect(400, 112, w2, 21), storedAt(14, 2),
               exitNumberAbove(15, "Wartość maksymalna - 15 !", "15")),
        masked(v, TestPeriod, "000;1;_", "030", QRect(400, 144, 27, 21), storedAt(17, 3),
               exitNumberAbove(255, "Wartość maksymalna - 255!", "255")),
        masked(v, AlarmTime, "00;1;_", "10", QRect(400, 168, w2, 21), storedAt(21, 2)),
        masked(v, MainsHours, "0;1;_", "2", QRect(400, 192, 19, 21), storedAt(24, 2)),
        masked(v, MainsQuarters, v.quarterMask, "0", QRect(v.quarterX, 192, 19, 21), storedAt(27, 1),
               exitFirstCharAbove('3', "Wpisz wartość z zakresu 0-3", "0")),
        detail::check(v, MainsAlarm, 238, "Alarm zaniku zasilania aktywny:", 29),
        detail::check(v, Repeaters, 262, "Włączona praca przez retransmitery:", 30),
        detail::input(v, 1),
        detail::input(v, 2),
        detail::input(v, 3),
        detail::input(v, 4),
        detail::input(v, 5),
        detail::input(v, 6),
        detail::input(v, 7),
        detail::input(v, 8),
    }};
}

// Every caption stands with its top at its place.
constexpr std::array<LabelSpec, kLabelCount> makeLabels(const Variant& v)
{
    std::array<LabelSpec, kLabelCount> labels{};
    constexpr std::array<LabelSpec, 14> fixed{{
        {nullptr, kSystemCaption.c_str(), {20, 32}},
        {nullptr, kTransmitterCaption.c_str(), {256, 32}},
        {nullptr, "Liczba kodów w telegramie:", {256, 72}},
        {nullptr, "Liczba powtórzeń testu:", {256, 96}},
        {nullptr, "Liczba powtórzeń alarmu:", {256, 120}},
        {nullptr, "Czas powtarzania testów:", {256, 152}},
        {nullptr, "[min.]", {432, 152}},
        {nullptr, "Czas powtarzania alarmów:", {256, 176}},
        {nullptr, "[s]", {432, 176}},
        {nullptr, "Opóźnienie zaniku zasilania:", {256, 200}},
        {nullptr, "[h]", {432, 200}},
        {nullptr, "[kwd]", {480, 200}},
        {nullptr, "Konwencja wejść", {84, 60}},
        {nullptr, "NC / NO", {76, 80}},
    }};
    constexpr std::array<const char*, 8> inputs{
        "Wejście 1:", "Wejście 2:", "Wejście 3:", "Wejście 4:", "Wejście 5:", "Wejście 6:", "Wejście 7:", "Wejście 8:"};
    std::size_t n = 0;
    for (const LabelSpec& l : fixed)
        labels[n++] = l;
    for (int k = 0; k < 8; ++k)
        labels[n++] = {nullptr, inputs[k], {8, 108 + 32 * k}};
    for (int k = 0; k < 8; ++k)
        labels[n++] = {nullptr, v.roleTexts[k], v.rolePlaces[k]};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i].name = v.labelNames[i];
    return labels;
}

// "Programuj", the fields and inputs, "Anuluj", the two check boxes, the two file buttons.
constexpr std::array<TabStop, kFieldCount + 4> makeTabOrder(const Variant& v)
{
    std::array<TabStop, kFieldCount + 4> order{
        PanelButton::Program,
        SystemNumber,
        TransmitterNumber,
        Codes,
        TestRepeats,
        AlarmRepeats,
        TestPeriod,
        AlarmTime,
        MainsHours,
        MainsQuarters,
        Input1,
        Input2,
        Input3,
        Input4,
        Input5,
        Input6,
        Input7,
        Input8,
        PanelButton::Cancel,
        MainsAlarm,
        Repeaters,
        PanelButton::Load,
        PanelButton::Save,
    };
    if (!v.loadBeforeSave)
        std::swap(order[kFieldCount + 2], order[kFieldCount + 3]);
    return order;
}

// Both panels' keys in settings as text (nx410ctl show/set), with the inputs' items as the
// column heading names them. Scripts depend on these: a key, once given, stays.
inline constexpr FieldKey kKeys[] = {
    {SystemNumber, "numer_systemu"},
    {TransmitterNumber, "numer_nadajnika"},
    {Codes, "liczba_kodow"},
    {TestRepeats, "powtorzenia_testu"},
    {AlarmRepeats, "powtorzenia_alarmu"},
    {TestPeriod, "czas_testu_min"},
    {AlarmTime, "czas_alarmow_s"},
    {MainsHours, "opoznienie_zasilania_h"},
    {MainsQuarters, "opoznienie_zasilania_kwd"},
    {MainsAlarm, "alarm_zaniku_zasilania"},
    {Repeaters, "retransmitery"},
    radioKey(Input1, "wejscie_1", "NC", "NO"),
    radioKey(Input2, "wejscie_2", "NC", "NO"),
    radioKey(Input3, "wejscie_3", "NC", "NO"),
    radioKey(Input4, "wejscie_4", "NC", "NO"),
    radioKey(Input5, "wejscie_5", "NC", "NO"),
    radioKey(Input6, "wejscie_6", "NC", "NO"),
    radioKey(Input7, "wejscie_7", "NC", "NO"),
    radioKey(Input8, "wejscie_8", "NC", "NO"),
};

// The parameter block in wire form; `multiFlag` sets bit 7 of index 2.
Block encode(const Panel& panel, bool multiFlag);

} // namespace nx410::centurion
