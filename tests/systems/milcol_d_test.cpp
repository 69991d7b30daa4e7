// MILCOL D: the three blocks, the field rules, the 140-byte record, and "Programuj" end to
// end over a scripted link with the transmitter model on a virtual clock.

#include "link/errors.h"
#include "link/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/support.h"

#include <gtest/gtest.h>

using namespace nx410;
using namespace nx410::milcol_d;
using nx410::testing::hex;
using nx410::testing::hexOf;
using nx410::testing::ScriptedInteraction;

namespace {

// Shown when an event code outside 0-9 and A-F is left in its field. The rule then puts in "F" for
// a character above the range and "0" for one below it.
constexpr const char* kCodeMessage = "Wartość 0-9 lub od A do F";
// Comes up as soon as the transmitter number changes, whether it was typed or set by the program,
// and the whole number then becomes "000".
constexpr const char* kOctalMessage = "Wartość oktalna 000-777";

// The panel is given the address of `ui`, so `ui` has to be declared first. Rule messages collect
// in `ui.messages`, which is how a test proves that nothing was reported.
struct MilcolD : ::testing::Test {
    ScriptedInteraction ui;
    Panel panel{kSystem.fields, &ui};
};

// Types `text` into the field from its first position, as the user would, and leaves it.
bool typeAndLeave(Panel& p, int field, const char* text)
{
    p.enter(field);
    MaskedField typed = p.masked(field);
    // Decoding from UTF-8 first makes "Ą", two bytes in the source, one character, so that the
    // loop index is also the position in the field.
    const QString chars = QString::fromUtf8(text);
    for (int i = 0; i < chars.size(); ++i)
        typed.type(i, chars[i]);
    // The typing above changed only a copy. Handing it back here is what makes it a user's edit,
    // so that change rules run now and exit rules in the `leave` below.
    p.userEdited(field, typed);
    return p.leave(field);
}

// The octal number a transmitter-number text stands for, a blank being 0.
int octalOf(const QString& text)
{
    // Works through the digits from the left: "1 5" gives 1, then 8, then 69. Nothing is checked,
    // so callers must pass only octal digits and blanks.
    int n = 0;
    for (QChar c : text)
        n = n * 8 + (c == ' ' ? 0 : c.unicode() - '0');
    return n;
}

// Fixes the wire form of a fresh panel. Many later cases depend on these bytes, either as the
// values that must not move or as the base of a worked number.
TEST_F(MilcolD, StartValuesGiveTheThreeWorkedBlocks)
{
    // Bytes 2 to 7 travel with their bits reversed. The 12 h 0 q test period is 12 * 4 + 0 = 48 =
    // 0x30 and goes out as 0x0C in byte 5; the 10 s alarm period is 0x0A and goes out as 0x50 in
    // byte 6.
    EXPECT_EQ(hexOf(Przepis_vis(panel)), "01 FF FE 2B 2F 0C 50 10 01 00");
    // Event codes sit unreversed in the high half of each byte, with Kod8 down to Kod1 in bytes 1
    // to 8. Byte 3 also carries a fixed low half, 4 in this block and C in the third, which is how
    // 6 becomes 0x64 or 0x6C.
    EXPECT_EQ(hexOf(Przepis_vis2(panel)), "A0 80 70 64 50 40 30 20 10 C0");
    EXPECT_EQ(hexOf(Przepis_vis3(panel)), "B0 80 70 6C 50 40 30 20 10 D0");
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Each step pairs a progress text with a function that builds its block, and each text has three
// more dots than the one before.
TEST_F(MilcolD, ProgrammingIsThreeStepsWithGrowingProgressTexts)
{
    const std::vector<BlockStep> steps = kSystem.programming(panel);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].progress, "Programowanie parametrów...");
    EXPECT_EQ(steps[1].progress, "Programowanie parametrów......");
    EXPECT_EQ(steps[2].progress, "Programowanie parametrów.........");
    // The steps read the panel when they are built, not when the list is made.
    panel.setText(Kod_zanik_zas, "E");
    EXPECT_EQ(steps[1].build(), Przepis_vis2(panel));
    EXPECT_EQ(steps[1].build()[0], 0xE0);
}

// One transmitter number with the two bytes it reaches. Both bytes are in wire form, as sent.
struct TransmitterCase {
    const char* text; // the field's text as the program sets it
    int byte9;        // -1: not given, checked only against N
    int byte2;
};

// The rows cover the extremes, each digit place alone and blanks in every place. For instance
// "252" is octal for 170: 170 >> 1 is 0x55, and its even last bit leaves byte 2 at 0xFC.
const TransmitterCase kTransmitterCases[] = {
    {"777", 0xFF, 0xFE}, {"1  ", 0x20, 0xFC}, {"252", 0x55, 0xFC}, {"   ", 0x00, 0xFC},
    {"  1", 0x00, 0xFE}, {"  7", 0x03, 0xFE}, {"7  ", 0xE0, 0xFC}, {" 7 ", 0x1C, 0xFC},
    {"123", -1, -1},     {"456", -1, -1},     {"1 5", -1, -1},
};

// Computes the expected bytes from the number itself, so rows without given bytes are checked too.
// "123" is 83, so byte 9 must be 41 and bit 1 of byte 2 must be set.
TEST_F(MilcolD, TransmitterNumberIsReversedOverNineBits)
{
    for (const TransmitterCase& c : kTransmitterCases) {
        SCOPED_TRACE(c.text);
        Panel p{kSystem.fields, &ui};
        p.setText(Nr_nad_vis, c.text);
        const int n = octalOf(QString::fromLatin1(c.text));
        const Block b = Przepis_vis(p);
        // In wire form: byte 9 is N without its bit 0, which goes to bit 1 of byte 2.
        EXPECT_EQ(b[9], n >> 1);
        EXPECT_EQ((b[2] >> 1) & 1, n & 1);
        EXPECT_EQ(b[2] & ~0x02, 0xFC); // the other bits of byte 2 are the defaults'
        if (c.byte9 >= 0) {
            EXPECT_EQ(b[9], c.byte9);
            EXPECT_EQ(b[2], c.byte2);
        }
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Against the start block only byte 9 moves, from 00 to FF. Byte 2 stays FE because both 1 and
// octal 777 are odd.
TEST_F(MilcolD, Transmitter777IsTheWholeSettingsBlock)
{
    panel.setText(Nr_nad_vis, "777");
    EXPECT_EQ(hexOf(Przepis_vis(panel)), "01 FF FE 2B 2F 0C 50 10 01 FF");
}

// A single change to a fresh panel and the one wire byte it may affect. `set` is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct BlockCase {
    const char* what;
    void (*set)(Panel&);
    Block (*encoder)(const Panel&);
    int index;
    int wire;
};

// Relies on the eight radio groups of a kind having consecutive field numbers, starting at
// `first`.
void setAllItems(Panel& p, int first)
{
    for (int k = 0; k < 8; ++k)
        p.setItem(first + k, 1);
}

// Expected values are wire bytes; where a row uses `InvertByte`, its argument is the value before
// reversal. Rows marked "loaded" set texts that the exit rules would correct for a user, because
// the encoder still has to give a defined byte for them. With 20 codes, 0x14 is merged into the
// flags 0x70 and gives 0x74. Test repeats are stored one higher, so 9 gives the low half A in
// 0xDA.
const BlockCase kBlockCases[] = {
    {"system 255", [](Panel& p) { p.setText(Nr_sys_vis, "255"); }, Przepis_vis, 8, 0xFF},
    {"system 1 travels unreversed", [](Panel& p) { p.setText(Nr_sys_vis, "001"); }, Przepis_vis, 8, 0x01},
    {"system 128 travels unreversed", [](Panel& p) { p.setText(Nr_sys_vis, "128"); }, Przepis_vis, 8, 0x80},
    {"loaded system 300 modulo 256", [](Panel& p) { p.setText(Nr_sys_vis, "300"); }, Przepis_vis, 8, 300 - 256},
    {"Kod6 0", [](Panel& p) { p.setText(Kod6, "0"); }, Przepis_vis2, 3, 0x04},
    {"Kodp6 0", [](Panel& p) { p.setText(Kodp6, "0"); }, Przepis_vis3, 3, 0x0C},
    {"Kod6 F", [](Panel& p) { p.setText(Kod6, "F"); }, Przepis_vis2, 3, 0xF4},
    {"Kodp6 F", [](Panel& p) { p.setText(Kodp6, "F"); }, Przepis_vis3, 3, 0xFC},
    {"Kod1 9", [](Panel& p) { p.setText(Kod1, "9"); }, Przepis_vis2, 8, 0x90},
    {"battery restore E", [](Panel& p) { p.setText(Kod_pow_niska_bat, "E"); }, Przepis_vis3, 9, 0xE0},
    {"loaded Kod1 Z encodes as 0", [](Panel& p) { p.setText(Kod1, "Z"); }, Przepis_vis2, 8, 0x00},
    {"loaded Kodp2 blank encodes as 0", [](Panel& p) { p.setText(Kodp2, " "); }, Przepis_vis3, 7, 0x00},
    {"loaded Kodp3 small b encodes as B", [](Panel& p) { p.setText(Kodp3, "b"); }, Przepis_vis3, 6, 0xB0},
    {"Kodt F, 9 alarm repeats",
     [](Panel& p) {
         // The code takes the high half and the repeats the low half: 0xF9 before reversal, 0x9F
         // on the wire.
         p.setText(Kodt, "F");
         p.setText(Licz_alarm_vis, "9");
     },
     Przepis_vis, 4, 0x9F},
    {"Kodt 0, 0 alarm repeats",
     [](Panel& p) {
         p.setText(Kodt, "0");
         p.setText(Licz_alarm_vis, "0");
     },
     Przepis_vis, 4, 0x00},
    {"loaded Kodt Q counts as 0", [](Panel& p) { p.setText(Kodt, "Q"); }, Przepis_vis, 4, InvertByte(0x04)},
    {"0 test repeats, no reset by alarms",
     [](Panel& p) {
         // Two settings share this byte. Zero repeats are stored as 1 and the cleared check box
         // drops 0x40, so 0xD4 becomes 0x91, which is 0x89 when reversed.
         p.setText(Licz_test_vis, "0");
         p.setChecked(Zero_alarm, false);
     },
     Przepis_vis, 3, 0x89},
    {"9 test repeats", [](Panel& p) { p.setText(Licz_test_vis, "9"); }, Przepis_vis, 3, InvertByte(0xDA)},
    {"all inputs NO", [](Panel& p) { setAllItems(p, Wej1_vis); }, Przepis_vis, 0, 0xFF},
    {"all inputs P", [](Panel& p) { setAllItems(p, Wej1AB_vis); }, Przepis_vis, 1, 0xFF},
    {"input 1 NO only",
     [](Panel& p) {
         // The start values have only input 8 at NO, so it must be cleared as well. Input 1 is the
         // top bit of the wire byte and input 8 the lowest.
         p.setItem(Wej1_vis, 1);
         p.setItem(Wej8_vis, 0);
     },
     Przepis_vis, 0, 0x80},
    {"input 2 B", [](Panel& p) { p.setItem(Wej2AB_vis, 0); }, Przepis_vis, 1, 0xBF},
    {"no battery, no mains reports",
     [](Panel& p) {
         p.setChecked(Bat_akt, false);
         p.setChecked(Zasil_akt, false);
     },
     Przepis_vis, 2, InvertByte(0x4F)},
    {"loaded 20 codes overlap the flags", [](Panel& p) { p.setText(Licz_kod_vis, "20"); }, Przepis_vis, 2,
     InvertByte(0x74)},
    {"test period 63 h 3 q",
     [](Panel& p) {
         p.setText(Czash_test_vis, "63");
         p.setText(Czas_test_vis, "3");
     },
     Przepis_vis, 5, 0xFF},
    {"loaded test period 99 h 9 q modulo 256",
     [](Panel& p) {
         // 99 * 4 + 9 = 405, which does not fit in a byte; 405 - 256 = 149 is what is encoded.
         p.setText(Czash_test_vis, "99");
         p.setText(Czas_test_vis, "9");
     },
     Przepis_vis, 5, InvertByte((99 * 4 + 9) % 256)},
    {"alarm period 99 s", [](Panel& p) { p.setText(Czas_alarm_vis, "99"); }, Przepis_vis, 6, InvertByte(99)},
    {"power-loss delay 9 h 3 q",
     [](Panel& p) {
         p.setText(Czash_zasil_vis, "9");
         p.setText(Czas_zasil_vis, "3");
     },
     Przepis_vis, 7, InvertByte(39)},
};

// Encodes the same panel before and after the change. A new panel for each row keeps one row's
// settings out of the next.
TEST_F(MilcolD, BlockBytes)
{
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.what);
        Panel p{kSystem.fields, &ui};
        const Block before = c.encoder(p);
        c.set(p);
        const Block after = c.encoder(p);
        EXPECT_EQ(after[c.index], c.wire);
        // Nothing but the named byte moves.
        for (int i = 0; i < 10; ++i)
            if (i != c.index) {
                EXPECT_EQ(after[i], before[i]) << "byte " << i;
            }
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Covers the characters just outside the valid ranges: "/" and ":" around the digits, "@" and "G"
// around the letters. Everything invalid, the empty string included, gives 0, so a caller cannot
// tell a bad code from a real "0".
TEST(MilcolDCodes, StrToVal)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},  {"7", 7},  {"9", 9},  {"A", 10}, {"a", 10}, {"C", 12}, {"d", 13}, {"F", 15}, {"f", 15},
        {"G", 0},  {"g", 0},  {"Z", 0},  {" ", 0},  {"/", 0},  {":", 0},  {"@", 0},  {"Ą", 0},  {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToVal(QString::fromUtf8(c.text)), c.value);
    }
}

// Unlike event codes, which fall back to 0, decimal fields must hold a whole number. "1 5" is
// accepted as a transmitter number, where a blank counts as 0, but as a system number it throws.
TEST_F(MilcolD, AFieldThatHoldsNoNumberStopsTheEncoderNamingIt)
{
    const struct {
        Field field;
        const char* text;
    } cases[] = {
        {Nr_sys_vis, "1 5"}, {Licz_kod_vis, "5 "}, {Czas_alarm_vis, "  "}, {Licz_alarm_vis, "x"},
        {Nr_nad_vis, "/"}, // passes the octal rule (below "7") but is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Panel p{kSystem.fields, &ui};
        p.setText(c.field, c.text);
        // The exception's text must contain the field's name, since that is what tells the user
        // which field to correct.
        try {
            Przepis_vis(p);
            ADD_FAILURE() << "no InvalidNumber";
        } catch (const InvalidNumber& e) {
            EXPECT_TRUE(e.text().contains(p.name(c.field))) << e.what();
        }
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// A field rule seen from outside: the text that goes in, the message expected, if one is due, and
// the text shown afterwards.
struct RuleCase {
    const char* what;
    Field field;
    bool typed; // typed by the user and then left, or set by the program (a loaded value)
    const char* text;
    const char* message; // nullptr: no message
    const char* shownAfter;
};

// Most limits are tried on both sides, such as 255 and 300 for the system number. Exit rules
// replace the value with the limit, the quarter-hour rules put in "0" and the octal rule clears
// all three digits. "1 5" is shown as "105" because this field displays an empty position as 0.
const RuleCase kRuleCases[] = {
    {"G in a code", Kod3, true, "G", kCodeMessage, "F"},
    {"small b in a code", Kod3, true, "b", nullptr, "B"},
    {"Ą in a code", Kod_niska_bat, true, "Ą", kCodeMessage, "F"},
    {"0 in a code", Kodt, true, "0", nullptr, "0"},
    {"300 in the system number", Nr_sys_vis, true, "300", "Wartość maksymalna numeru systemu - 255!", "255"},
    {"255 in the system number", Nr_sys_vis, true, "255", nullptr, "255"},
    {"16 codes", Licz_kod_vis, true, "16", "Wartość maksymalna - 15 !", "15"},
    {"00 codes", Licz_kod_vis, true, "00", nullptr, "00"},
    {"64 h of test period", Czash_test_vis, true, "64", "Wartość maksymalna - 63!", "63"},
    {"63 h of test period", Czash_test_vis, true, "63", nullptr, "63"},
    {"7 quarter-hours of test period", Czas_test_vis, true, "7", "Wpisz wartość z zakresu 0-3", "0"},
    {"3 quarter-hours of test period", Czas_test_vis, true, "3", nullptr, "3"},
    {"4 quarter-hours of power-loss delay", Czas_zasil_vis, true, "4", "Wpisz wartość z zakresu 0-3", "0"},
    {"9 test repeats have no rule", Licz_test_vis, true, "9", nullptr, "9"},
    {"8 typed in the hundreds", Nr_nad_vis, true, "8", kOctalMessage, "000"},
    {"8 typed in the tens", Nr_nad_vis, true, " 8", kOctalMessage, "000"},
    {"8 typed in the units", Nr_nad_vis, true, "  8", kOctalMessage, "000"},
    {"two 9s set at once give one message", Nr_nad_vis, false, "9 9", kOctalMessage, "000"},
    {"777 passes", Nr_nad_vis, true, "777", nullptr, "777"},
    {"blanks pass", Nr_nad_vis, false, "1 5", nullptr, "105"},
    // Exit rules never run on a value that was not left in the field.
    {"999 set in the system number", Nr_sys_vis, false, "999", nullptr, "999"},
    {"7 set in the quarter-hours", Czas_test_vis, false, "7", nullptr, "7"},
    {"Z set in a code", Kod1, false, "Z", nullptr, "Z"},
};

// Typed rows go through the editing path and `leave`; the others use `setText`, which runs change
// rules but not exit rules.
TEST(MilcolDRules, FieldRules)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        Panel p{kSystem.fields, &ui};
        if (c.typed) {
            // A typed character replaces what the position held; the other positions are
            // cleared first, as a user selecting the whole field and typing over it would.
            MaskedField cleared = p.masked(c.field);
            // Without clearing, a short text would be mixed with the start value: typing "8" over
            // the hundreds would keep the old tens and units.
            cleared.clearAll();
            p.userEdited(c.field, cleared);
            // Drops whatever the clearing itself may have reported, so that only the typed text is
            // judged.
            ui.messages.clear();
            EXPECT_TRUE(typeAndLeave(p, c.field, c.text));
        } else {
            p.setText(c.field, QString::fromUtf8(c.text));
        }
        EXPECT_EQ(ui.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(p.shownText(c.field), QString::fromUtf8(c.shownAfter));
    }
}

// Checks every code field through the table, so a code added without the rule, the mask or the
// hint fails here.
TEST(MilcolDRules, EveryCodeFieldHasTheCodeRuleOnLeaving)
{
    // The 21 event codes close the field table.
    ASSERT_EQ(kSystem.fields.size() - std::size_t(Kod1), 21u);
    // Runs from Kod1 to the end of the table. It works only while the codes are its last entries,
    // which is why the count is asserted first.
    for (int field = Kod1; field < int(kSystem.fields.size()); ++field) {
        ScriptedInteraction ui;
        Panel p{kSystem.fields, &ui};
        SCOPED_TRACE(p.name(field).toStdString());
        EXPECT_EQ(QString::fromUtf8(p.fieldSpec(field).mask), ">A;1;_");
        EXPECT_EQ(QString::fromUtf8(p.fieldSpec(field).hint), "Kod zdarzenia (0-9 oraz A-F)");
        // Loaded texts the mask would refuse: above "F" and below "0".
        p.setText(field, "Z");
        // Entering and leaving without an edit is enough to run the exit rule. "Z" becomes "F"
        // and, in the second round, the blank becomes "0".
        p.enter(field);
        EXPECT_TRUE(p.leave(field));
        p.setText(field, " ");
        p.enter(field);
        EXPECT_TRUE(p.leave(field));
        EXPECT_EQ(ui.messages, (QStringList{kCodeMessage, kCodeMessage}));
        EXPECT_EQ(p.shownText(field), "0");
    }
}

// The counterpart of the loaded blank above: once the user has edited the field, an empty required
// position blocks leaving. The refusal comes before the exit rule, so there is no message and the
// blank is not turned into "0".
TEST(MilcolDRules, AnEmptiedCodeCannotBeLeft)
{
    ScriptedInteraction ui;
    Panel p{kSystem.fields, &ui};
    p.enter(Kod1);
    MaskedField emptied = p.masked(Kod1);
    emptied.clear(0);
    p.userEdited(Kod1, emptied);
    EXPECT_FALSE(p.leave(Kod1));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(p.shownText(Kod1), "_");
}

// Texts are stored as a length byte followed by their characters. The three check boxes take one
// byte each at 27 to 29, and the sixteen radio groups four bytes each from 32 to 95, lowest byte
// first. Event codes begin at 96. Offsets 30, 31, 138 and 139 hold no field and are written as
// zero.
TEST_F(MilcolD, StartRecordIsTheWorkedExample)
{
    const QByteArray expected = hex("03 30 30 31 03 20 20 31 02 31 35 01 33 01 34 02"
                                    "31 32 01 30 02 31 30 01 32 01 30 01 01 01 00 00"
                                    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                    "00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"
                                    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
                                    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
                                    "01 31 01 32 01 33 01 34 01 35 01 36 01 37 01 38"
                                    "01 43 01 41 01 46 01 31 01 32 01 33 01 34 01 35"
                                    "01 36 01 37 01 38 01 44 01 42 00 00");
    ASSERT_EQ(expected.size(), 140);
    EXPECT_EQ(kSystem.record.size, 140);
    EXPECT_EQ(encodeRecord(kSystem.record, panel), expected);
}

// A blank and a 0 look the same in this field, but the record keeps them apart. Loading "001" and
// saving again writes "  1", so a record can change its bytes while the number shown stays the
// same.
TEST_F(MilcolD, TransmitterNumberInTheRecord)
{
    const struct {
        const char* stored; // the three characters in the record
        const char* shown;  // after loading
        const char* saved;  // the three characters written back
    } cases[] = {
        {"001", "001", "  1"},
        {"1 5", "105", "1 5"},
        {"1  ", "100", "1  "},
        {"   ", "000", "   "},
    };
    const QByteArray start = encodeRecord(kSystem.record, panel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray record = start;
        // Offset 4 holds the length, which stays 3; the three characters follow at 5 to 7.
        record.replace(5, 3, QByteArray(c.stored));
        Panel loaded{kSystem.fields, &ui};
        applyRecord(kSystem.record, record, loaded);
        EXPECT_EQ(loaded.shownText(Nr_nad_vis), c.shown);
        // Starts at the length byte, to show that blanks are saved as spaces and do not shorten
        // the text.
        EXPECT_EQ(encodeRecord(kSystem.record, loaded).mid(4, 4), QByteArray("\x03") + c.saved);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Changes at least one field of each kind, including a transmitter number with a blank, so that a
// field lost on the way cannot hide behind its start value.
TEST_F(MilcolD, RecordRoundTripRestoresEveryControl)
{
    panel.setText(Nr_sys_vis, "200");
    panel.setText(Nr_nad_vis, "7 3");
    panel.setText(Licz_kod_vis, "07");
    panel.setChecked(Bat_akt, false);
    panel.setItem(Wej4_vis, 1);
    panel.setItem(Wej6AB_vis, 0);
    panel.setText(Kodp8, "E");
    panel.setText(Kod_pow_zas, "0");
    const QByteArray record = encodeRecord(kSystem.record, panel);

    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    // Only masked fields have their shown text compared, while the check and radio states are read
    // for every field, whatever its kind.
    for (int f = 0; f < panel.count(); ++f) {
        SCOPED_TRACE(panel.name(f).toStdString());
        if (panel.fieldSpec(f).kind == FieldKind::Masked) {
            EXPECT_EQ(loaded.shownText(f), panel.shownText(f));
        }
        EXPECT_EQ(loaded.checked(f), panel.checked(f));
        EXPECT_EQ(loaded.item(f), panel.item(f));
    }
    EXPECT_EQ(Przepis_vis(loaded), Przepis_vis(panel));
    EXPECT_EQ(Przepis_vis3(loaded), Przepis_vis3(panel));
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The order matters because a change event fires as each field is set, and a listener sees the
// fields after it still holding their old values.
TEST_F(MilcolD, ALoadSetsTheFieldsInTheRecordsOrder)
{
    // A record in which every field differs from the start values, so each one changes.
    Panel other{kSystem.fields, nullptr};
    for (int f = 0; f < other.count(); ++f) {
        switch (other.fieldSpec(f).kind) {
        // The transmitter number needs its own text because its rule would turn a 9 into "000".
        // The other masked fields accept "9" here, since exit rules do not run on `setText`.
        case FieldKind::Masked: other.setText(f, f == Nr_nad_vis ? "7 7" : "9"); break; // no start value is 9
        case FieldKind::Check: other.setChecked(f, false); break;
        case FieldKind::Radio: other.setItem(f, 1 - other.item(f)); break;
        }
    }
    QStringList order;
    // The listener is added before the load. A field that was skipped, set twice or reset by a
    // rule would show up as a missing or repeated name.
    panel.onChanged([&](int f) { order << panel.name(f); });
    applyRecord(kSystem.record, encodeRecord(kSystem.record, other), panel);

    QStringList expected{"Nr_sys_vis",      "Nr_nad_vis",      "Licz_kod_vis",   "Licz_test_vis", "Licz_alarm_vis",
                         "Czash_test_vis",  "Czas_test_vis",   "Czas_alarm_vis", "Czash_zasil_vis",
                         "Czas_zasil_vis",  "Zasil_akt",       "Bat_akt",        "Zero_alarm"};
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Wej%1_vis").arg(k);
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Wej%1AB_vis").arg(k);
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Kod%1").arg(k);
    // The two restore codes are set before Kodp1 to Kodp8, although in the record their bytes, 134
    // to 137, come after them.
    expected << "Kod_niska_bat" << "Kod_zanik_zas" << "Kodt" << "Kod_pow_niska_bat" << "Kod_pow_zas";
    for (int k = 1; k <= 8; ++k)
        expected << QStringLiteral("Kodp%1").arg(k);
    EXPECT_EQ(order, expected);
}

// A loaded value outside its range is kept and shown as stored, so that opening a file does not
// silently alter it. The transmitter number is the exception, because its rule runs on every
// change.
TEST_F(MilcolD, LoadedValuesPassOnlyTheTransmitterNumberRule)
{
    panel.setText(Nr_nad_vis, "123"); // something for the rule to clear
    // Each offset changed below is a character, not a length byte. The lengths stay valid and only
    // the contents are out of range.
    QByteArray record = encodeRecord(kSystem.record, panel);
    record[6] = '9';                  // transmitter number "193"
    record.replace(1, 3, "999");      // system number above 255
    record[19] = '7';                 // test quarter-hours above 3
    record[97] = 'Z';                 // Kod1
    record[117] = ' ';                // Kodt

    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_EQ(ui.messages, QStringList{kOctalMessage});
    EXPECT_EQ(loaded.shownText(Nr_nad_vis), "000");
    EXPECT_EQ(loaded.shownText(Nr_sys_vis), "999");
    EXPECT_EQ(loaded.shownText(Czas_test_vis), "7");
    EXPECT_EQ(loaded.shownText(Kod1), "Z");
    EXPECT_EQ(loaded.shownText(Kodt), "_");

    // "Z" stays until the user enters and leaves the field.
    ui.messages.clear();
    loaded.enter(Kod1);
    EXPECT_TRUE(loaded.leave(Kod1));
    EXPECT_EQ(ui.messages, QStringList{kCodeMessage});
    EXPECT_EQ(loaded.shownText(Kod1), "F");
}

// Feeds the loader a length and an item number that cannot be right. The length is cut to the one
// character the slot holds, and an item other than 0 or 1 becomes -1, meaning none selected.
TEST_F(MilcolD, OutOfRangeLengthsAndIndexesNeverReadOutsideTheirSlot)
{
    QByteArray record = encodeRecord(kSystem.record, panel);
    record[96] = char(200); // Kod1 claims 200 characters
    record[64] = 5;         // Wej1AB_vis item 5
    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_EQ(loaded.plainText(Kod1), "1");
    EXPECT_EQ(loaded.item(Wej1AB_vis), -1);
    EXPECT_EQ(Przepis_vis(loaded)[1], InvertByte(0xFE)); // and encoded as B
}

// "Programuj" end to end.
class MilcolDFlow : public ::testing::Test {
protected:
    // Must run before `program`, because `session` is null until then. The simulated transmitter
    // is attached first, with the fault that the test asks for.
    void start(const sim::Config& config)
    {
        link.attach(config);
        session = std::make_unique<Session>(link, clock, ui, settings);
    }
    // The steps are made from the current panel, and each block is built only when its turn comes.
    ProgramResult program() { return session->program(kPurposeParameters, kSystem.programming(panel)); }

    // One entry for each send, in order, without the other data the link records. The PIN is one
    // entry of four bytes, while a block is ten entries of one byte.
    QList<QByteArray> sends() const
    {
        QList<QByteArray> out;
        for (const auto& s : link.sends())
            out << s.bytes;
        return out;
    }
    // Status entries start with the number of the status slot and a colon. Only slot 0 texts about
    // programming are kept, with those two characters removed.
    QStringList progress() const
    {
        QStringList out;
        for (const QString& entry : ui.statusHistory)
            if (entry.startsWith(QStringLiteral("0:Programowanie")))
                out << entry.mid(2);
        return out;
    }

    // Declaration order counts here: the link is built on the clock, and the session, declared
    // last, is destroyed before the objects it was given.
    nx410::testing::VirtualClock clock;
    nx410::testing::ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    Panel panel{kSystem.fields, &ui};
    std::unique_ptr<Session> session;
};

// Sent ahead of the PIN, both when the action starts and in the refresh before each further block.
const QByteArray kE0(1, static_cast<char>(0xE0));

// "1234" in wire form.
const QByteArray kPinWire("\x8C\x4C\xCC\x2C", 4);

// Matches the way the session sends a block, one byte at a time, so each byte must be its own
// entry in the expected list.
void appendBlock(QList<QByteArray>& sends, const Block& block)
{
    for (uint8_t b : block)
        sends << QByteArray(1, static_cast<char>(b));
}

// The complete successful run: 36 sends, made of three rounds of 0xE0, the PIN and ten block
// bytes.
TEST_F(MilcolDFlow, ThreeBlocksWithARefreshBeforeEachFurtherOne)
{
    start(sim::Config{});
    panel.setText(Nr_nad_vis, "252");
    panel.setText(Kod3, "E");

    const ProgramResult result = program();

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(ui.messages, QStringList{"Parametry pracy NX410 zaprogramowane poprawnie !!!"});
    // The user is asked for the PIN once, although it is sent three times; the refreshes reuse the
    // answer.
    EXPECT_EQ(ui.pinDialogs, 1);
    const std::vector<Block> blocks{Przepis_vis(panel), Przepis_vis2(panel), Przepis_vis3(panel)};
    EXPECT_EQ(hexOf(blocks[0]), "01 FF FC 2B 2F 0C 50 10 01 55");
    QList<QByteArray> expected{kE0, kPinWire};
    appendBlock(expected, blocks[0]);
    for (int i = 1; i < 3; ++i) {
        expected << kE0 << kPinWire;
        appendBlock(expected, blocks[i]);
    }
    EXPECT_EQ(sends(), expected);
    // Compares what the transmitter model took in, which shows that the blocks arrived whole and
    // in order as well as being sent.
    EXPECT_EQ(link.transmitter()->blocks(), blocks);
    EXPECT_EQ(progress(), (QStringList{"Programowanie parametrów...", "Programowanie parametrów......",
                                       "Programowanie parametrów........."}));
    EXPECT_EQ(ui.status[0], QString());
    EXPECT_FALSE(ui.busy);
    // 3 s of exchange, three echo waits of 2.5 s, two refreshes of 2 x 1.26 s.
    EXPECT_DOUBLE_EQ(clock.now(), 3000 + 3 * 2500 + 2 * 2520);
}

// `faultByte` counts from 0 within the block, so the result must name byte 8 of block 0.
TEST_F(MilcolDFlow, ABadEchoOfTheSettingsBlockEndsTheAction)
{
    sim::Config config;
    config.fault = sim::Fault::WrongEchoByte;
    config.faultByte = 8;
    start(config);

    const ProgramResult result = program();

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::EchoFailed);
    EXPECT_EQ(result.block, 0);
    EXPECT_EQ(result.byteIndex, 8);
    EXPECT_EQ(ui.messages, QStringList{"Wystapił błąd w trakcie programowania !!!"});
    QList<QByteArray> expected{kE0, kPinWire};
    // All ten bytes are expected, even though the echo of byte 8 is wrong: the failure ends the
    // action only after the whole block has gone out.
    appendBlock(expected, Przepis_vis(panel));
    EXPECT_EQ(sends(), expected); // no refresh, no second block
    EXPECT_EQ(progress(), QStringList{"Programowanie parametrów..."});
    EXPECT_EQ(ui.status[0], QString());
    EXPECT_FALSE(ui.busy);
}

// The refusal comes before any block is started, so there is no progress text and the transmitter
// model has received nothing. Each "1" is 0x31 and travels bit-reversed as 0x8C.
TEST_F(MilcolDFlow, ARefusedPinSendsNoBlock)
{
    start(sim::Config{});
    ui.answerPinOk(QStringLiteral("1111"));

    const ProgramResult result = program();

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::CodeRefused);
    EXPECT_EQ(ui.messages, QStringList{"Podano nieprawidłowy kod !!!"});
    EXPECT_EQ(sends(), (QList<QByteArray>{kE0, QByteArray("\x8C\x8C\x8C\x8C", 4)}));
    EXPECT_TRUE(link.transmitter()->blocks().empty());
    EXPECT_TRUE(progress().isEmpty());
    EXPECT_FALSE(ui.busy);
}

// Blocks are built only after the PIN has been accepted, so an invalid field is found with the
// link already in use. The exception passes through the session to the caller, which has to report
// it.
TEST_F(MilcolDFlow, AFieldThatHoldsNoNumberStopsBeforeTheFirstBlock)
{
    start(sim::Config{});
    panel.setText(Czash_test_vis, "1"); // loaded as "1_"

    EXPECT_THROW(program(), InvalidNumber);

    EXPECT_EQ(sends(), (QList<QByteArray>{kE0, kPinWire}));
    EXPECT_TRUE(ui.messages.isEmpty());
    // The progress text is set before the block is built and stays after the exception, whereas
    // the busy state is cleared.
    EXPECT_EQ(ui.status[0], "Programowanie parametrów...");
    EXPECT_FALSE(ui.busy);
}

} // namespace
