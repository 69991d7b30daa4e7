/*
 * Checks the octal system's encoder, field rules and stored record, and then the reading and
 * writing of record files. A Panel is filled by set calls, by typed edits or by applyRecord;
 * Przepis_okt turns it into a block that is compared in wire form. The record tests encode a
 * panel, change single bytes at known offsets and load the result into a second panel. Field rules
 * report through the scripted interaction, whose message list is compared exactly, while an
 * unusable number or file shows as an exception.
 */
#include "link/wire.h"
#include "link/errors.h"
#include "support/scripted_interaction.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nx410;
using namespace nx410::lars_octal;
using nx410::testing::hexOf;

namespace {

// ui comes before panel because the panel is given its address: members are built in this order
// and destroyed in the reverse one.
struct LarsOctal : ::testing::Test {
    nx410::testing::ScriptedInteraction ui;
    Panel panel{kSystem.fields, &ui};
};

TEST_F(LarsOctal, StartValuesGiveTheWorkedBlock)
{
    EXPECT_EQ(hexOf(Przepis_okt(panel)), "01 FF 1C CA A0 0C 50 10 03 00");
}

// Unlike a combined 16-bit value, a pair of bytes is given here as two expected values, each
// compared on its own.
struct BlockCase {
    const char* what;
    void (*set)(Panel&);
    int index;
    int wire; // expected wire byte at index (and index + 1 when `second` is set)
    // No byte is negative, so -1 can mean that there is no second byte, while 0x00 stays a real
    // expectation, as for transmitter 000.
    int second = -1;
};

const BlockCase kBlockCases[] = {
    {"group C, system 3, transmitter 257",
     [](Panel& p) {
         p.setText(Nr_grup_okt, "C");
         p.setText(Nr_sys_okt, "3");
         // Octal 257 is 175: its low seven bits, 47, give 47 * 2 + 1 = 0x5F. The rest, 1, joins
         // system 3 * 4 and group C's 2 * 16 to make 0x2D.
         p.setText(Nr_nad_okt, "257");
     },
     8, 0x5F, 0x2D},
    {"all inputs NO", [](Panel& p) { for (int k = 0; k < 8; ++k) p.setItem(Wej1_okt + k, 1); }, 0, 0xFF},
    {"all inputs P", [](Panel& p) { for (int k = 0; k < 8; ++k) p.setItem(Wej1AB_okt + k, 1); }, 1, 0xFF},
    {"input 1 NC, 2-8 NO", [](Panel& p) { for (int k = 1; k < 8; ++k) p.setItem(Wej1_okt + k, 1); }, 0, 0x7F},
    {"test period 63 h 3 q",
     [](Panel& p) {
         // The period is counted in quarter hours: 63 * 4 + 3 = 255.
         p.setText(Czas_testh_okt, "63");
         p.setText(Czas_test_okt, "3");
     },
     5, 0xFF},
    {"transmitter 000", [](Panel& p) { p.setText(Nr_nad_okt, "   "); }, 8, 0x01, 0x00},
    // Typing 5 into the first position of the alarm period shows 50: the second position
    // shows the blank character 0.
    {"alarm period typed as 5 in the first position",
     [](Panel& p) {
         MaskedField typed = p.masked(Czas_alarm_okt);
         typed.type(0, '5');
         // The untouched second position counts as 0, so the 5 is read as 50 and not as 5.
         p.userEdited(Czas_alarm_okt, typed);
     },
     6, InvertByte(50)},
};

TEST_F(LarsOctal, BlockBytes)
{
    for (const BlockCase& c : kBlockCases) {
        SCOPED_TRACE(c.what);
        Panel p{kSystem.fields, &ui};
        c.set(p);
        const Block b = Przepis_okt(p);
        EXPECT_EQ(b[c.index], c.wire);
        // The condition keeps cases with one byte from being compared with the -1.
        if (c.second >= 0) {
            EXPECT_EQ(b[c.index + 1], c.second);
        }
    }
    // The interaction is shared by all cases, so one check at the end proves that no value in the
    // table raised a message.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(LarsOctal, AFieldThatIsNoNumberStopsTheEncoder)
{
    MaskedField hours = panel.masked(Czas_testh_okt);
    // Empties one of the two positions; the field is then no number, and a block with a made-up
    // period must not come out.
    hours.clear(0);
    panel.userEdited(Czas_testh_okt, hours);
    EXPECT_THROW(Przepis_okt(panel), InvalidNumber);
}

// The flag picks the path: typed values meet the rules for changing and for leaving, set values
// those for changing alone.
struct RuleCase {
    const char* what;
    Field field;
    bool typed;   // typed by the user and then left, or set by the program
    const char* text;
    const char* message; // nullptr: no message
    const char* shownAfter;
};

// The group is brought to the nearest end of its range: Q becomes P and an empty one A. A digit 8
// clears the whole transmitter number to 000 instead of being corrected by itself.
const RuleCase kRuleCases[] = {
    {"Q in the group", Nr_grup_okt, true, "Q", "Wartość od A do P", "P"},
    {"empty group", Nr_grup_okt, false, " ", "Wartość od A do P", "A"},
    {"8 in the transmitter number", Nr_nad_okt, false, " 8 ", "Wartość oktalna 000-777", "000"},
    {"0 in the transmitter number passes", Nr_nad_okt, false, "7 7", nullptr, "707"},
    {"0 in the codes", Licz_kod_okt, true, "0", "Dopuszczalne wartości z zakresu 1-9", "8"},
    {"0 in the alarm repetitions", Licz_alarm_okt, true, "0", "Dopuszczalne wartości z zakresu 1-9", "4"},
    {"4 in the system number", Nr_sys_okt, true, "4", "Wpisz wartość z zakresu 0-3", "0"},
    {"4 in a quarter-hour field", Czas_zas_okt, true, "4", "Wpisz wartość z zakresu 0-3", "0"},
    {"64 h on leaving", Czas_testh_okt, true, "64", "Wartość maksymalna - 63!", "63"},
    {"63 h on leaving", Czas_testh_okt, true, "63", nullptr, "63"},
    {"00 h on leaving", Czas_testh_okt, true, "00", nullptr, "00"},
};

TEST_F(LarsOctal, FieldRules)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(c.what);
        nx410::testing::ScriptedInteraction rulesUi;
        Panel p{kSystem.fields, &rulesUi};
        if (c.typed) {
            p.enter(c.field);
            MaskedField typed = p.masked(c.field);
            // Characters go in by position, so "64" fills both positions of the hours; a blank in
            // the text would be typed as a character, not cleared.
            for (int i = 0; c.text[i]; ++i)
                typed.type(i, QChar(c.text[i]));
            p.userEdited(c.field, typed);
            // Leaving runs the exit rules, and it must succeed even when a rule has just replaced
            // the value.
            EXPECT_TRUE(p.leave(c.field));
        } else {
            p.setText(c.field, QString::fromUtf8(c.text));
        }
        EXPECT_EQ(rulesUi.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(p.shownText(c.field), QString::fromUtf8(c.shownAfter));
    }
}

TEST_F(LarsOctal, ExitRulesDoNotRunOnLoadedValues)
{
    // 99 is above the limit of 63, but that limit is applied on leaving the field, and a value set
    // by the program is not left.
    panel.setText(Czas_testh_okt, "99");
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(panel.shownText(Czas_testh_okt), "99");
}

TEST_F(LarsOctal, StartRecordIsTheWorkedExample)
{
    const QByteArray expected = nx410::testing::hex(
        "01 20 01 41 03 20 20 31 01 38 01 32 01 35 02 31 32 01 20 02 31 20 01 32 00 01 20 01 01 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00"
        "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00");
    // The record is 96 bytes: texts and flags, filled up with zeros to offset 32, then sixteen
    // items of four bytes.
    EXPECT_EQ(encodeRecord(kSystem.record, panel), expected);
}

TEST_F(LarsOctal, RecordRoundTripKeepsBlanksForZeroDigits)
{
    panel.setText(Nr_nad_okt, "105");
    panel.setItem(Wej3_okt, 1);
    panel.setChecked(Alarm_zas_akt, false);
    const QByteArray record = encodeRecord(kSystem.record, panel);
    // Offset 4 is the length 3, followed by the digits of 105 with the 0 stored as a blank.
    EXPECT_EQ(record.mid(4, 4), nx410::testing::hex("03 31 20 35"));

    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_EQ(loaded.shownText(Nr_nad_okt), "105");
    EXPECT_EQ(loaded.item(Wej3_okt), 1);
    EXPECT_FALSE(loaded.checked(Alarm_zas_akt));
    // Comparing the records as well catches a blank that loading would turn into a 0, which the
    // shown text cannot reveal.
    EXPECT_EQ(encodeRecord(kSystem.record, loaded), record);
}

TEST_F(LarsOctal, LoadedValuesPassThroughChangeRules)
{
    panel.setText(Nr_nad_okt, "123"); // something to be cleared
    QByteArray record = encodeRecord(kSystem.record, panel);
    record[5] = '9'; // transmitter number "923"
    record[3] = 'Z'; // group Z
    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    // The messages come in record order, although the bytes above were changed in the other order.
    EXPECT_EQ(ui.messages, (QStringList{"Wartość od A do P", "Wartość oktalna 000-777"}));
    EXPECT_EQ(loaded.shownText(Nr_grup_okt), "P");
    EXPECT_EQ(loaded.shownText(Nr_nad_okt), "000");
}

TEST_F(LarsOctal, OutOfRangeLengthsAndIndexesNeverReadOutsideTheirSlot)
{
    QByteArray record = encodeRecord(kSystem.record, panel);
    // The slot has room for three characters, so the length byte cannot be trusted as a count of
    // what to read.
    record[4] = char(200);                 // transmitter number claims 200 characters
    // The item starts at offset 32 with its low byte, so this alone makes it 7, beyond the choices
    // of the field.
    record[32] = 7;                        // Wej1_okt item 7
    Panel loaded{kSystem.fields, &ui};
    applyRecord(kSystem.record, record, loaded);
    EXPECT_EQ(loaded.plainText(Nr_nad_okt), "  1"); // the three stored characters, no more
    EXPECT_EQ(loaded.item(Wej1_okt), -1);           // no item chosen
    // 0x80 is input 8, which is NO from the start; input 1 adds nothing to it.
    EXPECT_EQ(Przepis_okt(loaded)[0], InvertByte(0x80)); // and encoded as NC
}

// Writing replaces the first 96 bytes in place and must not cut the file short: 200 - 96 = 104 old
// bytes remain.
TEST(SettingsFile, SaveOverALongerFileKeepsItsTail)
{
    QTemporaryDir dir;
    // The letter outside ASCII checks that the path survives on its way to the file system.
    const QString path = dir.filePath("site ą.okt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The filler is not zero because the record holds many zeros, and a tail wiped with zeros
    // would then go unnoticed.
    f.write(QByteArray(200, '\x5A'));
    // Closing writes out what is still buffered, so the file has its full 200 bytes before the
    // record is written over it.
    f.close();

    Panel panel{kSystem.fields, nullptr};
    const QByteArray record = encodeRecord(kSystem.record, panel);
    writeRecordFile(path, record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    EXPECT_EQ(all.size(), 200);
    EXPECT_EQ(all.left(96), record);
    EXPECT_EQ(all.mid(96), QByteArray(104, '\x5A'));
}

TEST(SettingsFile, NewFileIsOneRecordAndShortFileIsRefused)
{
    QTemporaryDir dir;
    Panel panel{kSystem.fields, nullptr};
    const QString path = dir.filePath("new.okt");
    writeRecordFile(path, encodeRecord(kSystem.record, panel));
    EXPECT_EQ(QFile(path).size(), 96);

    const QString shortPath = dir.filePath("short.okt");
    QFile s(shortPath);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // One byte less than a record, the closest size that must be refused.
    s.write(QByteArray(95, '\0'));
    s.close();
    EXPECT_THROW(readRecordFile(shortPath, 96), FileError);
    EXPECT_THROW(readRecordFile(dir.filePath("missing.okt"), 96), FileError);
    // A missing folder is an error and is not created on the way.
    EXPECT_THROW(writeRecordFile(dir.filePath("no/such/folder.okt"), QByteArray(96, '\0')), FileError);
}

} // namespace
