/*
 * Builds the table of expected results for either Centurion panel. The helpers at the top fill a
 * Panel with a known set of values; centurionCases stores them, next to small lambdas that change
 * one or two fields, as functions to be applied to a panel later. The table pairs such changes
 * with block bytes, typed entries with the message and corrected text, and numbers with their
 * successors. Only the whole worked blocks and one index 2 value depend on which panel is asked
 * for.
 */
#pragma once
// The cases both Centurion panels share: the same fields (centurion::Field), rules, block and
// record, the block differing in bit 7 of index 2.

#include "systems/centurion/centurion.h"
#include "systems/system_cases.h"

namespace nx410::testing::centurion {

using namespace nx410::centurion;

// Bit k of noMask sets input k + 1: a 1 picks item 1 (NO), a 0 picks item 0 (NC). The eight input
// fields must therefore stay consecutive from Input1.
inline void setInputs(Panel& p, int noMask)
{
    for (int k = 0; k < 8; ++k)
        p.setItem(Input1 + k, (noMask >> k) & 1);
}

inline void everythingOff(Panel& p)
{
    // Relies on the text fields being consecutive from SystemNumber to MainsQuarters. Each gets as
    // many zeros as its masked text is long, so a three-character field becomes "000" with no
    // blanks left for the encoder.
    for (int f = SystemNumber; f <= MainsQuarters; ++f)
        p.setText(f, QString(p.masked(f).length(), '0'));
    p.setChecked(MainsAlarm, false);
    p.setChecked(Repeaters, false);
    setInputs(p, 0);
}

// Transmitter 200 is split when sent: 200 div 16 = 12 goes into the address word, 300 x 16 + 12 =
// 4812 = 0x12CC, and 200 mod 16 = 8 becomes the high half of index 4, above the 15 alarm
// repetitions: 0x8F. Repeaters is not set here and keeps the panel's value, so the result is
// repeatable only on a panel with start values.
inline void system300Transmitter200(Panel& p)
{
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
}

// The upper limits of system and transmitter number together with the lowest repetition counts.
// Index 4 becomes 0xF0, since 255 mod 16 = 15 and there are no alarm repetitions. MainsAlarm keeps
// the panel's value; the other preset clears that one and leaves Repeaters.
inline void system511Transmitter255(Panel& p)
{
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
}

// Both panels' cases; `multi` selects the MULTI panel's bit 7 of index 2 and worked blocks.
inline SystemCases centurionCases(const SystemSpec& system, bool multi)
{
    using Outcome = NextNumber::Outcome;
    constexpr int kWord = 8; // the address word: indexes 8 and 9 read as one logical value
    // Index 8 is compared as a two-byte value, any other index as one byte. The mask limits the
    // check to the bits a case is about: 0x0F at index 2 looks at the code count alone, where 17
    // codes give 17 div 2 = 8.
    auto logical = [](const char* what, PanelChange set, int index, int mask, int expected) {
        return ByteCase{.what = what,
                        .set = set,
                        .index = index,
                        .expected = expected,
                        .form = Form::Logical,
                        .width = index == kWord ? 2 : 1,
                        .mask = mask};
    };
    // Expected values combine the changed field with the panel's start values. Transmitter 17
    // gives the word 1 x 16 + 17 div 16 = 17 = 0x0011, and transmitter 2 gives index 4 as 2 x 16 +
    // 10 = 42 = 0x2A. A test period of 300 keeps only its low byte, 300 - 256 = 44 = 0x2C.
    SystemCases cases{
        system,
        "03 30 30 31 03 30 30 31 02 31 38 01 34 00 02 31"
        "30 03 30 33 30 02 31 30 01 32 00 01 30 01 01 00"
        "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00"
        "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00",
        {},
        {
            logical(
                "codes 17 rounded down", [](Panel& p) { p.setText(Codes, "17"); }, 2, 0x0F, 8),
            logical(
                "codes 16", [](Panel& p) { p.setText(Codes, "16"); }, 2, 0x0F, 8),
            logical(
                "codes 1 rounded down", [](Panel& p) { p.setText(Codes, "01"); }, 2, 0x0F, 0),
            logical(
                "system 511, transmitter 255: word",
                [](Panel& p) {
                    // 511 x 16 + 255 div 16 = 8191 = 0x1FFF: all 13 address bits set.
                    p.setText(SystemNumber, "511");
                    p.setText(TransmitterNumber, "255");
                },
                kWord, 0xFFFF, 0x1FFF),
            logical(
                "system 511, transmitter 255: index 4 is F0 plus 10 alarm repetitions",
                [](Panel& p) {
                    p.setText(SystemNumber, "511");
                    p.setText(TransmitterNumber, "255");
                },
                4, 0xFF, 0xFA),
            logical(
                "transmitter 17: word", [](Panel& p) { p.setText(TransmitterNumber, "017"); }, kWord, 0xFFFF, 0x0011),
            logical(
                "transmitter 2: index 4", [](Panel& p) { p.setText(TransmitterNumber, "002"); }, 4, 0xFF, 0x2A),
            logical(
                "all inputs NC", [](Panel& p) { setInputs(p, 0); }, 0, 0xFF, 0x00),
            logical(
                "input 1 with no item chosen is sent as NC", [](Panel& p) { p.setItem(Input1, -1); }, 0, 0xFF, 0xFE),
            logical("everything off: index 1", everythingOff, 1, 0xFF, 0xFF),
            logical("everything off: index 2 keeps bit 4 (and bit 7 on MULTI)", everythingOff, 2, 0xFF,
                    multi ? 0x90 : 0x10),
            logical("everything off: index 6 keeps bit 7", everythingOff, 6, 0xFF, 0x80),
            logical(
                "test repetitions 0 sent as 1", [](Panel& p) { p.setText(TestRepeats, "0"); }, 3, 0xFF, 0x11),
            logical(
                "test repetitions 9 sent as 10", [](Panel& p) { p.setText(TestRepeats, "9"); }, 3, 0xFF, 0x1A),
            // Values only a loaded file can bring run into the neighbouring bits.
            logical(
                "loaded transmitter 300: word", [](Panel& p) { p.setText(TransmitterNumber, "300"); }, kWord, 0xFFFF,
                0x0022), // 1 x 16 + 300 div 16
            logical(
                "loaded transmitter 300: index 4", [](Panel& p) { p.setText(TransmitterNumber, "300"); }, 4, 0xFF,
                0xCA), // (300 mod 16) x 16 + 10
            logical(
                "loaded test period 300", [](Panel& p) { p.setText(TestPeriod, "300"); }, 5, 0xFF, 0x2C),
        },
        {
            {"system 512", SystemNumber, Entry::Typed, "512", "Wartość maksymalna numeru sieci - 511!", "511"},
            {"system 511 passes", SystemNumber, Entry::Typed, "511", nullptr, "511"},
            {"system 000 passes", SystemNumber, Entry::Typed, "000", nullptr, "000"},
            {"transmitter 256", TransmitterNumber, Entry::Typed, "256", "Wartość maksymalna numeru nadajnika - 255!",
             "255"},
            {"transmitter 300", TransmitterNumber, Entry::Typed, "300", "Wartość maksymalna numeru nadajnika - 255!",
             "255"},
            {"codes 31", Codes, Entry::Typed, "31", "Maksymalna ilość paczek - 30!", "30"},
            {"codes 00 pass", Codes, Entry::Typed, "00", nullptr, "00"},
            {"alarm repetitions 16", AlarmRepeats, Entry::Typed, "16", "Wartość maksymalna - 15 !", "15"},
            {"test period 256 minutes", TestPeriod, Entry::Typed, "256", "Wartość maksymalna - 255!", "255"},
            {"test period 000 passes", TestPeriod, Entry::Typed, "000", nullptr, "000"},
            {"4 quarter-hours", MainsQuarters, Entry::Typed, "4", "Wpisz wartość z zakresu 0-3", "0"},
            {"7 quarter-hours", MainsQuarters, Entry::Typed, "7", "Wpisz wartość z zakresu 0-3", "0"},
        },
        {
            // A trailing blank stops the encoder.
            {"codes 1 and a blank", [](Panel& p) { p.setText(Codes, "1 "); }, Codes, "Liczba kodów w telegramie"},
        },
        {
            {"system 300, transmitter 200", system300Transmitter200},
            {"system 511, transmitter 255", system511Transmitter255},
        },
        {
            // A system number of 999 loads without a message; rules run only when a field is left.
            {.what = "out-of-range values load without messages",
             .before =
                 [](Panel& p) {
                     system300Transmitter200(p);
                     // Must follow the preset, which would put 300, 200 and 3 back. Typed by hand,
                     // transmitter 300 and 7 quarter-hours would be corrected to 255 and 0, as in
                     // the entry cases above; here they have to stay as they are.
                     p.setText(SystemNumber, "999");
                     p.setText(TransmitterNumber, "300");
                     p.setText(MainsQuarters, "7");
                 },
             .patches = {},
             .messages = {},
             .fields = {{.field = SystemNumber, .shown = "999"},
                        {.field = TransmitterNumber, .shown = "300"},
                        {.field = MainsQuarters, .shown = "7"}}},
        },
        {
            {"001", Outcome::Advanced, "002"},
            {"009", Outcome::Advanced, "010"},
            {"099", Outcome::Advanced, "100"},
            {"254", Outcome::Advanced, "255"},
            {"255", Outcome::AtTop, "255"},
            {"300", Outcome::AtTop, "300"}, // only a loaded file brings it
            {"1", Outcome::NotANumber, "1__"},
        },
    };
    if (multi) {
        // With start values the two panels' blocks differ at index 2 alone: bit 7 turns 0x79 into
        // 0xF9.
        cases.worked = {
            {"start values", nullptr, {"FF FF 9F A8 58 78 51 10 00 08"}, {"FF FF F9 15 1A 1E 8A 08 00 10"}},
            {"system 511, transmitter 255",
             system511Transmitter255,
             {"01 FF FD 88 0F 80 01 00 F8 FF"},
             {"80 FF BF 11 F0 01 80 00 1F FF"}},
        };
    } else {
        // This panel is checked against the other preset, so a change to either preset's values
        // also needs new worked bytes in the branch that uses it.
        cases.worked = {
            {"start values", nullptr, {"FF FF 9E A8 58 78 51 10 00 08"}, {"FF FF 79 15 1A 1E 8A 08 00 10"}},
            {"system 300, transmitter 200",
             system300Transmitter200,
             {"CA FF 3A 58 F1 FF C7 E4 48 33"},
             {"53 FF 5C 1A 8F FF E3 27 12 CC"}},
        };
    }
    return cases;
}

} // namespace nx410::testing::centurion
