#include "systems/masked_field.h"

#include <gtest/gtest.h>

using nx410::MaskedField;

namespace {

struct PlacementCase {
    const char* mask;
    const char* text;
    const char* shown;
    const char* plain;
};

// A text set by the program is placed position by position; a blank shows as the blank
// character, and with the blank character "0" a 0 digit reads as a blank.
const PlacementCase kPlacement[] = {
    {"99;1;0", "1 ", "10", "1 "},
    {"999;1;0", "  1", "001", "  1"},
    {"999;1;0", "105", "105", "1 5"},
    {"999;1;0", "", "000", "   "},
    {"000;1;_", "01", "01_", "01 "},
    {">L;1; ", "", " ", " "},
    {"000.0000;1;_", "158.9625", "158.9625", "158.9625"},
    {"000.0000", "1589625", "158.625_", "158.625 "}, // the point stays where the mask puts it
    {"000.0000", "", "___.____", "   .    "},
    {"0", "2", "2", "2"}, // no blank part: "_" is the blank character
    {"0;1;_", "23", "2", "2"}, // extra characters are dropped
    {">A;1;_", "z", "z", "z"}, // a program's text is not case-converted or checked
};

TEST(MaskedField, PlacesProgramTexts)
{
    for (const auto& c : kPlacement) {
        SCOPED_TRACE(std::string(c.mask) + " <- '" + c.text + "'");
        MaskedField f{QString::fromUtf8(c.mask)};
        f.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.shownText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(f.plainText(), QString::fromUtf8(c.plain));
    }
}

TEST(MaskedField, TypingFollowsThePattern)
{
    MaskedField code{">A;1;_"};
    EXPECT_TRUE(code.type(0, 'b'));
    EXPECT_EQ(code.shownText(), "B");
    EXPECT_FALSE(code.type(0, '*'));

    MaskedField digits{"00;1;_"};
    EXPECT_FALSE(digits.type(0, 'x'));
    EXPECT_TRUE(digits.type(0, '6'));
    EXPECT_EQ(digits.firstEmptyRequired(), 1);
    EXPECT_TRUE(digits.type(1, '4'));
    EXPECT_EQ(digits.firstEmptyRequired(), -1);

    MaskedField group{">L;1; "};
    EXPECT_TRUE(group.type(0, QChar(0x0105))); // ą, a letter: accepted and upper-cased
    EXPECT_EQ(group.shownText(), QString(QChar(0x0104)));

    MaskedField freq{"000.0000;1;_"};
    EXPECT_TRUE(freq.isLiteral(3));
    EXPECT_FALSE(freq.type(3, '1'));
    EXPECT_EQ(freq.nextEditable(3), 4);
    EXPECT_EQ(freq.previousEditable(4), 2);
    EXPECT_EQ(freq.nextEditable(20), 8); // past the end: none
    EXPECT_EQ(freq.previousEditable(-3), -1);
}

TEST(MaskedField, OptionalPositionsAreNeverRequired)
{
    MaskedField f{"999;1;0"};
    f.clearAll();
    EXPECT_EQ(f.firstEmptyRequired(), -1);
    MaskedField pin{"CCCC;1;_"};
    pin.setText("XX");
    EXPECT_EQ(pin.firstEmptyRequired(), 2);
}

TEST(MaskedField, SurvivesOddMasks)
{
    for (const char* mask : {"", ";", ";;", "\\", ">", "<>", "a;b;c;d", "000;1;"}) {
        MaskedField f{QString::fromUtf8(mask)};
        f.setText("12345");
        EXPECT_EQ(f.shownText().size(), f.length());
        f.type(f.length(), '1'); // past the end: refused, no harm
        f.clear(-1);
    }
}

} // namespace
