#include "frequency/tuning.h"

#include "base/errors.h"

#include <algorithm>

namespace nx410::frequency {

namespace {

constexpr int kDigitsPerGroup = 8000; // 64 channels of 12.5 kHz, in 100 Hz units
constexpr int kDigitsPerChannel = 125;

constexpr bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Each band's keys run from one above the previous row's last key; keep the rows ascending.
constexpr bool bandsAscend()
{
    for (std::size_t i = 1; i < kPotBands.size(); ++i)
        if (kPotBands[i].lastKey <= kPotBands[i - 1].lastKey)
            return false;
    return true;
}
static_assert(bandsAscend());

} // namespace

FrequencyDigits parseFrequency(const QString& text)
{
    bool wellFormed = text.size() == 8 && text[3] == QLatin1Char('.');
    int value = 0;
    for (int i = 0; wellFormed && i < 8; ++i) {
        if (i == 3)
            continue;
        if (!isAsciiDigit(text[i]))
            wellFormed = false;
        else
            value = value * 10 + (text[i].unicode() - '0');
    }
    if (!wellFormed)
        throw InvalidNumber(QStringLiteral("'%1' nie jest częstotliwością w postaci 000.0000").arg(text));
    return {value};
}

uint32_t tuningWord(const QString& text)
{
    const int d = parseFrequency(text).value;
    const int coarse = d / kDigitsPerGroup;
    const int remainder = d - kDigitsPerGroup * coarse;
    // Nearest channel; remainder / 125 never ends in exactly one half, so +62 decides every case.
    // Just below a group boundary this gives 64, which is sent as it is.
    const int fine = (remainder + kDigitsPerChannel / 2) / kDigitsPerChannel;
    return static_cast<uint32_t>(coarse) * 8192u + static_cast<uint32_t>(fine) * 64u;
}

QString frequencyOfTuningWord(uint32_t word)
{
    const uint32_t coarse = word / 8192u;
    const uint32_t fine = (word / 64u) % 128u;
    const uint32_t digits = (coarse * 64u + fine) * static_cast<uint32_t>(kDigitsPerChannel);
    return QStringLiteral("%1.%2")
        .arg(digits / 10000u, 3, 10, QLatin1Char('0'))
        .arg(digits % 10000u, 4, 10, QLatin1Char('0'));
}

TuningBytes ObliczF(const QString& text)
{
    const uint32_t w = tuningWord(text);
    return {static_cast<uint8_t>(w / 65536), static_cast<uint8_t>((w / 256) % 256), static_cast<uint8_t>(w % 256)};
}

PotColumn potColumnFor(const QString& versionText)
{
    if (versionText == QLatin1String("G1"))
        return PotColumn::G1;
    if (versionText == QLatin1String("G2"))
        return PotColumn::G2;
    return PotColumn::Standard;
}

int bandKey(const QString& text)
{
    // The first five of the seven digits: the last two are cut, not rounded.
    return parseFrequency(text).value / 100;
}

uint8_t SetPotVal(const QString& text, const QString& versionText)
{
    const int key = bandKey(text);
    const auto* const band =
        std::find_if(kPotBands.begin(), kPotBands.end(), [key](const PotBand& b) { return key <= b.lastKey; });
    if (band == kPotBands.end())
        throw InvalidNumber(
            QStringLiteral("'%1' leży powyżej tabeli nastaw potencjometrów (klucz pasma %2)").arg(text).arg(key));
    return band->value(potColumnFor(versionText));
}

} // namespace nx410::frequency
