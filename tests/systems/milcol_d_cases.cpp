// MILCOL D: its cases for the suite every system passes, and what only this system does: the
// three blocks of one "Programuj" end to end over a scripted link with the transmitter model on
// a virtual clock, the octal transmitter number, the event codes and the record's load order.

#include "base/errors.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/support.h"
#include "systems/system_cases.h"

#include <gtest/gtest.h>

namespace nx410::testing::milcol_d {

using namespace nx410::milcol_d;
using Outcome = NextNumber::Outcome;

namespace {

// Compared letter for letter with what the code rule reports, so a change to the rule's wording
// has to be made here as well.
constexpr const char* kCodeMessage = "Wartość 0-9 lub od A do F";
// Expected both on setting and on loading a number with a digit above 7. Unlike the code rule,
// this one runs without the user leaving the field, and it puts the whole number back to "000".
constexpr const char* kOctalMessage = "Wartość oktalna 000-777";

// Counts up from the first field of a group, so it relies on the eight inputs having consecutive
// ids in the field table: Wej1_vis reaches Wej8_vis, and Wej1AB_vis reaches Wej8AB_vis.
void setAllItems(Panel& p, int first)
{
    for (int k = 0; k < 8; ++k)
        p.setItem(first + k, 1);
}

void transmitter123(Panel& p) { p.setText(Nr_nad_vis, "123"); } // something for the rule to clear

} // namespace

// The start record is the base for the patch offsets further down. A text is stored as a length
// byte and its characters: "03 30 30 31" is "001" at offset 0. Three check boxes follow at 27 to
// 29, and two zero bytes bring the radio groups to offset 32. Each group takes four bytes, so
// Wej1AB_vis begins at 32 + 8 * 4 = 64 and the codes at 96, with the character of Kod1 at 97. A
// change in the layout moves every offset behind it.
const SystemCases kCases{
    kSystem,
    "03 30 30 31 03 20 20 31 02 31 35 01 33 01 34 02"
    "31 32 01 30 02 31 30 01 32 01 30 01 01 01 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"
    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
    "01 31 01 32 01 33 01 34 01 35 01 36 01 37 01 38"
    "01 43 01 41 01 46 01 31 01 32 01 33 01 34 01 35"
    "01 36 01 37 01 38 01 44 01 42 00 00",
    // Worked blocks: settings, alarm codes, restore codes.
    {
        {"start values",
         nullptr,
         {"01 FF FE 2B 2F 0C 50 10 01 00", "A0 80 70 64 50 40 30 20 10 C0", "B0 80 70 6C 50 40 30 20 10 D0"}},
        {"transmitter 777",
         [](Panel& p) { p.setText(Nr_nad_vis, "777"); },
         {"01 FF FE 2B 2F 0C 50 10 01 FF", "A0 80 70 64 50 40 30 20 10 C0", "B0 80 70 6C 50 40 30 20 10 D0"}},
    },
    // Block bytes (wire form); nothing but the named byte moves.
    {
        {.what = "system 255",
         .set = [](Panel& p) { p.setText(Nr_sys_vis, "255"); },
         .index = 8,
         .expected = 0xFF,
         .block = 0,
         .onlyThisByte = true},
        {.what = "system 1 travels unreversed",
         .set = [](Panel& p) { p.setText(Nr_sys_vis, "001"); },
         .index = 8,
         .expected = 0x01,
         .block = 0,
         .onlyThisByte = true},
        {.what = "system 128 travels unreversed",
         .set = [](Panel& p) { p.setText(Nr_sys_vis, "128"); },
         .index = 8,
         .expected = 0x80,
         .block = 0,
         .onlyThisByte = true},
        {.what = "loaded system 300 modulo 256",
         .set = [](Panel& p) { p.setText(Nr_sys_vis, "300"); },
         .index = 8,
         .expected = 300 - 256,
         .block = 0,
         .onlyThisByte = true},
        {.what = "Kod6 0",
         .set = [](Panel& p) { p.setText(Kod6, "0"); },
         .index = 3,
         .expected = 0x04,
         .block = 1,
         .onlyThisByte = true},
        {.what = "Kodp6 0",
         .set = [](Panel& p) { p.setText(Kodp6, "0"); },
         .index = 3,
         .expected = 0x0C,
         .block = 2,
         .onlyThisByte = true},
        {.what = "Kod6 F",
         .set = [](Panel& p) { p.setText(Kod6, "F"); },
         .index = 3,
         .expected = 0xF4,
         .block = 1,
         .onlyThisByte = true},
        {.what = "Kodp6 F",
         .set = [](Panel& p) { p.setText(Kodp6, "F"); },
         .index = 3,
         .expected = 0xFC,
         .block = 2,
         .onlyThisByte = true},
        {.what = "Kod1 9",
         .set = [](Panel& p) { p.setText(Kod1, "9"); },
         .index = 8,
         .expected = 0x90,
         .block = 1,
         .onlyThisByte = true},
        {.what = "battery restore E",
         .set = [](Panel& p) { p.setText(Kod_pow_niska_bat, "E"); },
         .index = 9,
         .expected = 0xE0,
         .block = 2,
         .onlyThisByte = true},
        {.what = "loaded Kod1 Z encodes as 0",
         .set = [](Panel& p) { p.setText(Kod1, "Z"); },
         .index = 8,
         .expected = 0x00,
         .block = 1,
         .onlyThisByte = true},
        {.what = "loaded Kodp2 blank encodes as 0",
         .set = [](Panel& p) { p.setText(Kodp2, " "); },
         .index = 7,
         .expected = 0x00,
         .block = 2,
         .onlyThisByte = true},
        {.what = "loaded Kodp3 small b encodes as B",
         .set = [](Panel& p) { p.setText(Kodp3, "b"); },
         .index = 6,
         .expected = 0xB0,
         .block = 2,
         .onlyThisByte = true},
        {.what = "Kodt F, 9 alarm repeats",
         .set =
             [](Panel& p) {
                 // The code fills the high half of the byte and the repeat count the low half: F
                 // and 9 give 0xF9, and reversing the bits gives 0x9F.
                 p.setText(Kodt, "F");
                 p.setText(Licz_alarm_vis, "9");
             },
         .index = 4,
         .expected = 0x9F,
         .block = 0,
         .onlyThisByte = true},
        {.what = "Kodt 0, 0 alarm repeats",
         .set =
             [](Panel& p) {
                 // Both values have to change to reach 0x00, because the byte starts as 0xF4
                 // before the reversal: code F and 4 repeats.
                 p.setText(Kodt, "0");
                 p.setText(Licz_alarm_vis, "0");
             },
         .index = 4,
         .expected = 0x00,
         .block = 0,
         .onlyThisByte = true},
        {.what = "loaded Kodt Q counts as 0",
         .set = [](Panel& p) { p.setText(Kodt, "Q"); },
         .index = 4,
         .expected = InvertByte(0x04),
         .block = 0,
         .onlyThisByte = true},
        {.what = "0 test repeats, no reset by alarms",
         .set =
             [](Panel& p) {
                 // 0x89 is 0x91 with its bits reversed. The low half holds the repeats plus one:
                 // the start value 3 gives 4, 9 gives A, and 0 gives 1.
                 p.setText(Licz_test_vis, "0");
                 // Clearing the box takes 0x40 out of the unreversed byte, so 0xD1 becomes 0x91.
                 p.setChecked(Zero_alarm, false);
             },
         .index = 3,
         .expected = 0x89,
         .block = 0,
         .onlyThisByte = true},
        {.what = "9 test repeats",
         .set = [](Panel& p) { p.setText(Licz_test_vis, "9"); },
         .index = 3,
         .expected = InvertByte(0xDA),
         .block = 0,
         .onlyThisByte = true},
        {.what = "all inputs NO",
         .set = [](Panel& p) { setAllItems(p, Wej1_vis); },
         .index = 0,
         .expected = 0xFF,
         .block = 0,
         .onlyThisByte = true},
        {.what = "all inputs P",
         .set = [](Panel& p) { setAllItems(p, Wej1AB_vis); },
         .index = 1,
         .expected = 0xFF,
         .block = 0,
         .onlyThisByte = true},
        {.what = "input 1 NO only",
         .set =
             [](Panel& p) {
                 // Input 1 is the top bit of the byte and input 8 the lowest, so input 1 alone
                 // gives 0x80.
                 p.setItem(Wej1_vis, 1);
                 // Input 8 is NO in the start values. Left alone it would keep bit 0 set and the
                 // byte would be 0x81.
                 p.setItem(Wej8_vis, 0);
             },
         .index = 0,
         .expected = 0x80,
         .block = 0,
         .onlyThisByte = true},
        {.what = "input 2 B",
         .set = [](Panel& p) { p.setItem(Wej2AB_vis, 0); },
         .index = 1,
         .expected = 0xBF,
         .block = 0,
         .onlyThisByte = true},
        {.what = "no battery, no mains reports",
         .set =
             [](Panel& p) {
                 // Before the reversal the byte starts as 0x7F. Without the two flags, 0x30, it is
                 // 0x4F: 15 codes in the low half, and 0x40 for the lowest bit of transmitter
                 // number 1.
                 p.setChecked(Bat_akt, false);
                 p.setChecked(Zasil_akt, false);
             },
         .index = 2,
         .expected = InvertByte(0x4F),
         .block = 0,
         .onlyThisByte = true},
        {.what = "loaded 20 codes overlap the flags",
         .set = [](Panel& p) { p.setText(Licz_kod_vis, "20"); },
         .index = 2,
         .expected = InvertByte(0x74),
         .block = 0,
         .onlyThisByte = true},
        {.what = "test period 63 h 3 q",
         .set =
             [](Panel& p) {
                 // Hours count four quarters each: 63 * 4 + 3 = 255, the largest period the byte
                 // can hold. It reads the same reversed, so no InvertByte is needed in the
                 // expected value.
                 p.setText(Czash_test_vis, "63");
                 p.setText(Czas_test_vis, "3");
             },
         .index = 5,
         .expected = 0xFF,
         .block = 0,
         .onlyThisByte = true},
        {.what = "loaded test period 99 h 9 q modulo 256",
         .set =
             [](Panel& p) {
                 // 99 * 4 + 9 = 405 does not fit in a byte. What is left after taking off 256 is
                 // 149, or 0x95, and that is reversed to 0xA9. The limit of 63 hours does not step
                 // in, since it runs only when the user leaves the field.
                 p.setText(Czash_test_vis, "99");
                 p.setText(Czas_test_vis, "9");
             },
         .index = 5,
         .expected = InvertByte((99 * 4 + 9) % 256),
         .block = 0,
         .onlyThisByte = true},
        {.what = "alarm period 99 s",
         .set = [](Panel& p) { p.setText(Czas_alarm_vis, "99"); },
         .index = 6,
         .expected = InvertByte(99),
         .block = 0,
         .onlyThisByte = true},
        {.what = "power-loss delay 9 h 3 q",
         .set =
             [](Panel& p) {
                 // 9 * 4 + 3 = 39, or 0x27, which is 0xE4 once reversed.
                 p.setText(Czash_zasil_vis, "9");
                 p.setText(Czas_zasil_vis, "3");
             },
         .index = 7,
         .expected = InvertByte(39),
         .block = 0,
         .onlyThisByte = true},
    },
    // Field rules: typed from the first position and left, or set by the program (a loaded value).
    {
        {"G in a code", Kod3, Entry::Typed, "G", kCodeMessage, "F"},
        {"small b in a code", Kod3, Entry::Typed, "b", nullptr, "B"},
        {"Ą in a code", Kod_niska_bat, Entry::Typed, "Ą", kCodeMessage, "F"},
        {"0 in a code", Kodt, Entry::Typed, "0", nullptr, "0"},
        {"300 in the system number", Nr_sys_vis, Entry::Typed, "300", "Wartość maksymalna numeru systemu - 255!",
         "255"},
        {"255 in the system number", Nr_sys_vis, Entry::Typed, "255", nullptr, "255"},
        {"16 codes", Licz_kod_vis, Entry::Typed, "16", "Wartość maksymalna - 15 !", "15"},
        {"00 codes", Licz_kod_vis, Entry::Typed, "00", nullptr, "00"},
        {"64 h of test period", Czash_test_vis, Entry::Typed, "64", "Wartość maksymalna - 63!", "63"},
        {"63 h of test period", Czash_test_vis, Entry::Typed, "63", nullptr, "63"},
        {"7 quarter-hours of test period", Czas_test_vis, Entry::Typed, "7", "Wpisz wartość z zakresu 0-3", "0"},
        {"3 quarter-hours of test period", Czas_test_vis, Entry::Typed, "3", nullptr, "3"},
        {"4 quarter-hours of power-loss delay", Czas_zasil_vis, Entry::Typed, "4", "Wpisz wartość z zakresu 0-3", "0"},
        {"9 test repeats have no rule", Licz_test_vis, Entry::Typed, "9", nullptr, "9"},
        {"8 typed in the hundreds", Nr_nad_vis, Entry::Typed, "8", kOctalMessage, "000"},
        {"8 typed in the tens", Nr_nad_vis, Entry::Typed, " 8", kOctalMessage, "000"},
        {"8 typed in the units", Nr_nad_vis, Entry::Typed, "  8", kOctalMessage, "000"},
        {"two 9s set at once give one message", Nr_nad_vis, Entry::Set, "9 9", kOctalMessage, "000"},
        {"777 passes", Nr_nad_vis, Entry::Typed, "777", nullptr, "777"},
        {"blanks pass", Nr_nad_vis, Entry::Set, "1 5", nullptr, "105"},
        // Exit rules never run on a value that was not left in the field.
        {"999 set in the system number", Nr_sys_vis, Entry::Set, "999", nullptr, "999"},
        {"7 set in the quarter-hours", Czas_test_vis, Entry::Set, "7", nullptr, "7"},
        {"Z set in a code", Kod1, Entry::Set, "Z", nullptr, "Z"},
    },
    // Fields that hold no number stop the encoder, naming the field.
    {
        {"system number 1 5", [](Panel& p) { p.setText(Nr_sys_vis, "1 5"); }, Nr_sys_vis, "Numer systemu (000-255)"},
        {"codes 5 and a blank", [](Panel& p) { p.setText(Licz_kod_vis, "5 "); }, Licz_kod_vis,
         "Liczba kodów w telegramie"},
        {"alarm period of blanks", [](Panel& p) { p.setText(Czas_alarm_vis, "  "); }, Czas_alarm_vis,
         "Czas powtarzania alarmów [s]"},
        {"alarm repeats x", [](Panel& p) { p.setText(Licz_alarm_vis, "x"); }, Licz_alarm_vis,
         "Liczba powtórzeń alarmu"},
        // "/" passes the octal rule (below "7") but is no digit.
        {"transmitter number /", [](Panel& p) { p.setText(Nr_nad_vis, "/"); }, Nr_nad_vis, "Numer nadajnika (000-777)"},
        {"test hours loaded as 1_", [](Panel& p) { p.setText(Czash_test_vis, "1"); }, Czash_test_vis,
         "Czas powtarzania testów [h]"},
    },
    // Round trips.
    {
        {"every kind of control changed",
         [](Panel& p) {
             p.setText(Nr_sys_vis, "200");
             // The blank stands for a 0 in the middle. The record keeps a blank for each 0 of this
             // field, so the round trip has to bring the same three positions back.
             p.setText(Nr_nad_vis, "7 3");
             p.setText(Licz_kod_vis, "07");
             p.setChecked(Bat_akt, false);
             // Each radio group gets the item it does not start with, 1 here and 0 for Wej6AB_vis.
             // A group that the load skipped would otherwise still look right.
             p.setItem(Wej4_vis, 1);
             p.setItem(Wej6AB_vis, 0);
             p.setText(Kodp8, "E");
             p.setText(Kod_pow_zas, "0");
         }},
    },
    // Loaded records.
    {
        // The transmitter number in the record: three characters, a blank for each 0.
        {.what = "stored 001",
         .before = nullptr,
         .patches = {{5, "30 30 31"}},
         .messages = {},
         .fields = {{.field = Nr_nad_vis, .shown = "001"}},
         .resavedOffset = 4,
         .resaved = "03 20 20 31"},
        {.what = "stored 1 5",
         .before = nullptr,
         .patches = {{5, "31 20 35"}},
         .messages = {},
         .fields = {{.field = Nr_nad_vis, .shown = "105"}},
         .resavedOffset = 4,
         .resaved = "03 31 20 35"},
        {.what = "stored 1 and two blanks",
         .before = nullptr,
         .patches = {{5, "31 20 20"}},
         .messages = {},
         .fields = {{.field = Nr_nad_vis, .shown = "100"}},
         .resavedOffset = 4,
         .resaved = "03 31 20 20"},
        {.what = "stored three blanks",
         .before = nullptr,
         .patches = {{5, "20 20 20"}},
         .messages = {},
         .fields = {{.field = Nr_nad_vis, .shown = "000"}},
         .resavedOffset = 4,
         .resaved = "03 20 20 20"},
        {.what = "loaded values pass only the transmitter number rule",
         .before = transmitter123,
         .patches = {{6, "39"}, // transmitter number "193"
                     {1, "39 39 39"}, // system number above 255
                     {19, "37"}, // test quarter-hours above 3
                     {97, "5A"}, // Kod1 "Z"
                     {117, "20"}}, // Kodt a blank
         .messages = {kOctalMessage},
         .fields = {{.field = Nr_nad_vis, .shown = "000"},
                    {.field = Nr_sys_vis, .shown = "999"},
                    {.field = Czas_test_vis, .shown = "7"},
                    {.field = Kod1, .shown = "Z"},
                    {.field = Kodt, .shown = "_"}}},
        {.what = "lengths and indexes out of range never read outside their slot",
         .before = nullptr,
         .patches = {{96, "C8"}, {64, "05"}}, // Kod1 claims 200 characters; Wej1AB_vis item 5
         .messages = {},
         .fields = {{.field = Kod1, .plain = "1"}, {.field = Wej1AB_vis, .item = -1}},
         .sameBlocksAs = [](Panel& p) { p.setItem(Wej1AB_vis, 0); }}, // no item chosen is sent as B
    },
    // Series numbering: octal, three digits (a blank shows as 0).
    {
        {"  1", Outcome::Advanced, "002"},
        {"  7", Outcome::Advanced, "010"},
        {" 7 ", Outcome::Advanced, "071"},
        {"776", Outcome::Advanced, "777"},
        {"777", Outcome::AtTop, "777"},
    },
};

namespace {

// Gives each test a panel holding the start values. The panel reports to ui, so a test can check
// which messages a change caused, or that there were none.
struct MilcolD : ::testing::Test {
    // Declared before the panel, which takes its address when it is built. Members are built in
    // the order of declaration and destroyed in reverse, so ui outlives the panel.
    ScriptedInteraction ui;
    Panel panel{kSystem.fields, &ui};
};

// The octal number a transmitter-number text stands for, a blank being 0.
int octalOf(const QString& text)
{
    // Works the number out apart from the encoder, so that the two can be compared. Each position
    // multiplies what came before by 8: "1 5" goes 1, 8, 69. Characters are not checked, so
    // callers must pass only blanks and the digits 0 to 7.
    int n = 0;
    for (QChar c : text)
        n = n * 8 + (c == ' ' ? 0 : c.unicode() - '0');
    return n;
}

TEST(MilcolDPanel, TabsDownEachColumn)
{
    // The left column from the top (each input's row from its groups to its two codes, then the
    // test, mains and battery rows with their boxes), then the right column, the buttons last.
    const std::vector<std::string> expected{
        "Nr_sys_vis",     "Wej1_vis",      "Wej1AB_vis",        "Kod1",
        "Kodp1",          "Wej2_vis",      "Wej2AB_vis",        "Kod2",
        "Kodp2",          "Wej3_vis",      "Wej3AB_vis",        "Kod3",
        "Kodp3",          "Wej4_vis",      "Wej4AB_vis",        "Kod4",
        "Kodp4",          "Wej5_vis",      "Wej5AB_vis",        "Kod5",
        "Kodp5",          "Wej6_vis",      "Wej6AB_vis",        "Kod6",
        "Kodp6",          "Wej7_vis",      "Wej7AB_vis",        "Kod7",
        "Kodp7",          "Wej8_vis",      "Wej8AB_vis",        "Kod8",
        "Kodp8",          "Kodt",          "Kod_zanik_zas",     "Kod_pow_zas",
        "Zasil_akt",      "Kod_niska_bat", "Kod_pow_niska_bat", "Bat_akt",
        "Nr_nad_vis",     "Licz_kod_vis",  "Licz_test_vis",     "Licz_alarm_vis",
        "Czash_test_vis", "Czas_test_vis", "Czas_alarm_vis",    "Czash_zasil_vis",
        "Czas_zasil_vis", "Zero_alarm",    "Button23",          "Button24",
        "Button5",        "Button6",
    };
    // The names are copied into std::string so that the comparison looks at their letters. Two
    // vectors of const char* would be compared by address.
    std::vector<std::string> order;
    for (const char* name : tabOrderOf(kSystem))
        order.emplace_back(name);
    EXPECT_EQ(order, expected);
}

TEST_F(MilcolD, ProgrammingIsThreeStepsWithGrowingProgressTexts)
{
    const std::vector<BlockStep> steps = kSystem.programming(panel);
    // An ASSERT and not an EXPECT, because the lines below index three steps and must not run on a
    // shorter list.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].progress, "Programowanie parametrów...");
    EXPECT_EQ(steps[1].progress, "Programowanie parametrów......");
    EXPECT_EQ(steps[2].progress, "Programowanie parametrów.........");
    // The steps read the panel when they are built, not when the list is made.
    panel.setText(Kod_zanik_zas, "E");
    // The code was changed after the list was made, so a step that had kept its bytes from that
    // moment would differ from a block encoded now.
    EXPECT_EQ(steps[1].build(), Przepis_vis2(panel));
    // Pins the value itself: code E is 14 and sits in the high half of byte 0, giving 0xE0 where
    // the start value A gives 0xA0.
    EXPECT_EQ(steps[1].build()[0], 0xE0);
}

// One transmitter number with the two wire bytes it touches. Rows with known bytes guard against
// the encoder and octalOf going wrong in the same way; the others rest on the calculation alone.
struct TransmitterCase {
    const char* text; // the field's text as the program sets it
    int byte9; // -1: not given, checked only against N
    // Read only when byte9 is given, so a row fills in both bytes or neither.
    int byte2;
};

// "252" is 2 * 64 + 5 * 8 + 2 = 170. Halved it is 85, or 0x55, for byte 9, and its lowest bit is
// 0, so byte 2 is 0xFC. "  7" is 7: halved it is 3, and the bit left over makes byte 2 0xFE.
const TransmitterCase kTransmitterCases[] = {
    {"777", 0xFF, 0xFE}, {"1  ", 0x20, 0xFC}, {"252", 0x55, 0xFC}, {"   ", 0x00, 0xFC},
    {"  1", 0x00, 0xFE}, {"  7", 0x03, 0xFE}, {"7  ", 0xE0, 0xFC}, {" 7 ", 0x1C, 0xFC},
    {"123", -1, -1},     {"456", -1, -1},     {"1 5", -1, -1},
};

TEST_F(MilcolD, TransmitterNumberIsReversedOverNineBits)
{
    // Each row first goes through the comparison with the calculated number, then through the
    // fixed bytes if it has them.
    for (const TransmitterCase& c : kTransmitterCases) {
        SCOPED_TRACE(c.text);
        // A new panel for each row keeps the other fields at their start values, which the check
        // of the remaining bits of byte 2 depends on. They share one ui, so its messages add up
        // over the whole loop.
        Panel p{kSystem.fields, &ui};
        p.setText(Nr_nad_vis, c.text);
        const int n = octalOf(QString::fromLatin1(c.text));
        const Block b = Przepis_vis(p);
        // In wire form: byte 9 is N without its bit 0, which goes to bit 1 of byte 2.
        EXPECT_EQ(b[9], n >> 1);
        // Bit 1 on the wire is bit 6 before the reversal, the 0x40 that sits above the two report
        // flags and the code count.
        EXPECT_EQ((b[2] >> 1) & 1, n & 1);
        // 0xFC is 0x3F reversed: both report flags and 15 codes. It shows that the number's lowest
        // bit lands beside them without disturbing them.
        EXPECT_EQ(b[2] & ~0x02, 0xFC); // the other bits of byte 2 are the defaults'
        if (c.byte9 >= 0) {
            EXPECT_EQ(b[9], c.byte9);
            EXPECT_EQ(b[2], c.byte2);
        }
    }
    // The octal rule runs as soon as the program sets the field, so an empty list shows that it
    // accepted every row, blanks included.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(MilcolDCodes, StrToVal)
{
    // The odd characters sit right at the edges of the accepted ranges: "/" comes just before "0",
    // ":" just after "9", "@" just before "A" and "G" just after "F". Whatever is no code
    // character, an empty text included, counts as 0 and raises no error.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0}, {"7", 7}, {"9", 9}, {"A", 10}, {"a", 10}, {"C", 12}, {"d", 13}, {"F", 15}, {"f", 15},
        {"G", 0}, {"g", 0}, {"Z", 0}, {" ", 0},  {"/", 0},  {":", 0},  {"@", 0},  {"Ą", 0},  {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // fromUtf8 matters for "Ą", which takes two bytes in the source and has to arrive as one
        // character.
        EXPECT_EQ(StrToVal(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(MilcolDRules, EveryCodeFieldHasTheCodeRuleOnLeaving)
{
    // The 21 event codes close the field table.
    ASSERT_EQ(kSystem.fields.size() - std::size_t(Kod1), 21u);
    // Runs from Kod1 to the end of the table: 16 input codes and the five for test, mains and
    // battery. A field of another kind added behind them would end up in this loop, which is what
    // the count above guards against.
    for (int field = Kod1; field < int(kSystem.fields.size()); ++field) {
        // New for each field, so that the message list checked at the end holds just the two
        // messages of this field.
        ScriptedInteraction ui;
        Panel p{kSystem.fields, &ui};
        SCOPED_TRACE(p.name(field).toStdString());
        EXPECT_EQ(QString::fromUtf8(p.fieldSpec(field).mask), ">A;1;_");
        EXPECT_EQ(QString::fromUtf8(p.fieldSpec(field).hint), "Kod zdarzenia (0-9 oraz A-F)");
        // Loaded texts the mask would refuse: above "F" and below "0".
        p.setText(field, "Z");
        // Setting the text does not run the exit rule. Entering and leaving the field does, as
        // when a user tabs through a loaded value without touching it.
        p.enter(field);
        // The field can be left even though its value was wrong, because the rule has already put
        // a valid code in its place.
        EXPECT_TRUE(p.leave(field));
        p.setText(field, " ");
        p.enter(field);
        // A loaded blank goes to the rule as a character below "0" and is replaced. A blank left
        // behind by the user's own editing keeps the user in the field instead, as the next test
        // shows.
        EXPECT_TRUE(p.leave(field));
        EXPECT_EQ(ui.messages, (QStringList{kCodeMessage, kCodeMessage}));
        // The rule moves a value to the nearer end of the range: "Z" became "F" earlier, and the
        // blank set afterwards became "0".
        EXPECT_EQ(p.shownText(field), "0");
    }
}

// The position is a required one, so an edit that empties it blocks the exit. No message appears
// and the exit rule does not fill in a value.
TEST(MilcolDRules, AnEmptiedCodeCannotBeLeft)
{
    ScriptedInteraction ui;
    Panel p{kSystem.fields, &ui};
    p.enter(Kod1);
    // Works on a copy of the field's state and hands it back through userEdited, so the panel
    // takes the change as the user's and not as a text set by the program.
    MaskedField emptied = p.masked(Kod1);
    emptied.clear(0);
    p.userEdited(Kod1, emptied);
    EXPECT_FALSE(p.leave(Kod1));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(p.shownText(Kod1), "_");
}

TEST_F(MilcolD, ALoadSetsTheFieldsInTheRecordsOrder)
{
    // A record in which every field differs from the start values, so each one changes.
    Panel other{kSystem.fields, nullptr};
    // Goes by the kind of each field rather than by its name, so a new field is covered without a
    // change here as long as the values below differ from its start value.
    for (int f = 0; f < other.count(); ++f) {
        switch (other.fieldSpec(f).kind) {
        case FieldKind::Masked:
            // The transmitter number gets octal digits, because a 9 would set off the octal rule
            // and be replaced by "000".
            other.setText(f, f == Nr_nad_vis ? "7 7" : "9");
            break; // no start value is 9
        case FieldKind::Check:
            // The three boxes start checked, so clearing them is a change.
            other.setChecked(f, false);
            break;
        case FieldKind::Radio:
            // The groups have two items, 0 and 1, so subtracting from 1 picks the other one.
            other.setItem(f, 1 - other.item(f));
            break;
        }
    }
    QStringList order;
    // Registered before the record is applied, while the panel still holds the start values. The
    // list then shows each change in the order it was made.
    panel.onChanged([&](int f) { order << panel.name(f); });
    applyRecord(kSystem.record, encodeRecord(kSystem.record, other), panel);

    QStringList expected{"Nr_sys_vis",     "Nr_nad_vis",    "Licz_kod_vis",   "Licz_test_vis",   "Licz_alarm_vis",
                         "Czash_test_vis", "Czas_test_vis", "Czas_alarm_vis", "Czash_zasil_vis", "Czas_zasil_vis",
                         "Zasil_akt",      "Bat_akt",       "Zero_alarm"};
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Wej%1_vis").arg(k);
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Wej%1AB_vis").arg(k);
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Kod%1").arg(k);
    // This is not the order of the bytes. In the record the two codes Kod_pow_niska_bat and
    // Kod_pow_zas lie behind Kodp8, yet they are set before Kodp1. Sorting the load by offset
    // would break this expectation.
    expected << "Kod_niska_bat"
             << "Kod_zanik_zas"
             << "Kodt"
             << "Kod_pow_niska_bat"
             << "Kod_pow_zas";
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Kodp%1").arg(k);
    // Compares whole lists, so a field that is skipped or changed twice fails here as much as one
    // out of order.
    EXPECT_EQ(order, expected);
}

TEST_F(MilcolD, ALoadedCodeIsCheckedWhenTheUserLeavesIt)
{
    // Starts from a valid record, so that the one byte changed next is the only reason for what
    // follows.
    QByteArray record = encodeRecord(kSystem.record, panel);
    // Offset 96 holds the length of this text, which stays 1, and 97 its character.
    record[97] = 'Z'; // Kod1
    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    // Loading brings the wrong code in as it is, with no message and no correction.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(loaded.shownText(Kod1), "Z");

    // "Z" stays until the user enters and leaves the field.
    loaded.enter(Kod1);
    EXPECT_TRUE(loaded.leave(Kod1));
    EXPECT_EQ(ui.messages, QStringList{kCodeMessage});
    EXPECT_EQ(loaded.shownText(Kod1), "F");
}

// "Programuj" end to end.
class MilcolDFlow : public ::testing::Test {
protected:
    // Has to be the first call of a test: it attaches the transmitter model to the link and then
    // builds the session, which is a null pointer until then.
    void start(const sim::Config& config)
    {
        link.attach(config);
        session = std::make_unique<Session>(link, clock, ui, settings);
    }
    // The step list is made from the panel at each call, but a block's bytes are read only when
    // its step is built. Values set before the call are therefore the ones sent.
    ProgramResult program() { return session->program(kPurposeParameters, kSystem.programming(panel)); }

    // Keeps only the bytes of each send, so a test can compare what went out, and in which order,
    // with a plain list.
    QList<QByteArray> sends() const
    {
        QList<QByteArray> out;
        for (const auto& s : link.sends())
            out << s.bytes;
        return out;
    }
    // Picks the programming texts out of the status history and cuts off the "progress:" mark,
    // leaving out the other status entries.
    QStringList progress() const
    {
        QStringList out;
        for (const QString& entry : ui.statusHistory)
            if (entry.startsWith(QStringLiteral("progress:Programowanie")))
                out << entry.mid(QStringLiteral("progress:").size());
        return out;
    }

    // Comes first because the link is built with it. Session gets the same clock, so the waits of
    // both add up in one virtual time.
    nx410::testing::VirtualClock clock;
    nx410::testing::ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    Panel panel{kSystem.fields, &ui};
    // Declared last and so destroyed first, while the link, clock, ui and settings it was built
    // with still exist.
    std::unique_ptr<Session> session;
};

// Sent on its own just before the PIN, at the start of the exchange and again at each refresh
// between blocks.
const QByteArray kE0(1, static_cast<char>(0xE0));

// "1234" in wire form.
const QByteArray kPinWire("\x8C\x4C\xCC\x2C", 4);

// A block goes out one byte per send, so its ten bytes become ten entries in the expected list and
// not one.
void appendBlock(QList<QByteArray>& sends, const Block& block)
{
    for (uint8_t b : block)
        sends << QByteArray(1, static_cast<char>(b));
}

TEST_F(MilcolDFlow, ThreeBlocksWithARefreshBeforeEachFurtherOne)
{
    start(sim::Config{});
    // Octal 252 is 170, which gives 0xFC in byte 2 and 0x55 in byte 9 of the first block, as
    // spelled out in the hex text below.
    panel.setText(Nr_nad_vis, "252");
    panel.setText(Kod3, "E");

    const ProgramResult result = program();

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.message, "Parametry pracy NX410 zaprogramowane poprawnie !!!");
    // The user is asked for the PIN once. The two refreshes send the same code again without a new
    // dialog.
    EXPECT_EQ(ui.pinDialogs, 1);
    const std::vector<Block> blocks{Przepis_vis(panel), Przepis_vis2(panel), Przepis_vis3(panel)};
    EXPECT_EQ(hexOf(blocks[0]), "01 FF FC 2B 2F 0C 50 10 01 55");
    // The opening exchange stands outside the loop because it comes before the first block; the
    // loop adds a refresh ahead of the second and third.
    QList<QByteArray> expected{kE0, kPinWire};
    appendBlock(expected, blocks[0]);
    for (int i = 1; i < 3; ++i) {
        expected << kE0 << kPinWire;
        appendBlock(expected, blocks[i]);
    }
    EXPECT_EQ(sends(), expected);
    // Looks at the receiving end: the model must have put the single bytes together into the same
    // three blocks, in the same order.
    EXPECT_EQ(link.transmitter()->blocks(), blocks);
    EXPECT_EQ(progress(),
              (QStringList{"Programowanie parametrów...", "Programowanie parametrów......",
                           "Programowanie parametrów........."}));
    // The last progress text is gone when the action ends, although the history still holds the
    // three that were shown.
    EXPECT_EQ(ui.progress, QString());
    // 3 s of exchange, three echo waits of 2.5 s, two refreshes of 2 x 1.26 s.
    EXPECT_DOUBLE_EQ(clock.now(), 3000 + 3 * 2500 + 2 * 2520);
}

TEST_F(MilcolDFlow, ABadEchoOfTheSettingsBlockEndsTheAction)
{
    sim::Config config;
    config.fault = sim::Fault::WrongEchoByte;
    // Counted from 0 within a block. The fault shows in the first block already, so the result
    // names block 0 and byte 8.
    config.faultByte = 8;
    start(config);

    const ProgramResult result = program();

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::EchoFailed);
    EXPECT_EQ(result.block, 0);
    EXPECT_EQ(result.byteIndex, 8);
    EXPECT_EQ(result.message, "Wystapił błąd w trakcie programowania !!!");
    QList<QByteArray> expected{kE0, kPinWire};
    // The whole block is expected even though the echo goes wrong at byte 8: byte 9 is still sent,
    // and the action ends after the block, not in the middle of it.
    appendBlock(expected, Przepis_vis(panel));
    EXPECT_EQ(sends(), expected); // no refresh, no second block
    EXPECT_EQ(progress(), QStringList{"Programowanie parametrów..."});
    EXPECT_EQ(ui.progress, QString());
}

TEST_F(MilcolDFlow, ARefusedPinSendsNoBlock)
{
    start(sim::Config{});
    // Must be set before the action starts, since the dialog is answered from this script while
    // program() runs.
    ui.answerPinOk(QStringLiteral("1111"));

    const ProgramResult result = program();

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::CodeRefused);
    EXPECT_EQ(result.message, "Podano nieprawidłowy kod !!!");
    // "1" is 0x31, which reversed is 0x8C, here four times. Nothing follows the refused code,
    // neither a second try nor a byte of a block.
    EXPECT_EQ(sends(), (QList<QByteArray>{kE0, QByteArray("\x8C\x8C\x8C\x8C", 4)}));
    EXPECT_TRUE(link.transmitter()->blocks().empty());
    // The progress text belongs to a block's step, and no step was reached.
    EXPECT_TRUE(progress().isEmpty());
}

TEST_F(MilcolDFlow, AFieldThatHoldsNoNumberStopsBeforeTheFirstBlock)
{
    start(sim::Config{});
    // The mask has two positions, so a single character leaves the second one blank and the text
    // is no number.
    panel.setText(Czash_test_vis, "1"); // loaded as "1_"

    // The steps are built during the exchange, so the field is read only after the PIN has gone
    // out, and the exception leaves program() itself.
    EXPECT_THROW(program(), InvalidNumber);

    // The opening byte and the PIN are out, but no byte of a block: the first block could not be
    // built.
    EXPECT_EQ(sends(), (QList<QByteArray>{kE0, kPinWire}));
    // Session passes the exception on without a message of its own; telling the user is left to
    // the caller.
    EXPECT_TRUE(ui.messages.isEmpty());
    // The progress text does not stay once the action layer has told the outcome.
    EXPECT_TRUE(session->current().clearProgressAfter);
}

TEST_F(MilcolDFlow, AFieldThatCannotBeReadIsNamedAndNothingIsSent)
{
    start(sim::Config{});
    panel.setText(Czash_test_vis, "1"); // loaded as "1_"

    // The blocks are read before the exchange: the field is named by its label, and the
    // exchange never starts.
    const auto steps = readProgramming(kSystem, panel, ui);
    // Reading the blocks ahead turns the failure into an empty result and one message, where the
    // previous test got an exception halfway through the exchange.
    ASSERT_FALSE(steps.has_value());
    EXPECT_EQ(ui.messages,
              QStringList{"Pole \"Czas powtarzania testów [h]\" nie zawiera poprawnej liczby. "
                          "Nic nie zostało wysłane do nadajnika."});
    EXPECT_TRUE(sends().isEmpty());
    // The user is not asked for a PIN for an action that cannot go ahead.
    EXPECT_EQ(ui.pinDialogs, 0);
    EXPECT_TRUE(ui.statusHistory.isEmpty());
    EXPECT_FALSE(ui.busy);

    // Mended, the same panel programs all three blocks as read.
    ui.messages.clear();
    // Fills both positions, so the field holds a number again and the panel can be read.
    panel.setText(Czash_test_vis, "12");
    const auto mended = readProgramming(kSystem, panel, ui);
    // Stops the test before the result is dereferenced, which is allowed only when it holds a
    // value.
    ASSERT_TRUE(mended.has_value());
    // Programs from the blocks already read instead of reading the panel again. The panel has not
    // changed in between, so encoding it afresh below must give the same bytes.
    EXPECT_TRUE(session->program(kPurposeParameters, *mended).ok());
    EXPECT_EQ(link.transmitter()->blocks(),
              (std::vector<Block>{Przepis_vis(panel), Przepis_vis2(panel), Przepis_vis3(panel)}));
}

} // namespace

} // namespace nx410::testing::milcol_d
