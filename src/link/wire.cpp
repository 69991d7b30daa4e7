/*
 * Converts digit texts between number bases, and reverses a byte's bits by the same route. Decimal
 * text is the meeting point: XXX_na_YYY reads the source base into it and then writes the target
 * base from it, so both halves work within unsigned long long. Empty text stays empty instead of
 * raising.
 */
#include "link/wire.h"

#include "base/errors.h"

#include <cmath>
#include <limits>

namespace nx410 {

QString DigitToStr(int digit)
{
    if (digit >= 10 && digit <= 15)
        return {QChar('A' + (digit - 10))};
    return QString::number(digit);
}

int StrToDigit(QChar c)
{
    if (c >= 'A' && c <= 'F')
        return 10 + (c.unicode() - 'A');
    if (c >= 'a' && c <= 'f')
        return 10 + (c.unicode() - 'a');
    if (c >= '0' && c <= '9')
        return c.unicode() - '0';
    throw InvalidNumber(QStringLiteral("'%1' nie jest liczbą całkowitą").arg(c));
}

namespace {

// A decimal text of digits only, read without overflow.
unsigned long long readDecimal(const QString& text)
{
    unsigned long long n = 0;
    for (QChar c : text) {
        if (c < '0' || c > '9')
            throw InvalidNumber(QStringLiteral("'%1' nie jest liczbą całkowitą").arg(text));
        const unsigned d = c.unicode() - '0';
        // Tested before the multiplication, because unsigned arithmetic wraps silently: n * 10 + d
        // fits exactly when n is at most (max - d) / 10.
        if (n > (std::numeric_limits<unsigned long long>::max() - d) / 10)
            throw InvalidNumber(QStringLiteral("'%1' nie jest liczbą całkowitą").arg(text));
        n = n * 10 + d;
    }
    return n;
}

} // namespace

QString DEC_na_XXX(const QString& decimal, int base)
{
    if (decimal.isEmpty())
        return {};
    unsigned long long n = readDecimal(decimal);
    QString result;
    // The body runs once even for zero, so "0" gives "0" and not an empty text.
    do {
        // Remainders come out lowest digit first, hence prepend: 10 in base 2 yields 0, 1, 0, 1
        // and reads "1010".
        result.prepend(DigitToStr(static_cast<int>(n % base)));
        n /= base;
    } while (n != 0);
    return result;
}

QString XXX_na_DEC(const QString& text, int base)
{
    if (text.isEmpty())
        return {};
    // A digit is not compared with the base: "12" in base 2 is 1*2 + 2*1 = 4.
    const int length = static_cast<int>(text.size());
    unsigned long long sum = 0;
    for (int position = 1; position <= length; ++position) {
        const auto power = static_cast<unsigned long long>(std::llround(std::pow(double(base), length - position)));
        const unsigned long long term = static_cast<unsigned long long>(StrToDigit(text[position - 1])) * power;
        if (sum > std::numeric_limits<unsigned long long>::max() - term)
            throw InvalidNumber(QStringLiteral("'%1' to za duża liczba").arg(text));
        sum += term;
    }
    return QString::number(sum);
}

QString XXX_na_YYY(const QString& text, int fromBase, int toBase)
{
    return DEC_na_XXX(XXX_na_DEC(text, fromBase), toBase);
}

// Example: 6 is "110"; its digits, taken from the right, build "01100000", which is 96.
uint8_t InvertByteByText(uint8_t b)
{
    const QString binary = XXX_na_YYY(QString::number(b), 10, 2);
    QString bits = QStringLiteral("00000000");
    for (int i = 1; i <= binary.size(); ++i) {
        // Insert the bit of weight 2^(i-1) at position i; the text keeps its first eight characters.
        bits.insert(i - 1, binary[binary.size() - i]);
        // Drops the padding zero that the insertion pushed to ninth place.
        bits.truncate(8);
    }
    return static_cast<uint8_t>(XXX_na_YYY(bits, 2, 10).toInt());
}

} // namespace nx410
