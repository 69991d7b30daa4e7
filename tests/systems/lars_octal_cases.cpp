// LARS octal: its cases for the suite every system passes.

#include "link/wire.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/system_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace nx410::testing::lars_octal {

using namespace nx410::lars_octal;
using Outcome = NextNumber::Outcome;

// Blocks here are in wire form, with the lowest bit of each value first in the byte's reversed
// order, so input 1 is bit 7 of index 0 and input 8 is bit 0. The start record keeps blanks (20)
// where zeros are shown: 03 20 20 31 is transmitter "  1". Its texts and flags end at offset 29,
// three zero bytes follow, and the items start at 32 with four bytes each. Patches use these
// offsets: 3 is the group letter, 4 the length of the transmitter number, 5 its first digit.
// Messages are expected in record order, the group before the transmitter.
const SystemCases kCases{
    kSystem,
    "01 20 01 41 03 20 20 31 01 38 01 32 01 35 02 31 32 01 20 02 31 20 01 32 00 01 20 01 01 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"
    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00",
    // Worked blocks.
    {
        {"start values", nullptr, {"01 FF 1C CA A0 0C 50 10 03 00"}},
    },
    // Block bytes (wire form).
    {
        {.what = "group C, system 3, transmitter 257",
         .set =
             [](Panel& p) {
                 // The expected word can be worked out from the three values. Octal 257 is 175.
                 // Wire byte 8 holds a fixed 1 in bit 0 and the low seven bits of the number above
                 // it: 47 * 2 + 1 = 0x5F. Byte 9 holds the remaining two bits of the number (1),
                 // the system times 4 (12) and the group times 16, with A as 0 and C as 2 (32): 1
                 // + 12 + 32 = 0x2D.
                 p.setText(Nr_grup_okt, "C");
                 p.setText(Nr_sys_okt, "3");
                 p.setText(Nr_nad_okt, "257");
             },
         .index = 8,
         .expected = 0x5F2D,
         .width = 2},
        {.what = "all inputs NO",
         .set =
             [](Panel& p) {
                 // The eight fields stand in a row, so adding k reaches each of them. Input 8 is
                 // NO from the start; the other seven make the byte full.
                 for (int k = 0; k < 8; ++k)
                     p.setItem(Wej1_okt + k, 1);
             },
         .index = 0,
         .expected = 0xFF},
        {.what = "all inputs P",
         .set =
             [](Panel& p) {
                 // These items are 1 at the start too, so this case shows that setting them again
                 // leaves the byte at 0xFF.
                 for (int k = 0; k < 8; ++k)
                     p.setItem(Wej1AB_okt + k, 1);
             },
         .index = 1,
         .expected = 0xFF},
        {.what = "input 1 NC, 2-8 NO",
         .set =
             [](Panel& p) {
                 // Starts at 1 to leave input 1 at NC. Its bit is the top one on the wire, hence
                 // 0x7F and not 0xFE.
                 for (int k = 1; k < 8; ++k)
                     p.setItem(Wej1_okt + k, 1);
             },
         .index = 0,
         .expected = 0x7F},
        {.what = "test period 63 h 3 q",
         .set =
             [](Panel& p) {
                 // 63 * 4 + 3 = 255, the most one byte holds. All its bits are set, so the value
                 // reads the same in wire and logical form.
                 p.setText(Czas_testh_okt, "63");
                 p.setText(Czas_test_okt, "3");
             },
         .index = 5,
         .expected = 0xFF},
        {.what = "transmitter 000",
         .set = [](Panel& p) { p.setText(Nr_nad_okt, "   "); },
         .index = 8,
         .expected = 0x0100,
         .width = 2},
        // Typing 5 into the first position of the alarm period shows 50: the second position
        // shows the blank character 0.
        {.what = "alarm period typed as 5 in the first position",
         .set =
             [](Panel& p) {
                 // The field is edited position by position because a set text would not show what
                 // happens to a position left untouched. The edit is made on a separate
                 // MaskedField and reaches the panel through userEdited.
                 MaskedField typed = p.masked(Czas_alarm_okt);
                 typed.type(0, '5');
                 p.userEdited(Czas_alarm_okt, typed);
             },
         .index = 6,
         .expected = InvertByte(50)},
    },
    // Field rules.
    {
        {"Q in the group", Nr_grup_okt, Entry::Typed, "Q", "Wartość od A do P", "P"},
        {"empty group", Nr_grup_okt, Entry::Set, " ", "Wartość od A do P", "A"},
        {"8 in the transmitter number", Nr_nad_okt, Entry::Set, " 8 ", "Wartość oktalna 000-777", "000"},
        {"0 in the transmitter number passes", Nr_nad_okt, Entry::Set, "7 7", nullptr, "707"},
        {"0 in the codes", Licz_kod_okt, Entry::Typed, "0", "Dopuszczalne wartości z zakresu 1-9", "8"},
        {"0 in the alarm repetitions", Licz_alarm_okt, Entry::Typed, "0", "Dopuszczalne wartości z zakresu 1-9", "4"},
        {"4 in the system number", Nr_sys_okt, Entry::Typed, "4", "Wpisz wartość z zakresu 0-3", "0"},
        {"4 in a quarter-hour field", Czas_zas_okt, Entry::Typed, "4", "Wpisz wartość z zakresu 0-3", "0"},
        {"64 h on leaving", Czas_testh_okt, Entry::Typed, "64", "Wartość maksymalna - 63!", "63"},
        {"63 h on leaving", Czas_testh_okt, Entry::Typed, "63", nullptr, "63"},
        {"00 h on leaving", Czas_testh_okt, Entry::Typed, "00", nullptr, "00"},
        // Exit rules do not run on loaded values.
        {"99 h set by the program", Czas_testh_okt, Entry::Set, "99", nullptr, "99"},
    },
    // Fields that hold no number.
    {
        {"test hours with an empty position",
         [](Panel& p) {
             MaskedField hours = p.masked(Czas_testh_okt);
             // One empty position out of two is enough: the hours are then no number, and the
             // encoder must stop and name the field by its caption. Blanks are accepted elsewhere,
             // as in transmitter "   ", which is sent as 0.
             hours.clear(0);
             p.userEdited(Czas_testh_okt, hours);
         },
         Czas_testh_okt, "Czas powtarzania testów [h]"},
    },
    // Round trips: blanks stay for zero digits.
    {
        {"transmitter 105, input 3 NO, no mains alarm",
         [](Panel& p) {
             // The 0 in the middle is the point: it is stored as a blank, so the record holds 03
             // 31 20 35 from offset 4, not 31 30 35.
             p.setText(Nr_nad_okt, "105");
             // An item and a check box are changed as well, so the round trip covers more than
             // texts.
             p.setItem(Wej3_okt, 1);
             p.setChecked(Alarm_zas_akt, false);
         },
         4, "03 31 20 35"},
    },
    // Loaded records.
    {
        {.what = "loaded values pass through the change rules",
         .before = [](Panel& p) { p.setText(Nr_nad_okt, "123"); }, // something to be cleared
         .patches = {{5, "39"}, {3, "5A"}}, // transmitter "923", group Z
         .messages = {"Wartość od A do P", "Wartość oktalna 000-777"},
         .fields = {{.field = Nr_grup_okt, .shown = "P"}, {.field = Nr_nad_okt, .shown = "000"}}},
        {.what = "lengths and indexes out of range never read outside their slot",
         .before = nullptr,
         .patches = {{4, "C8"}, {32, "07"}}, // the transmitter number claims 200 characters; Wej1_okt item 7
         .messages = {},
         .fields = {{.field = Nr_nad_okt, .plain = "  1"}, {.field = Wej1_okt, .item = -1}},
         .sameBlocksAs = [](Panel&) {}}, // no item chosen is sent as NC, input 1's start value
    },
    // Series numbering: octal, three digits.
    {
        {"  1", Outcome::Advanced, "002"},
        {"007", Outcome::Advanced, "010"},
        {"077", Outcome::Advanced, "100"},
        {"776", Outcome::Advanced, "777"},
        {"777", Outcome::AtTop, "777"},
    },
};

namespace {

// A control that is added, removed or moved in the tab order must be changed in this list too.
TEST(LarsOctalPanel, TabsDownEachColumn)
{
    // The left column from the top (the inputs' two groups side by side), then the right column,
    // then the buttons as they stand; never across the columns row by row.
    const std::vector<std::string> expected{
        "Nr_sys_okt",
        "Nr_grup_okt",
        "Wej1_okt",
        "Wej1AB_okt",
        "Wej2_okt",
        "Wej2AB_okt",
        "Wej3_okt",
        "Wej3AB_okt",
        "Wej4_okt",
        "Wej4AB_okt",
        "Wej5_okt",
        "Wej5AB_okt",
        "Wej6_okt",
        "Wej6AB_okt",
        "Wej7_okt",
        "Wej7AB_okt",
        "Wej8_okt",
        "Wej8AB_okt",
        "Nr_nad_okt",
        "Licz_kod_okt",
        "Licz_test_okt",
        "Licz_alarm_okt",
        "Czas_testh_okt",
        "Czas_test_okt",
        "Czas_alarm_okt",
        "Czash_zas_okt",
        "Czas_zas_okt",
        "Alarm_zas_akt",
        "Zerow_czas_test_okt",
        "LARSON",
        "Button15",
        "Button16",
        "Button1",
        "Button3",
    };
    // The names are copied into strings because comparing const char* would compare addresses, not
    // the text.
    std::vector<std::string> order;
    for (const char* name : tabOrderOf(kSystem))
        order.emplace_back(name);
    // Comparing whole vectors checks the names, their order and their number at once.
    EXPECT_EQ(order, expected);
}

} // namespace

} // namespace nx410::testing::lars_octal
