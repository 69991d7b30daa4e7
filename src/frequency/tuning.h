#pragma once
// From a frequency text ("158.9625", MHz with four decimals) to the two numbers a frequency
// block carries: the tuning word, which counts 12.5 kHz channels as a coarse count of
// 64-channel groups and a fine count of single channels, and the pot value, looked up by
// 1 MHz band in the column of the transmitter's version group. Integer arithmetic only: a
// rounding step must never carry a frequency across a channel or band boundary.

#include <QString>
#include <array>
#include <cstdint>

namespace nx410::frequency {

// The frequency text as the fields hold it: three digits, a point, four digits.
// Raises InvalidNumber for anything else.
struct FrequencyDigits {
    int value = 0; // the seven digits as one integer: the frequency in units of 100 Hz
};
FrequencyDigits parseFrequency(const QString& text);

// The 24-bit tuning word: coarse count in bits 13-23, fine count in bits 6-12.
uint32_t tuningWord(const QString& text);

// The tuning word's three bytes, logical values, high byte first.
using TuningBytes = std::array<uint8_t, 3>;
TuningBytes ObliczF(const QString& text);

// The frequency a tuning word tunes to, as a frequency text ("158.9625"): the channel it counts
// (a fine count of 64 is the next group's first channel). A text off the 12.5 kHz raster comes
// back as its nearest channel. Used to tell what a sent block programmed (the sheet).
QString frequencyOfTuningWord(uint32_t word);

// The pot-value table: one row per band of band keys (the frequency in 10 kHz units, cut),
// closed at both ends; the first row takes every key up to its upper end.
enum class PotColumn { Standard, G1, G2 };

struct PotBand {
    int lastKey; // the band's highest key; the band starts one above the previous row's
    uint8_t standard;
    uint8_t g1;
    uint8_t g2;

    constexpr uint8_t value(PotColumn column) const
    {
        return column == PotColumn::G1 ? g1 : column == PotColumn::G2 ? g2 : standard;
    }
};

inline constexpr std::array<PotBand, 28> kPotBands{{
    {14800, 27, 40, 61}, // up to 148.0099 MHz
    {14900, 29, 40, 61}, // 148.0100-149.0099
    {15000, 29, 38, 53}, {15100, 29, 38, 47}, {15200, 31, 38, 45}, {15300, 35, 36, 51}, {15400, 39, 32, 59},
    {15500, 40, 28, 53}, {15600, 36, 28, 58}, {15700, 40, 32, 67}, {15800, 42, 36, 67}, {15900, 46, 40, 51},
    {16000, 48, 42, 49}, {16100, 48, 42, 49}, {16200, 50, 32, 50}, {16300, 52, 32, 51}, {16400, 60, 38, 57},
    {16500, 70, 42, 65}, {16600, 76, 42, 67}, {16700, 82, 40, 69}, {16800, 84, 38, 69}, {16900, 84, 40, 54},
    {17000, 78, 40, 39}, {17100, 72, 38, 33}, {17200, 72, 30, 27}, {17300, 78, 26, 21}, {17400, 86, 19, 17},
    {31999, 90, 15, 14}, // 174.0100 MHz and above
}};

// The column for a version text: "G1" and "G2" on exact equality only, every other text
// (D2, D3, D4, G3, "**", ...) the standard column.
PotColumn potColumnFor(const QString& versionText);

// The band key: the frequency in 10 kHz units, the further digits cut off ("158.9625" -> 15896).
int bandKey(const QString& text);

// The pot value of the frequency for the transmitter that gave `versionText`. Raises
// InvalidNumber for a malformed text and for a band key of 32000 or more, which no row covers.
uint8_t SetPotVal(const QString& text, const QString& versionText);

} // namespace nx410::frequency
