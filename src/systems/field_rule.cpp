/*
 * Judges a field's text by its rule and returns a message with a replacement text, or nullopt when
 * the text passes; putting the replacement into the field is left to the caller.
 */
#include "systems/field_table.h"

#include "base/codepage.h"
#include "systems/numbers.h"

namespace nx410 {

namespace {

// Rules compare characters by their Windows-1250 code, as the transmitter's tools always have.
int codeOf(QChar c)
{
    const QByteArray b = toCp1250(QString(c));
    // Plain char may be signed: without the cast, code 185 would compare as -71 and pass an upper
    // limit.
    return b.isEmpty() ? 0 : static_cast<uint8_t>(b[0]);
}

} // namespace

std::optional<Correction> FieldRule::check(const QString& plainText) const
{
    const QString text = message ? QString::fromUtf8(message) : QString();
    switch (test) {
    case Test::FirstCharRange: {
        // An empty field counts as a blank, code 32: below a low of '1' (49) it gets resetLow, but
        // without a resetLow that test is skipped.
        const int c = plainText.isEmpty() ? ' ' : codeOf(plainText[0]);
        if (resetLow && c < low)
            return Correction{text, QString::fromUtf8(resetLow)};
        if (c > high)
            return Correction{text, QString::fromUtf8(resetHigh)};
        return std::nullopt;
    }
    case Test::AnyCharAbove:
        for (QChar ch : plainText)
            if (codeOf(ch) > high)
                return Correction{text, QString::fromUtf8(resetHigh)};
        return std::nullopt;
    case Test::NumberAbove: {
        int value = 0;
        // With high 63, "64" is replaced and "63" passes.
        if (tryReadStrict(plainText, value) && value > high)
            return Correction{text, QString::fromUtf8(resetHigh)};
        return std::nullopt;
    }
    case Test::Custom:
        return custom ? custom(plainText) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace nx410
