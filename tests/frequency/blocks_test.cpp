// The PIN, frequency and working-frequency blocks, and the range check of the frequency fields.

#include "frequency/blocks.h"
#include "frequency/range_check.h"
#include "base/errors.h"

#include <gtest/gtest.h>

namespace nx410::frequency {
namespace {

struct FrequencyBlockCase {
    FrequencySlot slot;
    const char* text;
    const char* version;
    Block wire;
};

const FrequencyBlockCase kFrequencyBlocks[] = {
    {FrequencySlot::A, "158.9625", "D4", {0x18, 0xD3, 0x02, 0x08, 0x13, 0x04, 0x00, 0x00, 0x74, 0x00}},
    {FrequencySlot::A, "158.9625", "G1", {0x18, 0xD3, 0x02, 0x88, 0x00, 0x04, 0x00, 0x00, 0x14, 0x00}},
    {FrequencySlot::D, "158.9625", "D4", {0x18, 0xD3, 0x02, 0x08, 0x13, 0x04, 0x00, 0x00, 0x74, 0x0C}},
    // G2: the G group bytes and its own pot column (51 -> 0xCC).
    {FrequencySlot::B, "158.9625", "G2", {0x18, 0xD3, 0x02, 0x88, 0x00, 0x04, 0x00, 0x00, 0xCC, 0x08}},
    // G3: the G group bytes, but the standard pot column.
    {FrequencySlot::C, "158.9625", "G3", {0x18, 0xD3, 0x02, 0x88, 0x00, 0x04, 0x00, 0x00, 0x74, 0x04}},
    // A version text not beginning with G takes the other group bytes, whatever it is.
    {FrequencySlot::C, "175.9999", "**", {0xD8, 0x0E, 0x00, 0x08, 0x13, 0x04, 0x00, 0x00, 0x5A, 0x04}},
    {FrequencySlot::B, "148.0000", "g1", {0xE8, 0x04, 0x00, 0x08, 0x13, 0x04, 0x00, 0x00, 0xD8, 0x08}},
};

TEST(FrequencyBlock, Examples)
{
    for (const auto& c : kFrequencyBlocks) {
        SCOPED_TRACE(std::string(c.text) + " " + c.version + " slot " + slotLetter(c.slot));
        EXPECT_EQ(frequencyBlock(c.slot, c.text, c.version), c.wire);
    }
}

TEST(FrequencyBlock, SlotsDifferOnlyInSelector)
{
    const uint8_t selectorWire[] = {0x00, 0x08, 0x04, 0x0C};
    const Block a = frequencyBlock(FrequencySlot::A, "158.9625", "D3");
    for (FrequencySlot slot : kFrequencySlots) {
        Block expected = a;
        expected[9] = selectorWire[slotIndex(slot)];
        EXPECT_EQ(frequencyBlock(slot, "158.9625", "D3"), expected) << slotLetter(slot);
    }
}

TEST(FrequencyBlock, MalformedTextThrows)
{
    EXPECT_THROW(frequencyBlock(FrequencySlot::A, "158.96_5", "D4"), InvalidNumber);
    EXPECT_THROW(frequencyBlock(FrequencySlot::A, "320.0000", "D4"), InvalidNumber);
}

TEST(PinBlock, CarriesNewPinInWireForm)
{
    const struct {
        const char* pin;
        Block wire;
    } cases[] = {
        {"AB12", {0x00, 0x00, 0x00, 0x00, 0x55, 0x00, 0x82, 0x42, 0x8C, 0x4C}},
        {"1234", {0x00, 0x00, 0x00, 0x00, 0x55, 0x00, 0x8C, 0x4C, 0xCC, 0x2C}},
        {"AB", {0x00, 0x00, 0x00, 0x00, 0x55, 0x00, 0x82, 0x42, 0x04, 0x04}}, // unfilled: blanks
        {"1234AB", {0x00, 0x00, 0x00, 0x00, 0x55, 0x00, 0x8C, 0x4C, 0xCC, 0x2C}}, // first four only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        EXPECT_EQ(pinBlock(c.pin), c.wire);
    }
}

TEST(WorkingFrequencyBlock, SelectorThenStoredPinAsIs)
{
    // The session stores the PIN "1234" as its wire form; it must not be reversed again.
    const QByteArray storedPin("\x8C\x4C\xCC\x2C", 4);
    EXPECT_EQ(workingFrequencyBlock(FrequencySlot::C, storedPin),
              (Block{0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x8C, 0x4C, 0xCC, 0x2C}));

    const uint8_t selectorWire[] = {0x00, 0x08, 0x04, 0x0C};
    for (FrequencySlot slot : kFrequencySlots)
        EXPECT_EQ(workingFrequencyBlock(slot, storedPin)[5], selectorWire[slotIndex(slot)]) << slotLetter(slot);

    // A short stored PIN leaves the missing positions zero.
    EXPECT_EQ(workingFrequencyBlock(FrequencySlot::B, QByteArray("\x8C\x4C", 2)),
              (Block{0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x8C, 0x4C, 0x00, 0x00}));
}

TEST(RangeCheck, MhzPartDecides)
{
    const QString tooLow = QString::fromUtf8("Za mala częstotliwosc !!!\r\n\n   Wpisz f > 148 MHz!");
    const QString tooHigh = QString::fromUtf8("Za duża częstotliwosc !!!\r\n\n   Wpisz f < 175 MHz!");
    const struct {
        const char* text;
        const QString* message; // nullptr: accepted
        const char* reset;
    } cases[] = {
        {"147.9999", &tooLow, "148.0000"},
        {"000.0000", &tooLow, "148.0000"},
        {"176.0000", &tooHigh, "175.0000"},
        {"999.9999", &tooHigh, "175.0000"},
        {"148.0000", nullptr, ""},
        {"175.5000", nullptr, ""},
        {"175.9999", nullptr, ""},
        {"158.9625", nullptr, ""},
        // The decimals are never looked at, not even whether they are there.
        {"175.____", nullptr, ""},
        {"176", &tooHigh, "175.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto violation = checkFrequencyRange(c.text);
        if (!c.message) {
            EXPECT_FALSE(violation.has_value());
            continue;
        }
        ASSERT_TRUE(violation.has_value());
        EXPECT_EQ(violation->message, *c.message);
        EXPECT_EQ(violation->resetText, QString::fromLatin1(c.reset));
    }
}

TEST(RangeCheck, NonDigitMhzPartThrows)
{
    for (const char* text : {"", "15", "15_.____", " 58.9625", "1a8.0000"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(checkFrequencyRange(text), InvalidNumber);
    }
}

} // namespace
} // namespace nx410::frequency
