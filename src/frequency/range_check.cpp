#include "frequency/range_check.h"

#include "frequency/texts.h"
#include "base/errors.h"

namespace nx410::frequency {

std::optional<RangeViolation> checkFrequencyRange(const QString& text)
{
    int mhz = 0;
    for (int i = 0; i < 3; ++i) {
        const QChar c = i < text.size() ? text[i] : QChar();
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw InvalidNumber(QStringLiteral("'%1' nie jest liczbą całkowitą").arg(text.left(3)));
        mhz = mhz * 10 + (c.unicode() - '0');
    }
    if (mhz < kLowestMhz)
        return RangeViolation{kFrequencyTooLow, kLowestFrequencyText};
    if (mhz > kHighestMhz)
        return RangeViolation{kFrequencyTooHigh, kHighestFrequencyText};
    return std::nullopt;
}

} // namespace nx410::frequency
