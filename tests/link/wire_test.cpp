/*
 * Checks the bit-order reversal of a byte against a second conversion that goes through text, over
 * the whole byte range, then pins worked values and the number-base helpers, along with the input
 * they must refuse by throwing InvalidNumber.
 */
#include "base/errors.h"
#include "link/wire.h"

#include <gtest/gtest.h>

using namespace nx410;

namespace {

TEST(Wire, InvertByteEqualsTheTextConversionForEveryByte)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(InvertByte(b), InvertByteByText(static_cast<uint8_t>(b)));
        EXPECT_EQ(InvertByte(InvertByte(b)), b);
    }
}

TEST(Wire, WorkedValues)
{
    // 6 is 00000110 and reads backwards as 01100000, which is 96. Bit patterns that are symmetric,
    // such as 0x81 and 0x18, map to themselves.
    const std::pair<unsigned, unsigned> cases[] = {{1, 128},     {6, 96},      {224, 7},   {252, 63},    {0x38, 0x1C},
                                                   {0x53, 0xCA}, {0, 0},       {255, 255}, {0x81, 0x81}, {0x18, 0x18},
                                                   {0x3C, 0x3C}, {0x1FF, 0xFF}}; // wider values: low 8 bits
    for (auto [in, out] : cases)
        EXPECT_EQ(InvertByte(in), out) << in;
    EXPECT_EQ(reverseBits(1, 4), 8u);
    EXPECT_EQ(reverseBits(2, 2), 1u);
    // The width counts: 312 in nine bits is 100111000, reversed 000111001, which is 57.
    EXPECT_EQ(reverseBits(312, 9), 57u);
}

TEST(Wire, BaseConversions)
{
    EXPECT_EQ(DEC_na_XXX("0", 2), "0");
    EXPECT_EQ(DEC_na_XXX("255", 16), "FF");
    EXPECT_EQ(DEC_na_XXX("", 2), "");
    EXPECT_EQ(XXX_na_DEC("ff", 16), "255");
    EXPECT_EQ(XXX_na_DEC("0011", 2), "3");
    // Each digit is weighed by its place: 1 * 2 + 2 = 4.
    EXPECT_EQ(XXX_na_DEC("12", 2), "4"); // digits are not checked against the base
    EXPECT_EQ(XXX_na_DEC("", 2), "");
    EXPECT_EQ(XXX_na_YYY("224", 10, 2), "11100000");
    EXPECT_EQ(DigitToStr(11), "B");
    EXPECT_EQ(DigitToStr(7), "7");
    EXPECT_EQ(StrToDigit('c'), 12);
}

TEST(Wire, InvalidNumbersRaise)
{
    EXPECT_THROW(XXX_na_DEC("1 ", 10), InvalidNumber);
    EXPECT_THROW(StrToDigit('G'), InvalidNumber);
    EXPECT_THROW(StrToDigit('-'), InvalidNumber);
    EXPECT_THROW(DEC_na_XXX("12a", 2), InvalidNumber);
    EXPECT_THROW(DEC_na_XXX(" 1", 2), InvalidNumber);
}

} // namespace
