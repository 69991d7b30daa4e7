#include "systems/milcol_d/milcol_d.h"

#include "link/wire.h"
#include "systems/numbers.h"
#include "systems/encoding.h"
#include "systems/range_text.h"
#include "systems/panel.h"

#include <array>

namespace nx410::milcol_d {

namespace {

// The transmitter numbers: three octal digits. The field's rule, its hint, message and caption
// and the series top all follow from this one number.
constexpr int kHighestTransmitter = 0777;
constexpr auto kLowestText = numberText<0, 8, 3>();
constexpr auto kHighestText = numberText<kHighestTransmitter, 8, 3>();
constexpr char kHighestDigit = kHighestText.chars[0]; // every digit of the highest number is the top one
constexpr auto kTransmitterMessage = "Wartość oktalna " + kLowestText + "-" + kHighestText;
constexpr auto kTransmitterCaption = "Numer nadajnika (" + kLowestText + "-" + kHighestText + "):";
constexpr auto kTransmitterHint = "Numer nadajnika (wartość oktalna " + kLowestText + " do " + kHighestText + ")";

constexpr const char* kRange03 = "Wpisz wartość z zakresu 0-3";
constexpr const char* kCodeRange = "Wartość 0-9 lub od A do F";
constexpr const char* kCodeHint = "Kod zdarzenia (0-9 oraz A-F)";
constexpr const char* kInputHint = "NO - normalnie otwarte; NC - normalnie zamknięte";
constexpr const char* kRestoreHint = "P - z sygnalizacją powrotów; B - bez sygnalizacji powrotów";
using On = FieldRule::On;

// Row k (1..8) of the input table.
constexpr int rowY(int k) { return 104 + 32 * (k - 1); }

constexpr FieldRow input(int k, const char* start)
{
    return {Wej1_vis + k - 1,
            {nullptr, FieldKind::Radio, nullptr, start, kInputHint, QRect(64, rowY(k), 49, 25)},
            storedAt(32 + 4 * (k - 1))};
}
constexpr FieldRow restore(int k)
{
    return {Wej1AB_vis + k - 1,
            {nullptr, FieldKind::Radio, nullptr, "1", kRestoreHint, QRect(124, rowY(k), 49, 25)},
            storedAt(64 + 4 * (k - 1))};
}
// One event code: a digit or a letter, upper case; on leaving, below "0" becomes "0" and
// above "F" becomes "F". The record keeps it as a text of one character at `offset`.
constexpr FieldRow code(Field field, const char* start, int x, int y, int offset)
{
    return {field,
            {nullptr, FieldKind::Masked, ">A;1;_", start, kCodeHint, QRect(x, y, 19, 21), nullptr, true,
             firstCharRange(On::Exit, '0', 'F', kCodeRange, "0", "F")},
            storedAt(offset, 1)};
}

constexpr FieldRow kRows[] = {
    {Nr_sys_vis,
     {nullptr, FieldKind::Masked, "000;1;_", "001", "Numer systemu (000-255)", QRect(152, 24, 27, 21), nullptr, true,
      exitNumberAbove(255, "Wartość maksymalna numeru systemu - 255!", "255")},
     storedAt(0, 3)},
    // Empty positions show as 0; the text holds a blank for each of them ("  1" shows 001).
    {Nr_nad_vis,
     {nullptr, FieldKind::Masked, "999;1;0", "  1", kTransmitterHint.c_str(), QRect(400, 24, 27, 21), nullptr, true,
      changeAnyCharAbove(kHighestDigit, kTransmitterMessage.c_str(), "")},
     storedAt(4, 3)},
    {Licz_kod_vis,
     {nullptr, FieldKind::Masked, "00;1;_", "15", "Liczba paczek w telegramie (1-15)", QRect(400, 64, 21, 21), nullptr,
      true, exitNumberAbove(15, "Wartość maksymalna - 15 !", "15")},
     storedAt(8, 2)},
    {Licz_test_vis,
     {nullptr, FieldKind::Masked, "0;1;_", "3", "Liczba powtórzeń telegramów testowych", QRect(400, 88, 19, 21)},
     storedAt(11, 1)},
    {Licz_alarm_vis,
     {nullptr, FieldKind::Masked, "0;1;_", "4", "Liczba powtórzeń telegramów alarmowych", QRect(400, 112, 19, 21)},
     storedAt(13, 1)},
    {Czash_test_vis,
     {nullptr, FieldKind::Masked, "00;1;_", "12", "Czas powtarzania telegramów testowych", QRect(400, 144, 21, 21),
      nullptr, true, exitNumberAbove(63, "Wartość maksymalna - 63!", "63")},
     storedAt(15, 2)},
    {Czas_test_vis,
     {nullptr, FieldKind::Masked, "0", "0", nullptr, QRect(448, 144, 19, 21), nullptr, true,
      exitFirstCharAbove('3', kRange03, "0")},
     storedAt(18, 1)},
    {Czas_alarm_vis,
     {nullptr, FieldKind::Masked, "00;1;_", "10", "Czas powtarzania telegramów alrmowych", QRect(400, 168, 21, 21)},
     storedAt(20, 2)},
    {Czash_zasil_vis,
     {nullptr, FieldKind::Masked, "0;1;_", "2", "Opóźnienie sygnalizacji awarii zailania", QRect(400, 192, 19, 21)},
     storedAt(23, 1)},
    {Czas_zasil_vis,
     {nullptr, FieldKind::Masked, "0;1;_", "0", nullptr, QRect(448, 192, 19, 21), nullptr, true,
      exitFirstCharAbove('3', kRange03, "0")},
     storedAt(25, 1)},
    {Zasil_akt,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie sygnalizacji awarii zasilania sieciowego",
      QRect(250, 380, 17, 17)},
     storedAt(27)},
    {Bat_akt,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie sygnalizacji niskiego napięcia akumulatora",
      QRect(250, 402, 17, 17)},
     storedAt(28)},
    {Zero_alarm,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie funkcji zerowania licznika czasu testów przez alarmy",
      QRect(256, 236, 193, 17), "Zerowanie czasu testu przez alarm:  "},
     storedAt(29)},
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
    code(Kod1, "1", 184, rowY(1), 96),
    code(Kod2, "2", 184, rowY(2), 98),
    code(Kod3, "3", 184, rowY(3), 100),
    code(Kod4, "4", 184, rowY(4), 102),
    code(Kod5, "5", 184, rowY(5), 104),
    code(Kod6, "6", 184, rowY(6), 106),
    code(Kod7, "7", 184, rowY(7), 108),
    code(Kod8, "8", 184, rowY(8), 110),
    code(Kodp1, "1", 212, rowY(1), 118),
    code(Kodp2, "2", 212, rowY(2), 120),
    code(Kodp3, "3", 212, rowY(3), 122),
    code(Kodp4, "4", 212, rowY(4), 124),
    code(Kodp5, "5", 212, rowY(5), 126),
    code(Kodp6, "6", 212, rowY(6), 128),
    code(Kodp7, "7", 212, rowY(7), 130),
    code(Kodp8, "8", 212, rowY(8), 132),
    code(Kodt, "F", 184, 356, 116),
    code(Kod_zanik_zas, "A", 184, 378, 114),
    code(Kod_pow_zas, "B", 212, 378, 136),
    code(Kod_niska_bat, "C", 184, 400, 112),
    code(Kod_pow_niska_bat, "D", 212, 400, 134),
};
// Each field's key in settings as text (nx410ctl show/set), with a radio group's items as
// the column heading names them. Scripts depend on these: a key, once given, stays.
constexpr FieldKey kKeys[] = {
    {Nr_sys_vis, "numer_systemu"},
    {Nr_nad_vis, "numer_nadajnika"},
    {Licz_kod_vis, "liczba_kodow"},
    {Licz_test_vis, "powtorzenia_testu"},
    {Licz_alarm_vis, "powtorzenia_alarmu"},
    {Czash_test_vis, "czas_testu_h"},
    {Czas_test_vis, "czas_testu_kwd"},
    {Czas_alarm_vis, "czas_alarmow_s"},
    {Czash_zasil_vis, "opoznienie_zasilania_h"},
    {Czas_zasil_vis, "opoznienie_zasilania_kwd"},
    {Zasil_akt, "zanik_zasilania_aktywny"},
    {Bat_akt, "niski_akumulator_aktywny"},
    {Zero_alarm, "zerowanie_czasu_testu"},
    radioKey(Wej1_vis, "wejscie_1", "NC", "NO"),
    radioKey(Wej2_vis, "wejscie_2", "NC", "NO"),
    radioKey(Wej3_vis, "wejscie_3", "NC", "NO"),
    radioKey(Wej4_vis, "wejscie_4", "NC", "NO"),
    radioKey(Wej5_vis, "wejscie_5", "NC", "NO"),
    radioKey(Wej6_vis, "wejscie_6", "NC", "NO"),
    radioKey(Wej7_vis, "wejscie_7", "NC", "NO"),
    radioKey(Wej8_vis, "wejscie_8", "NC", "NO"),
    radioKey(Wej1AB_vis, "powrot_1", "B", "P"),
    radioKey(Wej2AB_vis, "powrot_2", "B", "P"),
    radioKey(Wej3AB_vis, "powrot_3", "B", "P"),
    radioKey(Wej4AB_vis, "powrot_4", "B", "P"),
    radioKey(Wej5AB_vis, "powrot_5", "B", "P"),
    radioKey(Wej6AB_vis, "powrot_6", "B", "P"),
    radioKey(Wej7AB_vis, "powrot_7", "B", "P"),
    radioKey(Wej8AB_vis, "powrot_8", "B", "P"),
    {Kod1, "kod_alarmu_1"},
    {Kod2, "kod_alarmu_2"},
    {Kod3, "kod_alarmu_3"},
    {Kod4, "kod_alarmu_4"},
    {Kod5, "kod_alarmu_5"},
    {Kod6, "kod_alarmu_6"},
    {Kod7, "kod_alarmu_7"},
    {Kod8, "kod_alarmu_8"},
    {Kodp1, "kod_powrotu_1"},
    {Kodp2, "kod_powrotu_2"},
    {Kodp3, "kod_powrotu_3"},
    {Kodp4, "kod_powrotu_4"},
    {Kodp5, "kod_powrotu_5"},
    {Kodp6, "kod_powrotu_6"},
    {Kodp7, "kod_powrotu_7"},
    {Kodp8, "kod_powrotu_8"},
    {Kodt, "kod_testu"},
    {Kod_zanik_zas, "kod_zaniku_zasilania"},
    {Kod_pow_zas, "kod_powrotu_zasilania"},
    {Kod_niska_bat, "kod_niskiego_akumulatora"},
    {Kod_pow_niska_bat, "kod_powrotu_akumulatora"},
};
constexpr auto kTable = makeFieldTable(kFieldNames, kRows, kKeys);

// The labels have no names of their own on this panel; they are numbered in reading order.
// Every caption stands with its top at its place.
const LabelSpec kLabels[] = {
    {"LabelVis1", "Numer systemu (000-255):", {20, 32}},
    {"LabelVis2", "Konwencja wejść", {84, 60}},
    {"LabelVis3", "Alarm", {180, 60}},
    {"LabelVis4", "Powrót", {212, 60}},
    {"LabelVis5", "NC / NO", {68, 80}},
    {"LabelVis6", "B    P", {136, 80}},
    {"LabelVis7", "Kod", {188, 80}},
    {"LabelVis8", "Kod", {214, 80}},
    {"LabelVis9", "Wejście 1:", {8, rowY(1)}},
    {"LabelVis10", "Wejście 2:", {8, rowY(2)}},
    {"LabelVis11", "Wejście 3:", {8, rowY(3)}},
    {"LabelVis12", "Wejście 4:", {8, rowY(4)}},
    {"LabelVis13", "Wejście 5:", {8, rowY(5)}},
    {"LabelVis14", "Wejście 6:", {8, rowY(6)}},
    {"LabelVis15", "Wejście 7:", {8, rowY(7)}},
    {"LabelVis16", "Wejście 8:", {8, rowY(8)}},
    {"LabelVis17", "Kod testu okresowego:", {8, 362}},
    {"LabelVis18", "Aktywny", {238, 362}},
    {"LabelVis19", "Kod zaniku zasilania sieciowego:", {8, 382}},
    {"LabelVis20", "Kod niskiego napięcia akumulatora:", {8, 402}},
    {"LabelVis21", kTransmitterCaption.c_str(), {256, 24}},
    {"LabelVis22", "Liczba kodów w telegramie:", {256, 64}},
    {"LabelVis23", "Liczba powtórzeń testu:", {256, 88}},
    {"LabelVis24", "Liczba powtórzeń alarmu:", {256, 112}},
    {"LabelVis25", "Czas powtarzania testów:", {256, 144}},
    {"LabelVis26", "[h]", {432, 144}},
    {"LabelVis27", "[kwd]", {480, 144}},
    {"LabelVis28", "Czas powtarzania alarmów:", {256, 168}},
    {"LabelVis29", "[s]", {432, 168}},
    {"LabelVis30", "Opóźnienie zaniku zasilania:", {256, 192}},
    {"LabelVis31", "[h]", {432, 192}},
    {"LabelVis32", "[kwd]", {480, 192}},
};

// Tab follows the screen: the left column from the top (the system number, each input's row
// from its two groups to its two codes, then the test, mains and battery rows with their
// "Aktywny" boxes), then the right column from the top, the buttons last as they stand.
constexpr TabStop kTabOrder[] = {
    Nr_sys_vis,
    Wej1_vis,
    Wej1AB_vis,
    Kod1,
    Kodp1,
    Wej2_vis,
    Wej2AB_vis,
    Kod2,
    Kodp2,
    Wej3_vis,
    Wej3AB_vis,
    Kod3,
    Kodp3,
    Wej4_vis,
    Wej4AB_vis,
    Kod4,
    Kodp4,
    Wej5_vis,
    Wej5AB_vis,
    Kod5,
    Kodp5,
    Wej6_vis,
    Wej6AB_vis,
    Kod6,
    Kodp6,
    Wej7_vis,
    Wej7AB_vis,
    Kod7,
    Kodp7,
    Wej8_vis,
    Wej8AB_vis,
    Kod8,
    Kodp8,
    Kodt,
    Kod_zanik_zas,
    Kod_pow_zas,
    Zasil_akt,
    Kod_niska_bat,
    Kod_pow_niska_bat,
    Bat_akt,
    Nr_nad_vis,
    Licz_kod_vis,
    Licz_test_vis,
    Licz_alarm_vis,
    Czash_test_vis,
    Czas_test_vis,
    Czas_alarm_vis,
    Czash_zasil_vis,
    Czas_zasil_vis,
    Zero_alarm,
    PanelButton::Load,
    PanelButton::Save,
    PanelButton::Program,
    PanelButton::Cancel,
};

// A radio group's bit: its item index, with "no item chosen" sent as 0.
int number(const Panel& p, int field) { return readStrict(p.plainText(field), p.name(field)); }

// The transmitter number reversed over nine bits (V): each octal digit reversed over three
// bits and placed so that the units' bit 0 ends up in bit 8. The digits are read as shown, so
// a position without a digit counts as 0; a character that is no digit stops the encoder.
int reversedTransmitterNumber(const Panel& p)
{
    const QString shown = p.shownText(Nr_nad_vis);
    int digit[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        digit[i] = readFirstDigit(shown.mid(i, 1), p.name(Nr_nad_vis));
    return InvertByte(digit[0]) / 32 + InvertByte(digit[1]) / 4 + InvertByte(digit[2]) * 2;
}

// The value of a code field's first character.
int codeValue(const Panel& p, int field) { return StrToVal(p.plainText(field).left(1)); }

// An event-code block: every byte one code, rev4 of its value in the low bits; byte 3 also
// carries the block number in bits 5-4.
Block codeBlock(const Panel& p, const std::array<int, 10>& fields, int blockNumber)
{
    Block wire{};
    for (int i = 0; i < 10; ++i) {
        int logical = InvertByte(codeValue(p, fields[i])) / 16;
        if (i == 3)
            logical |= blockNumber << 4;
        wire[i] = InvertByte(logical);
    }
    return wire;
}

std::vector<BlockStep> programming(const Panel& panel)
{
    const QString words = QStringLiteral("Programowanie parametrów");
    return {
        {words + QStringLiteral("..."), [&panel] { return Przepis_vis(panel); }},
        {words + QStringLiteral("......"), [&panel] { return Przepis_vis2(panel); }},
        {words + QStringLiteral("........."), [&panel] { return Przepis_vis3(panel); }},
    };
}

} // namespace

uint8_t StrToVal(const QString& s)
{
    if (s.size() != 1)
        return 0;
    const char16_t c = s[0].unicode();
    if (c >= u'a' && c <= u'f')
        return static_cast<uint8_t>(10 + (c - u'a'));
    if (c >= u'A' && c <= u'F')
        return static_cast<uint8_t>(10 + (c - u'A'));
    if (c >= u'0' && c <= u'9')
        return static_cast<uint8_t>(c - u'0');
    return 0;
}

Block Przepis_vis(const Panel& p)
{
    // Read in this order, so a field that holds no number is named as the first one met.
    std::array<int, 10> logical{};
    logical[0] = inputBits(p, Wej1_vis);
    logical[1] = inputBits(p, Wej1AB_vis);
    const int system = number(p, Nr_sys_vis);
    const int v = reversedTransmitterNumber(p);
    logical[9] = v & 0xFF;
    // The codes per telegram go in whole: a loaded value above 15 overlaps the flags.
    logical[2] = number(p, Licz_kod_vis) | (v >= 256 ? 0x40 : 0) | (p.checked(Bat_akt) ? 0x10 : 0) |
        (p.checked(Zasil_akt) ? 0x20 : 0);
    // Repeats + 1 in bits 3-0, block number 1 in bits 5-4, bit 7 always set.
    logical[3] = (number(p, Licz_test_vis) + 1) | 0x80 | (p.checked(Zero_alarm) ? 0x40 : 0) | 0x10;
    // The test code reversed in the high half, the alarm repeats added (modulo 256).
    logical[4] = InvertByte(codeValue(p, Kodt)) + number(p, Licz_alarm_vis);
    logical[5] = number(p, Czash_test_vis) * 4 + number(p, Czas_test_vis);
    logical[6] = number(p, Czas_alarm_vis);
    logical[7] = number(p, Czash_zasil_vis) * 4 + number(p, Czas_zasil_vis);

    Block wire{};
    for (int i = 0; i < 10; ++i)
        wire[i] = InvertByte(logical[i]);
    // The system number is the one byte of the three blocks that travels as it is.
    wire[8] = static_cast<uint8_t>(system & 0xFF);
    return wire;
}

Block Przepis_vis2(const Panel& p)
{
    return codeBlock(p, {Kod_zanik_zas, Kod8, Kod7, Kod6, Kod5, Kod4, Kod3, Kod2, Kod1, Kod_niska_bat}, 2);
}

Block Przepis_vis3(const Panel& p)
{
    return codeBlock(p, {Kod_pow_zas, Kodp8, Kodp7, Kodp6, Kodp5, Kodp4, Kodp3, Kodp2, Kodp1, Kod_pow_niska_bat}, 3);
}

const SystemSpec kSystem = {
    .id = "vis",
    .groupBox = "GroupBox3",
    .caption = "MILCOL D",
    .menuItem = "NX410 - MILCOL D",
    .menuHandler = "MILCOLD1Click",
    .filter = "milcol|*.vis",
    .fields = kTable.fields,
    .labels = kLabels,
    .program = programButton("Button5"),
    .cancel = cancelButton("Button6"),
    .load = loadButton("Button23"),
    .save = saveButton("Button24"),
    .tabOrder = kTabOrder,
    .record = RecordLayout{140, kTable.record()},
    .programming = &programming,
    .systemNumberField = Nr_sys_vis,
    .transmitterNumber = {.field = Nr_nad_vis, .base = 8, .highest = kHighestTransmitter},
};

} // namespace nx410::milcol_d
