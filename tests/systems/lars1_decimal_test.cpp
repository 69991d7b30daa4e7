/*
 * Checks one system's panel against blocks and records written out as bytes. Settings go into a
 * Panel through setText, setItem and setChecked, or as typed input; Przepis_dec turns the panel
 * into a ten-byte block in wire form, and encodeRecord and applyRecord carry it to and from the
 * stored record. Most comparisons of single bytes use the logical form, which logicalOf gets by
 * reversing the bits of each wire byte. Messages gather in a scripted interaction, so a test can
 * demand an exact list of them or none.
 */
#include "link/errors.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/support.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace nx410;
using namespace nx410::lars1_decimal;
using nx410::testing::hex;
using nx410::testing::hexOf;

namespace {

// The block's logical values (the wire form reversed back).
Block logicalOf(const Block& wire)
{
    // Reversing a byte's bits twice gives the byte back, so the function that makes the wire form
    // also undoes it: 0x1D becomes 0xB8 again.
    Block b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = InvertByte(wire[i]);
    return b;
}

Block logicalBlock(const Panel& p) { return logicalOf(Przepis_dec(p)); }

// Goes through the steps of a user: enter the field, edit it, hand over the edit, leave. Setting
// the text directly would skip the rules that run on leaving, such as the limit of 63 hours.
void typeAndLeave(Panel& p, int field, const char* text)
{
    p.enter(field);
    MaskedField typed = p.masked(field);
    // The index in the text is also the position in the mask, so positions beyond the end of the
    // text keep what they held.
    for (int i = 0; text[i]; ++i) {
        // A blank empties the position instead of typing a space into it, which is how the tables
        // below express a deleted digit.
        if (text[i] == ' ')
            typed.clear(i);
        else
            typed.type(i, QChar(text[i]));
    }
    p.userEdited(field, typed);
    // Leaving succeeds even after a refused value, because the rule has by then put a valid one in
    // its place.
    EXPECT_TRUE(p.leave(field));
}

// The order of the members matters: the panel is given the address of ui, so ui must be built
// first and destroyed last.
struct Lars1Decimal : ::testing::Test {
    nx410::testing::ScriptedInteraction ui;
    Panel panel{kSystem.fields, &ui};
};

// Both forms are written out, so a mistake in the bit reversal cannot hide behind a block that is
// right in logical form.
struct WorkedCase {
    const char* what;
    void (*set)(Panel&);
    const char* logical;
    const char* wire;
};

// The order is relied on: RecordRoundTrip takes the entry at index 1 for its changed settings.
const WorkedCase kWorked[] = {
    {"start values", [](Panel&) {}, "80 FF B8 53 04 30 0A 08 80 28", "01 FF 1D CA 20 0C 50 10 01 14"},
    {"system 6, transmitter 5000",
     [](Panel& p) {
         p.setText(MaskEdit1, "6");
         // Together with system 6 this gives the word 0x8E51 at indexes 8 and 9.
         p.setText(Nr_nad_dec, "5000");
         p.setText(Licz_kod_dec, "5");
         p.setText(Licz_test_dec, "3");
         // Sent as it stands, 0x07 at index 4, unlike the test repetitions above, where 3 is sent
         // as 4.
         p.setText(Licz_alarm_dec, "7");
         p.setText(Czash_test_dec, "63");
         p.setText(Czas_test_dec, "3");
         // Sent as a plain number: 45 is 0x2D at index 6.
         p.setText(Czas_alarm_dec, "45");
         p.setText(Czash_zas_dec, "9");
         p.setText(Czas_zas_dec, "2");
         p.setChecked(Alarm_zas_akt_dec, false);
         p.setChecked(Zerow_czas_test_dec, false);
         for (int k = 0; k < 8; ++k) {
             p.setItem(Wej1_dec + k, k == 0 || k == 2 || k == 4 ? 1 : 0);
             p.setItem(Wej1AB_dec + k, k == 1 || k == 3 ? 1 : 0);
         }
     },
     "15 0A D5 14 07 FF 2D 26 8E 51", "A8 50 AB 28 E0 FF B4 64 71 8A"},
};

TEST_F(Lars1Decimal, WorkedBlocks)
{
    for (const WorkedCase& c : kWorked) {
        SCOPED_TRACE(c.what);
        // A new panel for each case, so settings of the case before cannot leak in.
        Panel p{kSystem.fields, &ui};
        c.set(p);
        const Block wire = Przepis_dec(p);
        EXPECT_EQ(hexOf(logicalOf(wire)), c.logical);
        EXPECT_EQ(hexOf(wire), c.wire);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// kWord: the address word, indexes 8 and 9 together.
constexpr int kWord = 8;

// An index of kWord asks for two bytes: the expected value is then the 16-bit word from indexes 8
// and 9.
struct ByteCase {
    const char* what;
    void (*set)(Panel&);
    int index;
    int logical;
};

// Each value differs from the start block by the field under test. System 7 turns the word 0x8028
// into 0x8038 and index 2 from 0xB8 into 0xF8; transmitter 8191 sets all bits but bit 4, which is
// the 2 of the system number and is clear for system 1.
const ByteCase kByteCases[] = {
    {"transmitter 8191 with system 1", [](Panel& p) { p.setText(Nr_nad_dec, "8191"); }, kWord, 0xFFEF},
    {"system 7 with transmitter 1: word", [](Panel& p) { p.setText(MaskEdit1, "7"); }, kWord, 0x8038},
    {"system 7 with transmitter 1: index 2", [](Panel& p) { p.setText(MaskEdit1, "7"); }, 2, 0xF8},
    {"emptied system number and transmitter 0",
     [](Panel& p) {
         p.setText(MaskEdit1, " ");
         p.setText(Nr_nad_dec, "0000");
     },
     kWord, 0x8000},
    {"test repetitions 0 sent as 1", [](Panel& p) { p.setText(Licz_test_dec, "0"); }, 3, 0x40 | 0x10 | 1},
    {"test repetitions 9 sent as 10", [](Panel& p) { p.setText(Licz_test_dec, "9"); }, 3, 0x40 | 0x10 | 10},
    {"test period 63 h 3 quarters",
     [](Panel& p) {
         p.setText(Czash_test_dec, "63");
         p.setText(Czas_test_dec, "3");
     },
     5, 0xFF},
    {"input 8 with no item chosen is sent as NC", [](Panel& p) { p.setItem(Wej8_dec, -1); }, 0, 0x00},
    {"restore of input 1 with no item chosen is sent as B", [](Panel& p) { p.setItem(Wej1AB_dec, -1); }, 1, 0xFE},
};

TEST_F(Lars1Decimal, BlockBytes)
{
    for (const ByteCase& c : kByteCases) {
        SCOPED_TRACE(c.what);
        Panel p{kSystem.fields, &ui};
        c.set(p);
        const Block b = logicalBlock(p);
        // Index 8 is the high half: the start values give 0x80 << 8 | 0x28 = 0x8028.
        const int got = c.index == kWord ? b[8] << 8 | b[9] : b[c.index];
        EXPECT_EQ(got, c.logical);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The 4 of the system number is kept outside the address word, so the other nine bytes must match.
TEST_F(Lars1Decimal, SystemsFourApartDifferOnlyInBit6OfIndex2)
{
    for (const auto& [low, high] : {std::pair{"1", "5"}, std::pair{" ", "4"}}) {
        SCOPED_TRACE(high);
        Panel a{kSystem.fields, &ui};
        Panel b{kSystem.fields, &ui};
        a.setText(MaskEdit1, low);
        b.setText(MaskEdit1, high);
        const Block la = logicalBlock(a), lb = logicalBlock(b);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(lb[i], i == 2 ? la[i] | 0x40 : la[i]) << "index " << i;
        // Without this, a bit set for both systems would pass the loop too.
        EXPECT_EQ(la[2] & 0x40, 0);
    }
}

TEST_F(Lars1Decimal, ATrailingBlankStopsTheEncoder)
{
    panel.setText(Czash_test_dec, "1 ");
    // Shows that the blank is still there when the encoder reads the field; were it trimmed, the
    // text would be a valid 1 and nothing would be thrown.
    EXPECT_EQ(panel.plainText(Czash_test_dec), "1 ");
    EXPECT_THROW(Przepis_dec(panel), InvalidNumber);
}

struct RuleCase {
    const char* what;
    Field field;
    const char* typed; // a blank empties its position
    const char* message; // nullptr: no message
    const char* shownAfter;
};

// Refused values are replaced in different ways: 64 hours drop to the limit 63, while 9999 as
// transmitter goes back to 0001 and 0 codes to 8.
const RuleCase kRuleCases[] = {
    {"8 in the system number", MaskEdit1, "8", "Wpisz wartość z zakresu 0-7", "1"},
    {"9 in the system number", MaskEdit1, "9", "Wpisz wartość z zakresu 0-7", "1"},
    {"emptied system number passes", MaskEdit1, " ", nullptr, "0"},
    {"0 in the codes", Licz_kod_dec, "0", "Dopuszczalne wartości z zakresu 1-9", "8"},
    {"emptied codes", Licz_kod_dec, " ", "Dopuszczalne wartości z zakresu 1-9", "8"},
    {"8192 in the transmitter number", Nr_nad_dec, "8192", "Wpisz wartość z zakresu od 0 do 8191 !", "0001"},
    {"9999 in the transmitter number", Nr_nad_dec, "9999", "Wpisz wartość z zakresu od 0 do 8191 !", "0001"},
    {"0000 in the transmitter number passes", Nr_nad_dec, "0000", nullptr, "0000"},
    {"8191 in the transmitter number passes", Nr_nad_dec, "8191", nullptr, "8191"},
    {"64 test hours", Czash_test_dec, "64", "Wartość maksymalna - 63!", "63"},
    {"63 test hours pass", Czash_test_dec, "63", nullptr, "63"},
    {"4 test quarters", Czas_test_dec, "4", "Wpisz wartość z zakresu 0-3", "0"},
    {"4 mains quarters", Czas_zas_dec, "4", "Wpisz wartość z zakresu 0-3", "0"},
    {"0 test repetitions pass", Licz_test_dec, "0", nullptr, "0"},
};

TEST_F(Lars1Decimal, FieldRules)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.what);
        // Each case has its own list, so a message can be blamed on the value that raised it.
        nx410::testing::ScriptedInteraction rulesUi;
        Panel p{kSystem.fields, &rulesUi};
        typeAndLeave(p, c.field, c.typed);
        // The whole list is compared, so a second message for the same entry fails as well.
        EXPECT_EQ(rulesUi.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(p.shownText(c.field), QString::fromUtf8(c.shownAfter));
    }
}

// The record is 92 bytes: texts and flags up to offset 28, then sixteen items of four bytes.
TEST_F(Lars1Decimal, StartRecordIsTheWorkedExample)
{
    const QByteArray expected = hex(
        "01 31 04 30 30 30 31 01 38 01 32 01 34 02 31 32 01 30 02 31 30 01 32 00 01 30 01 01 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00"
        "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00");
    EXPECT_EQ(encodeRecord(kSystem.record, panel), expected);
}

TEST_F(Lars1Decimal, SystemNumberShownAs0IsStoredAsABlank)
{
    typeAndLeave(panel, MaskEdit1, "0");
    EXPECT_EQ(panel.shownText(MaskEdit1), "0");
    const QByteArray record = encodeRecord(kSystem.record, panel);
    // The length stays 1 and the character is 20, not 30: what is shown as 0 is an empty position.
    EXPECT_EQ(record.left(2), hex("01 20"));

    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_EQ(loaded.shownText(MaskEdit1), "0");
    // Encoding again shows that the blank survives loading and is not turned into the digit 0.
    EXPECT_EQ(encodeRecord(kSystem.record, loaded), record);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(Lars1Decimal, StoredSystem9IsResetWhileTheOtherFieldsLoad)
{
    panel.setText(Nr_nad_dec, "0123");
    panel.setText(Czash_test_dec, "45");
    panel.setItem(Wej3_dec, 1);
    panel.setChecked(Zerow_czas_test_dec, false);
    QByteArray record = encodeRecord(kSystem.record, panel);
    // Offset 0 is the length of the system number and offset 1 its digit, so the length stays
    // valid.
    record[1] = '9';

    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_EQ(ui.messages, QStringList{"Wpisz wartość z zakresu 0-7"});
    EXPECT_EQ(loaded.shownText(MaskEdit1), "1");
    EXPECT_EQ(loaded.shownText(Nr_nad_dec), "0123");
    EXPECT_EQ(loaded.shownText(Czash_test_dec), "45");
    EXPECT_EQ(loaded.item(Wej3_dec), 1);
    EXPECT_FALSE(loaded.checked(Zerow_czas_test_dec));
    // The source panel still has system 1, the value the refused 9 falls back to, so the blocks
    // must agree.
    EXPECT_EQ(Przepis_dec(loaded), Przepis_dec(panel));
}

TEST_F(Lars1Decimal, StoredTransmitter9999LoadsSilentlyAndIsSentAs1807)
{
    QByteArray record = encodeRecord(kSystem.record, panel);
    // Replaces the length byte and four digits with as many bytes, which keeps the later offsets
    // in place.
    record.replace(2, 5, hex("04 39 39 39 39"));
    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(loaded.shownText(Nr_nad_dec), "9999");

    // 9999 needs more than 13 bits; what is left is 9999 - 8192 = 1807.
    panel.setText(Nr_nad_dec, "1807");
    EXPECT_EQ(hexOf(Przepis_dec(loaded)), hexOf(Przepis_dec(panel)));
}

TEST_F(Lars1Decimal, RecordRoundTrip)
{
    kWorked[1].set(panel);
    const QByteArray record = encodeRecord(kSystem.record, panel);
    ASSERT_EQ(record.size(), 92);
    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    // Text, check state and item are compared for all fields, whatever their kind, so no list of
    // fields needs upkeep here.
    for (int f = 0; f < loaded.count(); ++f) {
        SCOPED_TRACE(loaded.name(f).toStdString());
        EXPECT_EQ(loaded.shownText(f), panel.shownText(f));
        EXPECT_EQ(loaded.checked(f), panel.checked(f));
        EXPECT_EQ(loaded.item(f), panel.item(f));
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(Lars1DecimalPanel, TabOrderNamesEveryControlOnceAndTheNModeIsFixedOff)
{
    QSet<QString> controls;
    for (const FieldSpec& f : kSystem.fields)
        controls.insert(QString::fromUtf8(f.name));
    for (const ButtonSpec* b : {&kSystem.program, &kSystem.cancel, &kSystem.load, &kSystem.save})
        controls.insert(QString::fromUtf8(b->name));
    QSet<QString> tabbed;
    for (const char* name : kSystem.tabOrder)
        tabbed.insert(QString::fromUtf8(name));
    // A set drops duplicates, so equal sets alone would miss a name listed twice; the equal count
    // rules that out.
    EXPECT_EQ(kSystem.tabOrder.size(), std::size_t(controls.size()));
    EXPECT_EQ(tabbed, controls);

    Panel p{kSystem.fields, nullptr};
    EXPECT_FALSE(kSystem.fields[LARSN].enabled);
    EXPECT_FALSE(p.checked(LARSN));
}

} // namespace
