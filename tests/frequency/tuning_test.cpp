// Tuning word and pot value of a frequency text.

#include "frequency/tuning.h"
#include "base/errors.h"
#include "link/wire.h"

#include <gtest/gtest.h>

namespace nx410::frequency {
namespace {

// Checks what a frequency text of the form 158.9625 (MHz) yields: a tuning word and a pot value.
// tuningWord packs a coarse and a fine channel count, ObliczF gives the same word as three bytes,
// InvertByte turns each into its wire form, and frequencyOfTuningWord leads back to a text. On the
// other side bandKey cuts the text to hundredths of a MHz, and SetPotVal gives the value of that
// band in the column the version text selects. The tests share only constant tables, so they can
// run in any order.
struct WorkedExample {
    const char* text;
    int coarse;
    int fine;
    TuningBytes word;
    TuningBytes wire;
    int key;
    uint8_t standard, g1, g2;
};

// The first row traced: 158.9625 MHz is 1589625 steps of 100 Hz; a group is 8000 steps, so coarse
// is 198, and the remaining 5625 steps at 125 to a channel make fine 45.
const WorkedExample kWorkedExamples[] = {
    {"158.9625", 198, 45, {0x18, 0xCB, 0x40}, {0x18, 0xD3, 0x02}, 15896, 46, 40, 51},
    {"158.9600", 198, 45, {0x18, 0xCB, 0x40}, {0x18, 0xD3, 0x02}, 15896, 46, 40, 51}, // off raster: nearest channel
    {"148.0000", 185, 0, {0x17, 0x20, 0x00}, {0xE8, 0x04, 0x00}, 14800, 27, 40, 61},
    {"175.0000", 218, 48, {0x1B, 0x4C, 0x00}, {0xD8, 0x32, 0x00}, 17500, 90, 15, 14},
    {"175.9999", 219, 64, {0x1B, 0x70, 0x00}, {0xD8, 0x0E, 0x00}, 17599, 90, 15, 14},
    {"159.2000", 199, 0, {0x18, 0xE0, 0x00}, {0x18, 0x07, 0x00}, 15920, 48, 42, 49},
    {"159.1999", 198, 64, {0x18, 0xD0, 0x00}, {0x18, 0x0B, 0x00}, 15919, 48, 42, 49}, // fine count 64
    {"160.0125", 200, 1, {0x19, 0x00, 0x40}, {0x98, 0x00, 0x02}, 16001, 48, 42, 49},
};

class WorkedExampleTest : public ::testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedExampleTest, GivesTuningWordBandKeyAndPotValues)
{
    const WorkedExample& e = GetParam();
    const QString text = QString::fromLatin1(e.text);

    // Coarse starts at bit 13 and fine at bit 6. A fine count of 64 therefore sets bit 12 and does
    // not carry into coarse: 219 and 64 give 0x1B7000.
    EXPECT_EQ(tuningWord(text), static_cast<uint32_t>(e.coarse * 8192 + e.fine * 64));
    const TuningBytes word = ObliczF(text);
    EXPECT_EQ(word, e.word);
    // The wire form has the bits of each byte in reverse order, not complemented: 0xCB is 11001011
    // and becomes 11010011, 0xD3. The order of the bytes stays.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(InvertByte(word[i]), e.wire[i]) << "byte " << i;

    EXPECT_EQ(bandKey(text), e.key);
    EXPECT_EQ(SetPotVal(text, "D4"), e.standard);
    EXPECT_EQ(SetPotVal(text, "G1"), e.g1);
    EXPECT_EQ(SetPotVal(text, "G2"), e.g2);
}

INSTANTIATE_TEST_SUITE_P(Frequency, WorkedExampleTest, ::testing::ValuesIn(kWorkedExamples));

// Every text of the accepted range against the definition: the nearest 12.5 kHz channel,
// split into 64-channel groups, the fine count 64 only within half a channel below a group
// boundary, and the low six bits always clear.
TEST(TuningWord, MatchesNearestChannelOverWholeRange)
{
    int sixtyFours = 0;
    // d counts steps of 100 Hz, the last digit of the text, so the loop covers 35 whole groups of
    // 8000 texts.
    for (int d = 1480000; d <= 1759999; ++d) {
        const QString digits = QString::number(d);
        const QString text = digits.left(3) + QLatin1Char('.') + digits.mid(3);
        const uint32_t w = tuningWord(text);
        const uint32_t coarse = w >> 13;
        // Seven bits, not six: with a mask of 0x3F a fine count of 64 would read as 0 and the
        // channel would come out 64 too low.
        const uint32_t fine = (w >> 6) & 0x7F;
        ASSERT_EQ(w & 0x3F, 0u) << text.toStdString();
        ASSERT_LE(fine, 64u) << text.toStdString();
        // Rounds d / 125 to the nearest whole number in integers. A tie cannot occur, as 125 is
        // odd: 62 steps above a channel go down, 63 go up.
        const int nearestChannel = (2 * d + 125) / 250;
        ASSERT_EQ(static_cast<int>(coarse * 64 + fine), nearestChannel) << text.toStdString();
        // Coarse is cut, never rounded up. Just below a boundary the rounding shows in fine alone,
        // which is how it reaches 64.
        ASSERT_EQ(coarse, static_cast<uint32_t>(d / 8000)) << text.toStdString();
        if (fine == 64) {
            ++sixtyFours;
            // From remainder 7938 on, the nearest channel is the next group's first: (2 * 7938 +
            // 125) / 250 is 64, while 7937 still gives 63.
            ASSERT_GE(d % 8000, 8000 - 62) << text.toStdString();
        }
    }
    // 62 texts below each of the 35 group boundaries from 148.8 to 176.0 MHz.
    EXPECT_EQ(sixtyFours, 35 * 62);
}

// The pot-value bands as frequencies: each band's first and last text, in all three columns.
struct Band {
    // Both ends are inclusive. A band ends in 99 because the key drops the last two decimals:
    // 148.0099 has key 14800, 148.0100 has 14801.
    const char* first;
    const char* last;
    uint8_t standard, g1, g2;
};

// The bands must follow each other without a gap. Neighbours may hold equal values, as those from
// 159.0100 and 160.0100 do, so a shift of that boundary would not show here.
const Band kBands[] = {
    {"000.0000", "148.0099", 27, 40, 61}, {"148.0100", "149.0099", 29, 40, 61}, {"149.0100", "150.0099", 29, 38, 53},
    {"150.0100", "151.0099", 29, 38, 47}, {"151.0100", "152.0099", 31, 38, 45}, {"152.0100", "153.0099", 35, 36, 51},
    {"153.0100", "154.0099", 39, 32, 59}, {"154.0100", "155.0099", 40, 28, 53}, {"155.0100", "156.0099", 36, 28, 58},
    {"156.0100", "157.0099", 40, 32, 67}, {"157.0100", "158.0099", 42, 36, 67}, {"158.0100", "159.0099", 46, 40, 51},
    {"159.0100", "160.0099", 48, 42, 49}, {"160.0100", "161.0099", 48, 42, 49}, {"161.0100", "162.0099", 50, 32, 50},
    {"162.0100", "163.0099", 52, 32, 51}, {"163.0100", "164.0099", 60, 38, 57}, {"164.0100", "165.0099", 70, 42, 65},
    {"165.0100", "166.0099", 76, 42, 67}, {"166.0100", "167.0099", 82, 40, 69}, {"167.0100", "168.0099", 84, 38, 69},
    {"168.0100", "169.0099", 84, 40, 54}, {"169.0100", "170.0099", 78, 40, 39}, {"170.0100", "171.0099", 72, 38, 33},
    {"171.0100", "172.0099", 72, 30, 27}, {"172.0100", "173.0099", 78, 26, 21}, {"173.0100", "174.0099", 86, 19, 17},
    {"174.0100", "319.9999", 90, 15, 14},
};

TEST(PotValue, EveryBandFromFirstToLastText)
{
    for (const Band& b : kBands) {
        for (const char* t : {b.first, b.last}) {
            const QString text = QString::fromLatin1(t);
            SCOPED_TRACE(t);
            // D2 stands for any version text other than G1 and G2; these select the standard
            // column.
            EXPECT_EQ(SetPotVal(text, "D2"), b.standard);
            EXPECT_EQ(SetPotVal(text, "G1"), b.g1);
            EXPECT_EQ(SetPotVal(text, "G2"), b.g2);
        }
    }
}

TEST(PotValue, BandKeyCutsRatherThanRounds)
{
    struct Case {
        const char* text;
        int key;
        uint8_t standard;
    };
    // 158.0099 tells cutting from rounding: cut, its key is 15800 and the value 42; rounded, it
    // would be 15801 and 46. For 149.0050 only the key could show it, as both neighbouring bands
    // hold 29.
    const Case cases[] = {
        {"149.0050", 14900, 29}, // still 148.0100-149.0099
        {"149.0100", 14901, 29}, {"158.0099", 15800, 42}, // 157.0100-158.0099
        {"158.0100", 15801, 46}, {"148.0099", 14800, 27}, {"148.0100", 14801, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bandKey(c.text), c.key);
        EXPECT_EQ(SetPotVal(c.text, "D3"), c.standard);
    }
    // The G1 column changes between 149.0099 and 149.0100 too.
    EXPECT_EQ(SetPotVal("149.0099", "G1"), 40);
    EXPECT_EQ(SetPotVal("149.0100", "G1"), 38);
}

TEST(PotValue, ColumnOnlyOnExactVersionText)
{
    // The near misses pin an exact, case-sensitive comparison: a trailing space, a longer text or
    // a small letter falls back to Standard and raises no error.
    const struct {
        const char* version;
        PotColumn column;
    } cases[] = {
        {"G1", PotColumn::G1},       {"G2", PotColumn::G2},        {"G3", PotColumn::Standard},
        {"D2", PotColumn::Standard}, {"D3", PotColumn::Standard},  {"D4", PotColumn::Standard},
        {"g1", PotColumn::Standard}, {"G1 ", PotColumn::Standard}, {"G12", PotColumn::Standard},
        {"G", PotColumn::Standard},  {"", PotColumn::Standard},    {"**", PotColumn::Standard},
    };
    const QString text = QStringLiteral("163.5000"); // a band where all three columns differ: 60, 38, 57
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(potColumnFor(c.version), c.column);
        const uint8_t expected = c.column == PotColumn::G1 ? 38 : c.column == PotColumn::G2 ? 57 : 60;
        EXPECT_EQ(SetPotVal(text, c.version), expected);
    }
}

TEST(PotValue, BandKeyBeyondTableThrows)
{
    // Key 31999 is the last one the table covers; 320.0000 gives 32000 and must throw instead of
    // reusing the last band.
    EXPECT_EQ(SetPotVal("319.9999", "D4"), 90);
    EXPECT_THROW(SetPotVal("320.0000", "D4"), InvalidNumber);
    EXPECT_THROW(SetPotVal("999.9999", "G1"), InvalidNumber);
    // The tuning word has no such limit: 400 groups of 64 channels.
    EXPECT_EQ(ObliczF("320.0000"), (TuningBytes{0x32, 0x00, 0x00}));
}

TEST(FrequencyText, MalformedTextsThrow)
{
    // Length alone is not enough: "1589625." and "15.89625" have eight characters and the right
    // digits, but the dot is misplaced. "+58.9625" would pass an ordinary number conversion. Both
    // functions must refuse the same texts.
    const QString malformed[] = {
        "",
        "158.962",
        "158.96250",
        "158,9625",
        "1589625.",
        "15.89625",
        " 58.9625",
        "158.962 ",
        "158.96_5",
        "15a.9625",
        "-58.9625",
        "+58.9625",
        "158 .9625",
        QString::fromUtf8("١٥٨.٩٦٢٥"), // Arabic-Indic digits are digits, but not ours
        QString::fromUtf8("１５８.９６２５"),
    };
    for (const QString& text : malformed) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(ObliczF(text), InvalidNumber);
        EXPECT_THROW(SetPotVal(text, "D4"), InvalidNumber);
    }
}

// Back from a tuning word to the frequency it tunes to: every channel of the range comes back
// as itself, an off-raster text as its nearest channel, and a fine count of 64 as the next
// group's first channel.
TEST(TuningWord, GivesBackTheChannelItTunesTo)
{
    // Channels count 12.5 kHz steps from zero: 11840 is 148.0000 MHz and 14079 is 175.9875 MHz.
    for (int channel = 11840; channel <= 14079; ++channel) {
        const int d = channel * 125;
        // The zero padding matters: channel 11841 leaves a remainder of 125, which must be written
        // 0125 to give 148.0125.
        const QString text =
            QStringLiteral("%1.%2").arg(d / 10000, 3, 10, QLatin1Char('0')).arg(d % 10000, 4, 10, QLatin1Char('0'));
        ASSERT_EQ(frequencyOfTuningWord(tuningWord(text)), text);
    }
    // 175.9999 comes back as 176.0000, a channel beyond those the loop visits, because its word
    // holds coarse 219 and fine 64, together channel 14080.
    const struct {
        const char* text;
        const char* tunedTo;
    } cases[] = {
        {"158.9600", "158.9625"}, {"159.1999", "159.2000"}, {"175.9999", "176.0000"}, {"148.0000", "148.0000"}};
    for (const auto& c : cases)
        EXPECT_EQ(frequencyOfTuningWord(tuningWord(QString::fromLatin1(c.text))), QString::fromLatin1(c.tunedTo))
            << c.text;
}

TEST(FrequencyText, ErrorNamesTheText)
{
    // Caught by hand because the message is examined too; EXPECT_THROW would check only the type.
    try {
        ObliczF("15x.0000");
        FAIL() << "no exception";
    } catch (const InvalidNumber& e) {
        EXPECT_TRUE(e.text().contains("15x.0000")) << e.text().toStdString();
    }
}

} // namespace
} // namespace nx410::frequency
