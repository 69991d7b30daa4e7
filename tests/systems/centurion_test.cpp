#include "link/errors.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "systems/centurion_multi/centurion_multi.h"
#include "systems/centurion_nr4k3/centurion_nr4k3.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/support.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace nx410;
using namespace nx410::centurion;
using nx410::testing::hex;
using nx410::testing::hexOf;

namespace {

// The two panels share their field indexes (centurion::Field), so every case runs on both.
struct Variant {
    const char* what;
    const SystemSpec& system;
    Block (*encoder)(const Panel&);
};
const Variant kNok{"NR4-K3", centurion_nr4k3::kSystem, &centurion_nr4k3::Przepis_nok};
const Variant kMul{"MULTI", centurion_multi::kSystem, &centurion_multi::Przepis_mul};
const Variant* const kBoth[] = {&kNok, &kMul};

Block logicalOf(const Block& wire)
{
    Block b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = InvertByte(wire[i]);
    return b;
}

void typeAndLeave(Panel& p, int field, const char* text)
{
    p.enter(field);
    MaskedField typed = p.masked(field);
    for (int i = 0; text[i]; ++i)
        typed.type(i, QChar(text[i]));
    p.userEdited(field, typed);
    EXPECT_TRUE(p.leave(field));
}

void setInputs(Panel& p, int noMask)
{
    for (int k = 0; k < 8; ++k)
        p.setItem(Input1 + k, (noMask >> k) & 1);
}

struct WorkedCase {
    const Variant& variant;
    const char* what;
    void (*set)(Panel&);
    const char* logical;
    const char* wire;
};

const WorkedCase kWorked[] = {
    {kNok, "start values", [](Panel&) {}, "FF FF 79 15 1A 1E 8A 08 00 10", "FF FF 9E A8 58 78 51 10 00 08"},
    {kMul, "start values", [](Panel&) {}, "FF FF F9 15 1A 1E 8A 08 00 10", "FF FF 9F A8 58 78 51 10 00 08"},
    {kNok, "system 300, transmitter 200",
     [](Panel& p) {
         p.setText(SystemNumber, "300");
         p.setText(TransmitterNumber, "200");
         p.setText(Codes, "25");
         p.setText(TestRepeats, "9");
         p.setText(AlarmRepeats, "15");
         p.setText(TestPeriod, "255");
         p.setText(AlarmTime, "99");
         p.setText(MainsHours, "9");
         p.setText(MainsQuarters, "3");
         p.setChecked(MainsAlarm, false);
         setInputs(p, 0b01010011); // inputs 1, 2, 5 and 7 NO
     },
     "53 FF 5C 1A 8F FF E3 27 12 CC", "CA FF 3A 58 F1 FF C7 E4 48 33"},
    {kMul, "system 511, transmitter 255",
     [](Panel& p) {
         p.setText(SystemNumber, "511");
         p.setText(TransmitterNumber, "255");
         p.setText(Codes, "30");
         p.setText(TestRepeats, "0");
         p.setText(AlarmRepeats, "00");
         p.setText(TestPeriod, "001");
         p.setText(AlarmTime, "00");
         p.setText(MainsHours, "0");
         p.setText(MainsQuarters, "0");
         p.setChecked(Repeaters, false);
         setInputs(p, 0b10000000); // only input 8 NO
     },
     "80 FF BF 11 F0 01 80 00 1F FF", "01 FF FD 88 0F 80 01 00 F8 FF"},
};

TEST(Centurion, WorkedBlocks)
{
    for (const WorkedCase& c : kWorked) {
        SCOPED_TRACE(std::string(c.variant.what) + ": " + c.what);
        nx410::testing::ScriptedInteraction ui;
        Panel p{c.variant.system.fields, &ui};
        c.set(p);
        const Block wire = c.variant.encoder(p);
        EXPECT_EQ(hexOf(logicalOf(wire)), c.logical);
        EXPECT_EQ(hexOf(wire), c.wire);
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

// kWord: the address word, indexes 8 and 9 together.
constexpr int kWord = 8;

struct ByteCase {
    const char* what;
    void (*set)(Panel&);
    int index;
    int mask;
    int nok; // expected logical value (masked) on each panel
    int mul;
};

void everythingOff(Panel& p)
{
    for (int f = SystemNumber; f <= MainsQuarters; ++f)
        p.setText(f, QString(p.masked(f).length(), '0'));
    p.setChecked(MainsAlarm, false);
    p.setChecked(Repeaters, false);
    setInputs(p, 0);
}

const ByteCase kByteCases[] = {
    {"codes 17 rounded down", [](Panel& p) { p.setText(Codes, "17"); }, 2, 0x0F, 8, 8},
    {"codes 16", [](Panel& p) { p.setText(Codes, "16"); }, 2, 0x0F, 8, 8},
    {"codes 1 rounded down", [](Panel& p) { p.setText(Codes, "01"); }, 2, 0x0F, 0, 0},
    {"system 511, transmitter 255: word",
     [](Panel& p) {
         p.setText(SystemNumber, "511");
         p.setText(TransmitterNumber, "255");
     },
     kWord, 0xFFFF, 0x1FFF, 0x1FFF},
    {"system 511, transmitter 255: index 4 is F0 plus 10 alarm repetitions",
     [](Panel& p) {
         p.setText(SystemNumber, "511");
         p.setText(TransmitterNumber, "255");
     },
     4, 0xFF, 0xFA, 0xFA},
    {"transmitter 17: word", [](Panel& p) { p.setText(TransmitterNumber, "017"); }, kWord, 0xFFFF, 0x0011, 0x0011},
    {"transmitter 2: index 4", [](Panel& p) { p.setText(TransmitterNumber, "002"); }, 4, 0xFF, 0x2A, 0x2A},
    {"all inputs NC", [](Panel& p) { setInputs(p, 0); }, 0, 0xFF, 0x00, 0x00},
    {"input 1 with no item chosen is sent as NC", [](Panel& p) { p.setItem(Input1, -1); }, 0, 0xFF, 0xFE, 0xFE},
    {"everything off: index 1", everythingOff, 1, 0xFF, 0xFF, 0xFF},
    {"everything off: index 2 keeps bit 4 (and bit 7 on MULTI)", everythingOff, 2, 0xFF, 0x10, 0x90},
    {"everything off: index 6 keeps bit 7", everythingOff, 6, 0xFF, 0x80, 0x80},
    {"test repetitions 0 sent as 1", [](Panel& p) { p.setText(TestRepeats, "0"); }, 3, 0xFF, 0x11, 0x11},
    {"test repetitions 9 sent as 10", [](Panel& p) { p.setText(TestRepeats, "9"); }, 3, 0xFF, 0x1A, 0x1A},
    // Values only a loaded file can bring run into the neighbouring bits.
    {"loaded transmitter 300: word", [](Panel& p) { p.setText(TransmitterNumber, "300"); }, kWord, 0xFFFF,
     0x0022, 0x0022}, // 1 x 16 + 300 div 16
    {"loaded transmitter 300: index 4", [](Panel& p) { p.setText(TransmitterNumber, "300"); }, 4, 0xFF,
     0xCA, 0xCA}, // (300 mod 16) x 16 + 10
    {"loaded test period 300", [](Panel& p) { p.setText(TestPeriod, "300"); }, 5, 0xFF, 0x2C, 0x2C},
};

TEST(Centurion, BlockBytes)
{
    for (const Variant* v : kBoth) {
        for (const ByteCase& c : kByteCases) {
            SCOPED_TRACE(std::string(v->what) + ": " + c.what);
            nx410::testing::ScriptedInteraction ui;
            Panel p{v->system.fields, &ui};
            c.set(p);
            const Block b = logicalOf(v->encoder(p));
            const int got = c.index == kWord ? b[8] << 8 | b[9] : b[c.index];
            EXPECT_EQ(got & c.mask, v == &kNok ? c.nok : c.mul);
            EXPECT_TRUE(ui.messages.isEmpty());
        }
    }
}

TEST(Centurion, TransmitterNumbersSplitBetweenWordAndIndex4)
{
    // 1 and 17 differ only in the word's low byte, 1 and 2 only in the high half of index 4.
    for (const Variant* v : kBoth) {
        SCOPED_TRACE(v->what);
        auto block = [v](const char* n) {
            Panel p{v->system.fields, nullptr};
            p.setText(TransmitterNumber, n);
            return logicalOf(v->encoder(p));
        };
        const Block one = block("001"), seventeen = block("017"), two = block("002");
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(seventeen[i] == one[i], i != 9) << "index " << i;
            EXPECT_EQ(two[i] == one[i], i != 4) << "index " << i;
        }
        EXPECT_EQ(two[4] & 0x0F, one[4] & 0x0F);
    }
}

TEST(Centurion, ATrailingBlankStopsTheEncoder)
{
    for (const Variant* v : kBoth) {
        SCOPED_TRACE(v->what);
        Panel p{v->system.fields, nullptr};
        p.setText(Codes, "1 ");
        EXPECT_EQ(p.plainText(Codes), "1 ");
        EXPECT_THROW(v->encoder(p), InvalidNumber);
    }
}

struct RuleCase {
    const char* what;
    Field field;
    const char* typed;
    const char* message; // nullptr: no message
    const char* shownAfter;
};

const RuleCase kRuleCases[] = {
    {"system 512", SystemNumber, "512", "Wartość maksymalna numeru sieci - 511!", "511"},
    {"system 511 passes", SystemNumber, "511", nullptr, "511"},
    {"system 000 passes", SystemNumber, "000", nullptr, "000"},
    {"transmitter 256", TransmitterNumber, "256", "Wartość maksymalna numeru nadajnika - 255!", "255"},
    {"transmitter 300", TransmitterNumber, "300", "Wartość maksymalna numeru nadajnika - 255!", "255"},
    {"codes 31", Codes, "31", "Maksymalna ilość paczek - 30!", "30"},
    {"codes 00 pass", Codes, "00", nullptr, "00"},
    {"alarm repetitions 16", AlarmRepeats, "16", "Wartość maksymalna - 15 !", "15"},
    {"test period 256 minutes", TestPeriod, "256", "Wartość maksymalna - 255!", "255"},
    {"test period 000 passes", TestPeriod, "000", nullptr, "000"},
    {"4 quarter-hours", MainsQuarters, "4", "Wpisz wartość z zakresu 0-3", "0"},
    {"7 quarter-hours", MainsQuarters, "7", "Wpisz wartość z zakresu 0-3", "0"},
};

TEST(Centurion, ExitRules)
{
    for (const Variant* v : kBoth) {
        for (const RuleCase& c : kRuleCases) {
            SCOPED_TRACE(std::string(v->what) + ": " + c.what);
            nx410::testing::ScriptedInteraction ui;
            Panel p{v->system.fields, &ui};
            typeAndLeave(p, c.field, c.typed);
            EXPECT_EQ(ui.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
            EXPECT_EQ(p.shownText(c.field), QString::fromUtf8(c.shownAfter));
        }
    }
}

TEST(Centurion, StartRecordIsTheWorkedExampleOnBothPanels)
{
    const QByteArray expected = hex("03 30 30 31 03 30 30 31 02 31 38 01 34 00 02 31"
                                    "30 03 30 33 30 02 31 30 01 32 00 01 30 01 01 00"
                                    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
                                    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00");
    for (const Variant* v : kBoth) {
        SCOPED_TRACE(v->what);
        Panel p{v->system.fields, nullptr};
        EXPECT_EQ(encodeRecord(v->system.record, p), expected);
    }
}

TEST(Centurion, ARecordLoadsIntoTheOtherPanelFieldForFieldWithoutMessages)
{
    for (const auto& [from, to] : {std::pair{&kNok, &kMul}, std::pair{&kMul, &kNok}}) {
        SCOPED_TRACE(std::string(from->what) + " -> " + to->what);
        Panel source{from->system.fields, nullptr};
        kWorked[2].set(source);
        source.setText(SystemNumber, "999"); // out of range: no rule runs on a load
        source.setText(TransmitterNumber, "300");
        source.setText(MainsQuarters, "7");
        const QByteArray record = encodeRecord(from->system.record, source);

        nx410::testing::ScriptedInteraction ui;
        Panel loaded{to->system.fields, &ui};
        applyRecord(to->system.record, record, loaded);
        EXPECT_TRUE(ui.messages.isEmpty());
        for (int f = 0; f < kFieldCount; ++f) {
            SCOPED_TRACE(loaded.name(f).toStdString());
            EXPECT_EQ(loaded.shownText(f), source.shownText(f));
            EXPECT_EQ(loaded.checked(f), source.checked(f));
            EXPECT_EQ(loaded.item(f), source.item(f));
        }
        EXPECT_EQ(loaded.shownText(SystemNumber), "999");
        EXPECT_EQ(encodeRecord(to->system.record, loaded), record);
    }
}

TEST(Centurion, TabOrderNamesEveryControlOnceWithTheFileButtonsInPanelOrder)
{
    for (const Variant* v : kBoth) {
        SCOPED_TRACE(v->what);
        const SystemSpec& s = v->system;
        QSet<QString> controls;
        for (const FieldSpec& f : s.fields)
            controls.insert(QString::fromUtf8(f.name));
        for (const ButtonSpec* b : {&s.program, &s.cancel, &s.load, &s.save})
            controls.insert(QString::fromUtf8(b->name));
        QSet<QString> tabbed;
        for (const char* name : s.tabOrder)
            tabbed.insert(QString::fromUtf8(name));
        EXPECT_EQ(s.tabOrder.size(), std::size_t(controls.size()));
        EXPECT_EQ(tabbed, controls);
        const bool loadFirst = v == &kMul;
        EXPECT_STREQ(s.tabOrder[s.tabOrder.size() - 2], loadFirst ? s.load.name : s.save.name);
        EXPECT_STREQ(s.tabOrder.back(), loadFirst ? s.save.name : s.load.name);
    }
}

} // namespace
