#include "systems/lars1_decimal/lars1_decimal.h"

#include "link/wire.h"
#include "systems/numbers.h"
#include "systems/encoding.h"
#include "systems/panel.h"
#include "systems/range_text.h"

#include <array>

namespace nx410::lars1_decimal {

namespace {

// The transmitter numbers the address word holds (13 bits): the field's rule, its message, its
// caption, the series top and the block's modulus all follow from this one number.
constexpr int kHighestTransmitter = 8191;
constexpr auto kTransmitterMessage = "Wpisz wartość z zakresu od 0 do " + numberText<kHighestTransmitter>() + " !";
constexpr auto kTransmitterCaption =
    "Numer nadajnika (" + numberText<0, 10, 4>() + "-" + numberText<kHighestTransmitter>() + "):";

constexpr const char* kRange03 = "Wpisz wartość z zakresu 0-3";
constexpr const char* kInputHint = "NC - normalnie zwarte;  NO - normalnie otwarte";
constexpr const char* kRestoreHint = "P - z sygnalizacją powrotów; B - bez sygnalizacji powrotów";
constexpr const char* kTestHint = "Czas testu nadajnika";
constexpr const char* kMainsHint = "Opóźnienie sygnalizacji awarii zasilania sieciowego";
using On = FieldRule::On;

// Only the first input's group carries the hint.
constexpr FieldRow input(int k, const char* start)
{
    return {Wej1_dec + k - 1,
            {nullptr, FieldKind::Radio, nullptr, start, k == 1 ? kInputHint : nullptr,
             QRect(72, 94 + 32 * (k - 1), 49, 33)},
            storedAt(28 + 4 * (k - 1))};
}
constexpr FieldRow restore(int k)
{
    return {Wej1AB_dec + k - 1,
            {nullptr, FieldKind::Radio, nullptr, "1", kRestoreHint, QRect(132, 94 + 32 * (k - 1), 49, 33)},
            storedAt(60 + 4 * (k - 1))};
}

constexpr FieldRow kRows[] = {
    // The system number's blank character is 0: an emptied field shows 0 and passes the rule.
    {MaskEdit1,
     {nullptr, FieldKind::Masked, "9;1;0", "1", "Numer systemu (1-7)", QRect(100, 24, 19, 21), nullptr, true,
      changeFirstCharAbove('7', "Wpisz wartość z zakresu 0-7", "1")},
     storedAt(0, 1)},
    {Nr_nad_dec,
     {nullptr, FieldKind::Masked, "0000;1;_", "0001", "Numer nadajnika", QRect(400, 24, 33, 21), nullptr, true,
      exitNumberAbove(kHighestTransmitter, kTransmitterMessage.c_str(), "0001")},
     storedAt(2, 4)},
    {Licz_kod_dec,
     {nullptr, FieldKind::Masked, "0;1;_", "8", "Liczba paczek w telegramie (1-9)", QRect(400, 64, 19, 21), nullptr,
      true, firstCharRange(On::Change, '1', '9', "Dopuszczalne wartości z zakresu 1-9", "8", "8")},
     storedAt(7, 1)},
    {Licz_test_dec,
     {nullptr, FieldKind::Masked, "0;1;_", "2", "Liczba powtórzeń telegramów testowych (1-9)", QRect(400, 88, 19, 21)},
     storedAt(9, 1)},
    {Licz_alarm_dec,
     {nullptr, FieldKind::Masked, "0;1;_", "4", "Liczba powtórzeń alarmów (1-9)", QRect(400, 112, 19, 21)},
     storedAt(11, 1)},
    {Czash_test_dec,
     {nullptr, FieldKind::Masked, "00;1;_", "12", kTestHint, QRect(400, 144, 21, 21), nullptr, true,
      exitNumberAbove(63, "Wartość maksymalna - 63!", "63")},
     storedAt(13, 2)},
    {Czas_test_dec,
     {nullptr, FieldKind::Masked, "0;1;_", "0", kTestHint, QRect(448, 144, 19, 21), nullptr, true,
      changeFirstCharAbove('3', kRange03, "0")},
     storedAt(16, 1)},
    {Czas_alarm_dec,
     {nullptr, FieldKind::Masked, "00;1;_", "10", "Czas powtarzania telegramów alarmowych", QRect(400, 168, 21, 21)},
     storedAt(18, 2)},
    {Czash_zas_dec, {nullptr, FieldKind::Masked, "0", "2", kMainsHint, QRect(400, 192, 19, 21)}, storedAt(21, 2)},
    {Czas_zas_dec,
     {nullptr, FieldKind::Masked, "0;1;_", "0", kMainsHint, QRect(448, 192, 19, 21), nullptr, true,
      changeFirstCharAbove('3', kRange03, "0")},
     storedAt(24, 1)},
    {Alarm_zas_akt_dec,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie sygnalizacji awarii zasilania sieciowego",
      QRect(254, 238, 191, 17), "Alarm zaniku zasilania aktywny:     "},
     storedAt(26)},
    {Zerow_czas_test_dec,
     {nullptr, FieldKind::Check, nullptr, "1", "Włączenie funkcji kasowania czasu testów przez alarmy",
      QRect(254, 262, 191, 17), "Zerowanie czasu testu przez alarm:  "},
     storedAt(27)},
    // Nothing in this tool switches the "N" mode on; the box shows it is there and off.
    {LARSN,
     {nullptr, FieldKind::Check, nullptr, "0", nullptr, QRect(254, 286, 191, 17), "Tryb pracy LARS1 \"N\"", false},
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
    {MaskEdit1, "numer_systemu"},
    {Nr_nad_dec, "numer_nadajnika"},
    {Licz_kod_dec, "liczba_kodow"},
    {Licz_test_dec, "powtorzenia_testu"},
    {Licz_alarm_dec, "powtorzenia_alarmu"},
    {Czash_test_dec, "czas_testu_h"},
    {Czas_test_dec, "czas_testu_kwd"},
    {Czas_alarm_dec, "czas_alarmow_s"},
    {Czash_zas_dec, "opoznienie_zasilania_h"},
    {Czas_zas_dec, "opoznienie_zasilania_kwd"},
    {Alarm_zas_akt_dec, "alarm_zaniku_zasilania"},
    {Zerow_czas_test_dec, "zerowanie_czasu_testu"},
    {LARSN, "tryb_n"},
    radioKey(Wej1_dec, "wejscie_1", "NC", "NO"),
    radioKey(Wej2_dec, "wejscie_2", "NC", "NO"),
    radioKey(Wej3_dec, "wejscie_3", "NC", "NO"),
    radioKey(Wej4_dec, "wejscie_4", "NC", "NO"),
    radioKey(Wej5_dec, "wejscie_5", "NC", "NO"),
    radioKey(Wej6_dec, "wejscie_6", "NC", "NO"),
    radioKey(Wej7_dec, "wejscie_7", "NC", "NO"),
    radioKey(Wej8_dec, "wejscie_8", "NC", "NO"),
    radioKey(Wej1AB_dec, "powrot_1", "B", "P"),
    radioKey(Wej2AB_dec, "powrot_2", "B", "P"),
    radioKey(Wej3AB_dec, "powrot_3", "B", "P"),
    radioKey(Wej4AB_dec, "powrot_4", "B", "P"),
    radioKey(Wej5AB_dec, "powrot_5", "B", "P"),
    radioKey(Wej6AB_dec, "powrot_6", "B", "P"),
    radioKey(Wej7AB_dec, "powrot_7", "B", "P"),
    radioKey(Wej8AB_dec, "powrot_8", "B", "P"),
};
constexpr auto kTable = makeFieldTable(kFieldNames, kRows, kKeys);

// Every caption stands with its top at its place.
const LabelSpec kLabels[] = {
    {"LabelDec1", "Numer systemu:", {20, 32}},
    {"LabelDec2", kTransmitterCaption.c_str(), {256, 32}},
    {"LabelDec3", "Liczba kodów w telegramie:", {256, 72}},
    {"LabelDec4", "Liczba powtórzeń testu:", {256, 96}},
    {"LabelDec5", "Liczba powtórzeń alarmu:", {256, 120}},
    {"LabelDec6", "Czas powtarzania testów:", {256, 152}},
    {"LabelDec7", "[h]", {432, 152}},
    {"LabelDec8", "[kwd]", {480, 152}},
    {"LabelDec9", "Czas powtarzania alarmów:", {256, 176}},
    {"LabelDec10", "[s]", {432, 176}},
    {"LabelDec11", "Opóźnienie zaniku zasilania:", {256, 200}},
    {"LabelDec12", "[h]", {432, 200}},
    {"LabelDec13", "[kwd]", {480, 200}},
    {"LabelDec14", "Konwencja wejść", {84, 60}},
    {"LabelDec15", "NC / NO", {76, 80}},
    {"LabelDec16", "B    P", {144, 80}},
    {"LabelDec17", "Wejście 1:", {8, 108}},
    {"LabelDec18", "Wejście 2:", {8, 140}},
    {"LabelDec19", "Wejście 3:", {8, 172}},
    {"LabelDec20", "Wejście 4:", {8, 204}},
    {"LabelDec21", "Wejście 5:", {8, 236}},
    {"LabelDec22", "Wejście 6:", {8, 268}},
    {"LabelDec23", "Wejście 7:", {8, 300}},
    {"LabelDec24", "Wejście 8:", {8, 332}},
};

// Each input's two groups follow each other; the buttons but "Programuj" come after the
// inputs, and the disabled "N" box is last.
constexpr TabStop kTabOrder[] = {
    PanelButton::Program, MaskEdit1,         Nr_nad_dec,     Licz_kod_dec,  Licz_test_dec, Licz_alarm_dec,
    Czash_test_dec,       Czas_test_dec,     Czas_alarm_dec, Czash_zas_dec, Czas_zas_dec,  Alarm_zas_akt_dec,
    Zerow_czas_test_dec,  Wej1_dec,          Wej1AB_dec,     Wej2_dec,      Wej2AB_dec,    Wej3_dec,
    Wej3AB_dec,           Wej4_dec,          Wej4AB_dec,     Wej5_dec,      Wej5AB_dec,    Wej6_dec,
    Wej6AB_dec,           Wej7_dec,          Wej7AB_dec,     Wej8_dec,      Wej8AB_dec,    PanelButton::Cancel,
    PanelButton::Load,    PanelButton::Save, LARSN,
};

// A radio group's bit: its item index, with "no item chosen" sent as 0.
int number(const Panel& p, int field) { return readStrict(p.plainText(field), p.name(field)); }

} // namespace

Block Przepis_dec(const Panel& p)
{
    // The system number's blank character is 0, so its plain text is a blank for both an
    // empty field and a 0; it is read leniently and a blank reads as system 0.
    int s = readLenient(p.plainText(MaskEdit1));

    std::array<int, 10> logical{};
    logical[0] = inputBits(p, Wej1_dec);
    logical[1] = inputBits(p, Wej1AB_dec);
    // Bit 2 of the system number has no place in the address word: it rides in index 2.
    logical[2] = 128 + 16 + readFirstDigit(p.plainText(Licz_kod_dec), p.name(Licz_kod_dec)) +
        (p.checked(Alarm_zas_akt_dec) ? 32 : 0);
    if (s > 3) {
        logical[2] += 64;
        s -= 4;
    }
    logical[3] = number(p, Licz_test_dec) + 1 + 16 + (p.checked(Zerow_czas_test_dec) ? 64 : 0);
    logical[4] = number(p, Licz_alarm_dec);
    logical[5] = (number(p, Czash_test_dec) * 4 + number(p, Czas_test_dec)) & 0xFF;
    logical[6] = number(p, Czas_alarm_dec) + (p.checked(LARSN) ? 128 : 0);
    logical[7] = number(p, Czash_zas_dec) * 4 + number(p, Czas_zas_dec);

    // The address word carries each number with its least significant bit at the higher
    // position: transmitter bits 0-3 in word bits 3-0, system bits 0-1 in 5-4, transmitter
    // bits 4-12 in 14-6, and bit 15 set. Only a loaded file can bring a transmitter number
    // above the highest; it is taken modulo the count of numbers the word holds.
    const unsigned n = static_cast<unsigned>(number(p, Nr_nad_dec)) % (kHighestTransmitter + 1);
    const unsigned w = 32768 + reverseBits(n / 16, 9) * 64 + reverseBits(static_cast<unsigned>(s) % 4, 2) * 16 +
        reverseBits(n % 16, 4);
    logical[8] = static_cast<int>(w >> 8);
    logical[9] = static_cast<int>(w & 0xFF);

    return toWire(logical);
}

const SystemSpec kSystem = {
    .id = "dec",
    .groupBox = "GroupBox2",
    .caption = "LARS1 Dziesiętny",
    .menuItem = "NX410 - LARS1 Dziesiętny",
    .menuHandler = "LARSDecymalny1Click",
    .filter = "decymalny|*.dec",
    .fields = kTable.fields,
    .labels = kLabels,
    .program = programButton("Button2"),
    .cancel = cancelButton("Button4"),
    .load = loadButton("Button17"),
    .save = saveButton("Button18"),
    .tabOrder = kTabOrder,
    .record = RecordLayout{92, kTable.record()},
    .programming = &singleBlock<Przepis_dec>,
    .systemNumberField = MaskEdit1,
    .transmitterNumber = {.field = Nr_nad_dec, .base = 10, .highest = kHighestTransmitter, .wraps = true},
};

} // namespace nx410::lars1_decimal
