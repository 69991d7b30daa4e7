// LARS1 decimal: its cases for the suite every system passes, and what only this system does.

#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/support.h"
#include "systems/system_cases.h"

#include <gtest/gtest.h>

namespace nx410::testing::lars1_decimal {

using namespace nx410::lars1_decimal;
using Outcome = NextNumber::Outcome;

namespace {

// The bytes expected in the second worked block can be traced from the values here, so a wrong
// byte points to its field. The same setup also serves as a round trip, since it moves settings of
// each kind (text, item, check box) away from their start values.
void system6Transmitter5000(Panel& p)
{
    // 6 is 4 + 2, and the two parts travel apart: the 4 is bit 6 of index 2 (0xD5), the 2 is bit 4
    // of the address word (0x8E51).
    p.setText(MaskEdit1, "6");
    p.setText(Nr_nad_dec, "5000");
    p.setText(Licz_kod_dec, "5");
    // Sent as one more than shown: 3 gives the low digit 4 of index 3, 0x14.
    p.setText(Licz_test_dec, "3");
    p.setText(Licz_alarm_dec, "7");
    // Hours and quarters share index 5 as hours * 4 + quarters: 63 * 4 + 3 = 255, so the byte is
    // full.
    p.setText(Czash_test_dec, "63");
    p.setText(Czas_test_dec, "3");
    p.setText(Czas_alarm_dec, "45");
    // The same sum for index 7: 9 * 4 + 2 = 38, which is 0x26.
    p.setText(Czash_zas_dec, "9");
    p.setText(Czas_zas_dec, "2");
    p.setChecked(Alarm_zas_akt_dec, false);
    p.setChecked(Zerow_czas_test_dec, false);
    // Adding k to the first field works because the eight fields of each group stand in a row; a
    // field put between them would break this setup.
    for (int k = 0; k < 8; ++k) {
        // Input k + 1 is bit k of logical index 0, so inputs 1, 3 and 5 give 1 + 4 + 16 = 0x15.
        // The 0 for the others matters too: input 8 starts as 1.
        p.setItem(Wej1_dec + k, k == 0 || k == 2 || k == 4 ? 1 : 0);
        // Inputs 2 and 4 give 2 + 8 = 0x0A at index 1, where the start value is 0xFF.
        p.setItem(Wej1AB_dec + k, k == 1 || k == 3 ? 1 : 0);
    }
}

// Used twice: it fills the panel whose record gets the stored 9, and it gives the expected blocks.
// That works because it leaves the system number at its start value 1, which is also what the
// refused 9 is reset to.
void storedSystem9Source(Panel& p)
{
    p.setText(Nr_nad_dec, "0123");
    p.setText(Czash_test_dec, "45");
    p.setItem(Wej3_dec, 1);
    p.setChecked(Zerow_czas_test_dec, false);
}

// The address word: indexes 8 and 9 read as one logical value.
constexpr int kWord = 8;

} // namespace

// Worked blocks give the wire bytes first, then the logical ones, which are the same bytes with
// their bits reversed: 0x80 is sent as 0x01. In the start record a text is a length byte and its
// characters (04 30 30 30 31 is "0001"), and from offset 28 each input's item takes four bytes,
// low byte first. A patch is an offset into that record with the bytes to put there, so {1, "39"}
// replaces the system digit and leaves its length. Transmitter 9999 is sent as 9999 - 8192 = 1807,
// as the number has 13 bits.
const SystemCases kCases{
    kSystem,
    "01 31 04 30 30 30 31 01 38 01 32 01 34 02 31 32 01 30 02 31 30 01 32 00 01 30 01 01 00 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00"
    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00",
    // Worked blocks.
    {
        {"start values", nullptr, {"01 FF 1D CA 20 0C 50 10 01 14"}, {"80 FF B8 53 04 30 0A 08 80 28"}},
        {"system 6, transmitter 5000",
         system6Transmitter5000,
         {"A8 50 AB 28 E0 FF B4 64 71 8A"},
         {"15 0A D5 14 07 FF 2D 26 8E 51"}},
    },
    // Block bytes (logical form).
    {
        {.what = "transmitter 8191 with system 1",
         .set = [](Panel& p) { p.setText(Nr_nad_dec, "8191"); },
         .index = kWord,
         .expected = 0xFFEF,
         .form = Form::Logical,
         .width = 2},
        {.what = "system 7 with transmitter 1: word",
         .set = [](Panel& p) { p.setText(MaskEdit1, "7"); },
         .index = kWord,
         .expected = 0x8038,
         .form = Form::Logical,
         .width = 2},
        {.what = "system 7 with transmitter 1: index 2",
         .set = [](Panel& p) { p.setText(MaskEdit1, "7"); },
         .index = 2,
         .expected = 0xF8,
         .form = Form::Logical},
        {.what = "emptied system number and transmitter 0",
         .set =
             [](Panel& p) {
                 // An emptied system number counts as 0, so with transmitter 0 the word keeps
                 // nothing but its top bit, 0x8000.
                 p.setText(MaskEdit1, " ");
                 p.setText(Nr_nad_dec, "0000");
             },
         .index = kWord,
         .expected = 0x8000,
         .form = Form::Logical,
         .width = 2},
        {.what = "test repetitions 0 sent as 1",
         .set = [](Panel& p) { p.setText(Licz_test_dec, "0"); },
         .index = 3,
         .expected = 0x40 | 0x10 | 1,
         .form = Form::Logical},
        {.what = "test repetitions 9 sent as 10",
         .set = [](Panel& p) { p.setText(Licz_test_dec, "9"); },
         .index = 3,
         .expected = 0x40 | 0x10 | 10,
         .form = Form::Logical},
        {.what = "test period 63 h 3 quarters",
         .set =
             [](Panel& p) {
                 // 63 and 3 are the highest values that the field rules let through, and 63 * 4 +
                 // 3 = 255 is the most that one byte can hold.
                 p.setText(Czash_test_dec, "63");
                 p.setText(Czas_test_dec, "3");
             },
         .index = 5,
         .expected = 0xFF,
         .form = Form::Logical},
        {.what = "input 8 with no item chosen is sent as NC",
         .set = [](Panel& p) { p.setItem(Wej8_dec, -1); },
         .index = 0,
         .expected = 0x00,
         .form = Form::Logical},
        {.what = "restore of input 1 with no item chosen is sent as B",
         .set = [](Panel& p) { p.setItem(Wej1AB_dec, -1); },
         .index = 1,
         .expected = 0xFE,
         .form = Form::Logical},
    },
    // Field rules (typed; a blank empties its position).
    {
        {"8 in the system number", MaskEdit1, Entry::Typed, "8", "Wpisz wartość z zakresu 0-7", "1"},
        {"9 in the system number", MaskEdit1, Entry::Typed, "9", "Wpisz wartość z zakresu 0-7", "1"},
        {"emptied system number passes", MaskEdit1, Entry::Typed, " ", nullptr, "0"},
        {"0 in the system number passes", MaskEdit1, Entry::Typed, "0", nullptr, "0"},
        {"0 in the codes", Licz_kod_dec, Entry::Typed, "0", "Dopuszczalne wartości z zakresu 1-9", "8"},
        {"emptied codes", Licz_kod_dec, Entry::Typed, " ", "Dopuszczalne wartości z zakresu 1-9", "8"},
        {"8192 in the transmitter number", Nr_nad_dec, Entry::Typed, "8192", "Wpisz wartość z zakresu od 0 do 8191 !",
         "0001"},
        {"9999 in the transmitter number", Nr_nad_dec, Entry::Typed, "9999", "Wpisz wartość z zakresu od 0 do 8191 !",
         "0001"},
        {"0000 in the transmitter number passes", Nr_nad_dec, Entry::Typed, "0000", nullptr, "0000"},
        {"8191 in the transmitter number passes", Nr_nad_dec, Entry::Typed, "8191", nullptr, "8191"},
        {"64 test hours", Czash_test_dec, Entry::Typed, "64", "Wartość maksymalna - 63!", "63"},
        {"63 test hours pass", Czash_test_dec, Entry::Typed, "63", nullptr, "63"},
        {"4 test quarters", Czas_test_dec, Entry::Typed, "4", "Wpisz wartość z zakresu 0-3", "0"},
        {"4 mains quarters", Czas_zas_dec, Entry::Typed, "4", "Wpisz wartość z zakresu 0-3", "0"},
        {"0 test repetitions pass", Licz_test_dec, Entry::Typed, "0", nullptr, "0"},
    },
    // Fields that hold no number: a trailing blank stops the encoder.
    {
        {"test hours 1 and a blank", [](Panel& p) { p.setText(Czash_test_dec, "1 "); }, Czash_test_dec,
         "Czas powtarzania testów [h]"},
    },
    // Round trips.
    {
        {"system 6, transmitter 5000", system6Transmitter5000},
        // A system number shown as 0 is stored as a blank.
        {"system number typed as 0", [](Panel& p) { typeAndLeave(p, MaskEdit1, QStringLiteral("0")); }, 0, "01 20"},
    },
    // Loaded records.
    {
        {.what = "a stored system 9 is reset while the other fields load",
         .before = storedSystem9Source,
         .patches = {{1, "39"}},
         .messages = {"Wpisz wartość z zakresu 0-7"},
         .fields = {{.field = MaskEdit1, .shown = "1"},
                    {.field = Nr_nad_dec, .shown = "0123"},
                    {.field = Czash_test_dec, .shown = "45"},
                    {.field = Wej3_dec, .item = 1},
                    {.field = Zerow_czas_test_dec, .checked = 0}},
         .sameBlocksAs = storedSystem9Source},
        {.what = "a stored transmitter 9999 loads silently and is sent as 1807",
         .before = nullptr,
         .patches = {{2, "04 39 39 39 39"}},
         .messages = {},
         .fields = {{.field = Nr_nad_dec, .shown = "9999"}},
         .sameBlocksAs = [](Panel& p) { p.setText(Nr_nad_dec, "1807"); }},
    },
    // Series numbering: decimal, four digits.
    {
        {"0001", Outcome::Advanced, "0002"},
        {"0009", Outcome::Advanced, "0010"},
        {"0999", Outcome::Advanced, "1000"},
        {"8190", Outcome::Advanced, "8191"},
        {"8191", Outcome::AtTop, "8191"},
        {"9999", Outcome::AtTop, "9999"}, // only a loaded file brings it
        {"12", Outcome::NotANumber, "12__"},
    },
};

namespace {

// Bits are compared in logical order; on the wire, bit 6 would be bit 1.
Block logicalBlock(const Panel& p) { return logicalOf(Przepis_dec(p)); }

// The word at 8 and 9 has room for the two low bits of the system number. Systems 1 and 5
// therefore share the same word and are told apart by index 2 alone.
TEST(Lars1Decimal, SystemsFourApartDifferOnlyInBit6OfIndex2)
{
    // The blank stands for system 0, so the second pair is 0 and 4.
    for (const auto& [low, high] : {std::pair{"1", "5"}, std::pair{" ", "4"}}) {
        SCOPED_TRACE(high);
        Panel a{kSystem.fields, nullptr};
        Panel b{kSystem.fields, nullptr};
        a.setText(MaskEdit1, low);
        b.setText(MaskEdit1, high);
        const Block la = logicalBlock(a), lb = logicalBlock(b);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(lb[i], i == 2 ? la[i] | 0x40 : la[i]) << "index " << i;
        // The OR above would also hold if the lower system had bit 6 set already, so that bit is
        // checked to be clear.
        EXPECT_EQ(la[2] & 0x40, 0);
    }
}

// Both halves are needed: a box that is disabled but ticked would be a mode the user could not
// turn off.
TEST(Lars1Decimal, TheNModeIsFixedOff)
{
    Panel p{kSystem.fields, nullptr};
    EXPECT_FALSE(kSystem.fields[LARSN].enabled);
    EXPECT_FALSE(p.checked(LARSN));
}

} // namespace

} // namespace nx410::testing::lars1_decimal
