/*
 * Describes one settings panel (fields, captions, tab order, saved record) and turns its contents
 * into a single ten-byte parameter block. The constant tables and the encoder come together in
 * kSystem. Przepis_okt reads the fields into ten plain values, packs group, system and transmitter
 * number into the last two, and hands all ten to toWire. Several limits in the field rules match
 * the room the encoder leaves for a value, so a limit and its place in the block must change
 * together.
 */
#include "systems/lars_octal/lars_octal.h"

#include "base/codepage.h"
#include "link/wire.h"
#include "systems/encoding.h"
#include "systems/numbers.h"
#include "systems/range_text.h"
#include "systems/panel.h"

#include <array>

namespace nx410::lars_octal {

namespace {

// The transmitter numbers: three octal digits. The field's rule, its hint, message and caption
// and the series top all follow from this one number.
constexpr int kHighestTransmitter = 0777;
constexpr auto kLowestText = numberText<0, 8, 3>();
constexpr auto kHighestText = numberText<kHighestTransmitter, 8, 3>();
// The field rule compares each typed character with this one digit, which works only while all
// digits of the top are equal. A top of 0377 would give '3' here and wrongly limit the last two
// digits as well.
constexpr char kHighestDigit = kHighestText.chars[0]; // every digit of the highest number is the top one
// The three joined texts stay at namespace scope because the tables below keep pointers from
// c_str(), which must remain valid as long as the tables do.
constexpr auto kTransmitterMessage = "Wartość oktalna " + kLowestText + "-" + kHighestText;
constexpr auto kTransmitterCaption = "Numer nadajnika (" + kLowestText + "-" + kHighestText + "):";
constexpr auto kTransmitterHint = "Wartość oktalna od " + kLowestText + " do " + kHighestText;

// Shared by the system number and both quarter-hour fields. Each of them has two bits in the
// block, so 3 is the highest value that fits.
constexpr const char* kRange03 = "Wpisz wartość z zakresu 0-3";
constexpr const char* kRange19 = "Dopuszczalne wartości z zakresu 1-9";
constexpr const char* kInputHint = "NC - normalnie zwarte;  NO - normalnie otwarte";
constexpr const char* kRestoreHint = "P - z sygnalizacją powrotu;  B - bez sygnalizacji powrotu";
constexpr const char* kTestHint = "Czas testów nadajnika";
constexpr const char* kMainsHint = "Czas opóźnienia sygnalizacji awarii zasilania";
using On = FieldRule::On;

// Input k's two groups: contact convention and restore reporting.
constexpr FieldRow input(int k, const char* start)
{
    // The field is found by counting on from Wej1_okt, so the header's list must keep the eight
    // inputs in a row. For k = 8 the group stands at y = 94 + 224 = 318 and its record entry at 32
    // + 28 = 60.
    return {Wej1_okt + k - 1,
            {nullptr, FieldKind::Radio, nullptr, start, kInputHint, QRect(72, 94 + 32 * (k - 1), 49, 33)},
            storedAt(32 + 4 * (k - 1))};
}
// Same row height as input(k), one column to the right. Item 0 is B and item 1 is P, so the start
// value "1" means that restores are reported. The entry for k = 8 lies at 64 + 28 = 92.
constexpr FieldRow restore(int k)
{
    return {Wej1AB_okt + k - 1,
            {nullptr, FieldKind::Radio, nullptr, "1", kRestoreHint, QRect(132, 94 + 32 * (k - 1), 49, 33)},
            storedAt(64 + 4 * (k - 1))};
}

// The offsets are the layout of saved files, so moving one makes existing files load wrongly. A
// text takes its length plus one byte: the three characters at 4 are followed by the next field at
// 8. Start texts use a blank for an empty position, so "  1" with the blank character "0" appears
// as 001.
constexpr FieldRow kRows[] = {
    {Nr_sys_okt,
     {nullptr, FieldKind::Masked, "9;1;0", " ", "Numer systemu - wartość 0-3", QRect(102, 24, 21, 21), nullptr, true,
      changeFirstCharAbove('3', kRange03, "")},
     storedAt(0, 1)},
    {Nr_grup_okt,
     {nullptr, FieldKind::Masked, ">L;1; ", "A", "Numer grupy - wartość A-P", QRect(204, 24, 21, 21), nullptr, true,
      firstCharRange(On::Change, 'A', 'P', "Wartość od A do P", "A", "P")},
     storedAt(2, 1)},
    {Nr_nad_okt,
     {nullptr, FieldKind::Masked, "999;1;0", "  1", kTransmitterHint.c_str(), QRect(400, 24, 27, 21), nullptr, true,
      changeAnyCharAbove(kHighestDigit, kTransmitterMessage.c_str(), "")},
     storedAt(4, 3)},
    {Licz_kod_okt,
     {nullptr, FieldKind::Masked, "0;1;0", "8", "Liczba paczek w telegramie (1-9)", QRect(400, 64, 19, 21), nullptr,
      true, firstCharRange(On::Change, '1', '9', kRange19, "8", "8")},
     storedAt(8, 1)},
    {Licz_test_okt,
     {nullptr, FieldKind::Masked, "0;1;0", "2", "Liczba powtórzeń telegramów testowych (1-9)", QRect(400, 88, 19, 21),
      nullptr, true, firstCharRange(On::Change, '1', '9', kRange19, "2", "2")},
     storedAt(10, 1)},
    {Licz_alarm_okt,
     {nullptr, FieldKind::Masked, "9;1;0", "5", "Liczba powtórzeń telegramów alarmowych (1-9)", QRect(400, 112, 19, 21),
      nullptr, true, firstCharRange(On::Change, '1', '9', kRange19, "4", "4")},
     storedAt(12, 1)},
    {Czas_testh_okt,
     {nullptr, FieldKind::Masked, "00;1;_", "12", kTestHint, QRect(400, 144, 21, 21), nullptr, true,
      exitNumberAbove(63, "Wartość maksymalna - 63!", "63")},
     storedAt(14, 2)},
    {Czas_test_okt,
     {nullptr, FieldKind::Masked, "9;1;0", " ", kTestHint, QRect(448, 144, 19, 21), nullptr, true,
      changeFirstCharAbove('3', kRange03, "0")},
     storedAt(17, 1)},
    {Czas_alarm_okt,
     {nullptr, FieldKind::Masked, "99;1;0", "1 ", "Czas pomiędzy kolejnymi telegramami", QRect(400, 168, 21, 21)},
     storedAt(19, 2)},
    {Czash_zas_okt, {nullptr, FieldKind::Masked, "9;1;0", "2", kMainsHint, QRect(400, 192, 19, 21)}, storedAt(22, 2)},
    {Czas_zas_okt,
     {nullptr, FieldKind::Masked, "9;1;0", " ", kMainsHint, QRect(448, 192, 19, 21), nullptr, true,
      changeFirstCharAbove('3', kRange03, "0")},
     storedAt(25, 1)},
    {Alarm_zas_akt,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie sygnalizacji awarii zasilania", QRect(254, 238, 191, 17),
      "Alarm zaniku zasilania aktywny:"},
     storedAt(27)},
    {Zerow_czas_test_okt,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie kasowania licznika czasu testu przez alarmy",
      QRect(254, 262, 191, 17), "Zerowanie czasu testu przez alarm:"},
     storedAt(28)},
    // Nothing in this tool switches the "N" mode on; the box shows it is there and off.
    {LARSON,
     {nullptr, FieldKind::Check, nullptr, "0", nullptr, QRect(254, 286, 191, 17), "Tryb pracy LARS oktalny \"N\"",
      false},
     kNotStored},
    input(1, "0"),
    input(2, "0"),
    input(3, "0"),
    input(4, "0"),
    input(5, "0"),
    input(6, "0"),
    input(7, "0"),
    input(8, "1"),
    restore(1),
    restore(2),
    restore(3),
    restore(4),
    restore(5),
    restore(6),
    restore(7),
    restore(8),
};
// Each field's key in settings as text (nx410ctl show/set), with a radio group's items as
// the column heading names them. Scripts depend on these: a key, once given, stays.
constexpr FieldKey kKeys[] = {
    {Nr_sys_okt, "numer_systemu"},
    {Nr_grup_okt, "grupa"},
    {Nr_nad_okt, "numer_nadajnika"},
    {Licz_kod_okt, "liczba_kodow"},
    {Licz_test_okt, "powtorzenia_testu"},
    {Licz_alarm_okt, "powtorzenia_alarmu"},
    {Czas_testh_okt, "czas_testu_h"},
    {Czas_test_okt, "czas_testu_kwd"},
    {Czas_alarm_okt, "czas_alarmow_s"},
    {Czash_zas_okt, "opoznienie_zasilania_h"},
    {Czas_zas_okt, "opoznienie_zasilania_kwd"},
    {Alarm_zas_akt, "alarm_zaniku_zasilania"},
    {Zerow_czas_test_okt, "zerowanie_czasu_testu"},
    {LARSON, "tryb_n"},
    radioKey(Wej1_okt, "wejscie_1", "NC", "NO"),
    radioKey(Wej2_okt, "wejscie_2", "NC", "NO"),
    radioKey(Wej3_okt, "wejscie_3", "NC", "NO"),
    radioKey(Wej4_okt, "wejscie_4", "NC", "NO"),
    radioKey(Wej5_okt, "wejscie_5", "NC", "NO"),
    radioKey(Wej6_okt, "wejscie_6", "NC", "NO"),
    radioKey(Wej7_okt, "wejscie_7", "NC", "NO"),
    radioKey(Wej8_okt, "wejscie_8", "NC", "NO"),
    radioKey(Wej1AB_okt, "powrot_1", "B", "P"),
    radioKey(Wej2AB_okt, "powrot_2", "B", "P"),
    radioKey(Wej3AB_okt, "powrot_3", "B", "P"),
    radioKey(Wej4AB_okt, "powrot_4", "B", "P"),
    radioKey(Wej5AB_okt, "powrot_5", "B", "P"),
    radioKey(Wej6AB_okt, "powrot_6", "B", "P"),
    radioKey(Wej7AB_okt, "powrot_7", "B", "P"),
    radioKey(Wej8AB_okt, "powrot_8", "B", "P"),
};
// A new field needs its name in the header's list, a row in kRows and a key in kKeys.
constexpr auto kTable = makeFieldTable(kFieldNames, kRows, kKeys);

// Every caption stands with its top at its place.
const LabelSpec kLabels[] = {
    {"Label29", "Numer systemu:", {20, 32}},
    {"Label55", "Grupa:", {162, 32}},
    {"Label30", kTransmitterCaption.c_str(), {256, 32}},
    {"Label31", "Liczba kodów w telegramie:", {256, 72}},
    {"Label32", "Liczba powtórzeń testu:", {256, 96}},
    {"Label33", "Liczba powtórzeń alarmu:", {256, 120}},
    {"Label34", "Czas powtarzania testów:", {256, 152}},
    {"Label35", "[h]", {430, 152}},
    {"Label36", "[kwd]", {478, 152}},
    {"Label37", "Czas powtarzania alarmów:", {256, 176}},
    {"Label38", "[s]", {430, 176}},
    {"Label39", "Opóźnienie zaniku zasilania:", {256, 200}},
    {"Label40", "[h]", {430, 198}},
    {"Label41", "[kwd]", {478, 200}},
    {"Label42", "Konwencja wejść", {84, 60}},
    {"Label53", "NC / NO", {76, 80}},
    {"Label54", "B    P", {144, 80}},
    {"Label43", "Wejście 1:", {8, 108}},
    {"Label44", "Wejście 2:", {8, 140}},
    {"Label47", "Wejście 3:", {8, 172}},
    {"Label48", "Wejście 4:", {8, 204}},
    {"Label49", "Wejście 5:", {8, 236}},
    {"Label50", "Wejście 6:", {8, 268}},
    {"Label51", "Wejście 7:", {8, 300}},
    {"Label52", "Wejście 8:", {8, 332}},
};

// Tab follows the screen: the left column from the top (system number, group, then each
// input's two groups side by side), then the right column from the top (the transmitter
// number, counts, times and the three check boxes), the buttons last as they stand.
constexpr TabStop kTabOrder[] = {
    Nr_sys_okt,
    Nr_grup_okt,
    Wej1_okt,
    Wej1AB_okt,
    Wej2_okt,
    Wej2AB_okt,
    Wej3_okt,
    Wej3AB_okt,
    Wej4_okt,
    Wej4AB_okt,
    Wej5_okt,
    Wej5AB_okt,
    Wej6_okt,
    Wej6AB_okt,
    Wej7_okt,
    Wej7AB_okt,
    Wej8_okt,
    Wej8AB_okt,
    Nr_nad_okt,
    Licz_kod_okt,
    Licz_test_okt,
    Licz_alarm_okt,
    Czas_testh_okt,
    Czas_test_okt,
    Czas_alarm_okt,
    Czash_zas_okt,
    Czas_zas_okt,
    Alarm_zas_akt,
    Zerow_czas_test_okt,
    LARSON,
    PanelButton::Load,
    PanelButton::Save,
    PanelButton::Program,
    PanelButton::Cancel,
};

// Reads the shown text, not the plain one, so an empty position counts as 0 where the mask's blank
// character is "0". The system number starts as a blank, shows "0" and is read as 0; its plain
// text would hold no digit. The field name goes along to identify the field when the text is not a
// number.
int shown(const Panel& p, int field) { return readStrict(p.shownText(field), p.name(field)); }

} // namespace

// Bytes 0 to 7 hold the settings and bytes 8 and 9 the address. The values are built as plain
// integers, and each one has to fit in eight bits before toWire takes them.
Block Przepis_okt(const Panel& p)
{
    std::array<int, 10> logical{};
    // inputBits gets only the first field of each set of eight, so it too relies on the order of
    // the header's list.
    logical[0] = inputBits(p, Wej1_okt);
    logical[1] = inputBits(p, Wej1AB_okt);
    // The count is a single digit and stays below the fixed 16 and the mains alarm flag 32. The
    // start settings give 8 + 16 + 32 = 56.
    logical[2] =
        readFirstDigit(p.plainText(Licz_kod_okt), p.name(Licz_kod_okt)) + 16 + (p.checked(Alarm_zas_akt) ? 32 : 0);
    // The repeat count goes out one higher. Even 9 + 1 = 10 stays below the fixed 16, so the sum
    // never carries into the flag at 64. The start settings give 2 + 1 + 16 + 64 = 83.
    logical[3] = shown(p, Licz_test_okt) + 1 + 16 + (p.checked(Zerow_czas_test_okt) ? 64 : 0);
    // Unlike the test repeats, this count is sent without the added one.
    logical[4] = shown(p, Licz_alarm_okt);
    // Hours and quarters become one number of quarter hours: 12 h and 0 give 48. The limits of 63
    // and 3 come from here, since 63 * 4 + 3 = 255 just fills the byte.
    logical[5] = shown(p, Czas_testh_okt) * 4 + shown(p, Czas_test_okt);
    // Two digits reach 99 at most, which leaves bit 7 free for the mode flag. The start text "1 "
    // shows as "10" and is sent as 10.
    logical[6] = shown(p, Czas_alarm_okt) + (p.checked(LARSON) ? 128 : 0);
    logical[7] = shown(p, Czash_zas_okt) * 4 + shown(p, Czas_zas_okt);

    // The address word carries each number with its least significant bit at the higher
    // position: group in bits 3-0, system in 5-4, then the octal digits, and bit 15 set.
    const QByteArray group = toCp1250(p.plainText(Nr_grup_okt).left(1));
    // 'A' becomes 0 and 'P' becomes 15. The mask keeps the result within a byte when the character
    // lies below 'A'.
    const int g = ((group.isEmpty() ? 0 : static_cast<uint8_t>(group[0])) - 65) & 0xFF;
    const int s = shown(p, Nr_sys_okt);
    // The octal digits are read as if they were a decimal number, so dividing by 100 and 10 gets
    // them back one by one: "157" becomes 1, 5 and 7. Converting to the real octal value here
    // would break the split.
    const int n = shown(p, Nr_nad_okt);
    const int h = n / 100;
    const int t = (n / 10) % 10;
    const int u = n % 10;
    // InvertByte moves a number's low bits to the top of the byte, and the factors shift them into
    // place: hundreds to bits 8-6, tens to 11-9, units to 14-12. Adding works like OR only while
    // group is 0-15, system 0-3 and each digit 0-7. Group B, system 1, transmitter 157 give 32768
    // + 8 + 32 + 256 + 2560 + 28672 = 0xFB28.
    const int w = (32768 + InvertByte(g) / 16 + InvertByte(s) / 4 + 2 * InvertByte(h) + 16 * InvertByte(t) +
                   128 * InvertByte(u)) &
        0xFFFF;
    // High byte first: 0xFB28 is split into 0xFB here and 0x28 in the last byte.
    logical[8] = w >> 8;
    logical[9] = w & 0xFF;

    return toWire(logical);
}

// The record length of 96 is the end of the last restore group, 92 plus four bytes, and must grow
// with any entry added behind it. The transmitter top is the same constant that feeds the field's
// rule and texts.
const SystemSpec kSystem = {
    .id = "okt",
    .groupBox = "GroupBox1",
    .caption = "LARS Oktalny",
    .menuItem = "NX410 - LARS Oktalny",
    .menuHandler = "LarsOkltalny1Click",
    .filter = "oktalny|*.okt",
    .fields = kTable.fields,
    .labels = kLabels,
    .program = programButton("Button1"),
    .cancel = cancelButton("Button3"),
    .load = loadButton("Button15"),
    .save = saveButton("Button16"),
    .tabOrder = kTabOrder,
    .record = RecordLayout{96, kTable.record()},
    .programming = &singleBlock<Przepis_okt>,
    .systemNumberField = Nr_sys_okt,
    .transmitterNumber = {.field = Nr_nad_okt, .base = 8, .highest = kHighestTransmitter},
    .groupField = Nr_grup_okt,
};

} // namespace nx410::lars_octal
