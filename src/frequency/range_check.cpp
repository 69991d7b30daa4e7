/*
 * Checks typed frequencies and new operator PINs. checkFrequencyRange throws on a malformed MHz
 * part and offers a replacement text when out of range; the two problem functions return a message
 * or nothing.
 */
#include "frequency/range_check.h"

#include "frequency/texts.h"
#include "frequency/tuning.h"
#include "base/codepage.h"
#include "base/errors.h"

namespace nx410::frequency {

std::optional<RangeViolation> checkFrequencyRange(const QString& text)
{
    int mhz = 0;
    for (int i = 0; i < 3; ++i) {
        // A text shorter than three characters yields a null QChar, which sorts below '0' and so
        // throws too.
        const QChar c = i < text.size() ? text[i] : QChar();
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw InvalidNumber(QStringLiteral("'%1' nie jest liczbą całkowitą").arg(text.left(3)));
        mhz = mhz * 10 + (c.unicode() - '0');
    }
    if (mhz < kLowestMhz)
        return RangeViolation{kFrequencyTooLow, kLowestFrequencyText};
    // Whole MHz are compared: 175.9999 gives 175 and stays, 176.0000 is reset to 175.0000.
    if (mhz > kHighestMhz)
        return RangeViolation{kFrequencyTooHigh, kHighestFrequencyText};
    return std::nullopt;
}

std::optional<QString> frequencyTextProblem(const QString& typed)
{
    const QString quoted = QStringLiteral("'%1'").arg(typed);
    try {
        // Run first for the form alone: once it passes, the range check below cannot throw.
        parseFrequency(typed);
    } catch (const InvalidNumber&) {
        return QStringLiteral("%1: %2").arg(quoted, kFrequencyFormProblem);
    }
    if (const auto violation = checkFrequencyRange(typed))
        return QStringLiteral("%1: %2").arg(quoted, violation->message);
    return std::nullopt;
}

std::optional<QString> newPinProblem(const QString& newPin)
{
    bool taken = newPin.size() == 4;
    for (int i = 0; taken && i < newPin.size(); ++i) {
        const QChar c = newPin[i];
        // isLetter also takes letters outside ASCII, hence the code page round trip below.
        taken = c.isLetter() || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); // as the mask's "A"
    }
    // A character the code page lacks would go out as another one.
    if (taken && fromCp1250(toCp1250(newPin)) != newPin)
        taken = false;
    if (!taken)
        return kNewPinFormProblem;
    return std::nullopt;
}

} // namespace nx410::frequency
