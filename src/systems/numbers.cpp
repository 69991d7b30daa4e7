/*
 * Turns field texts into non-negative ints in a strict, a lenient and a single-digit way. The
 * strict reading reports failure by its return value, and readStrict turns that into an exception
 * carrying the field's name, from which readProgramming finds the label to show.
 */
#include "systems/numbers.h"

#include "base/errors.h"

namespace nx410 {

bool tryReadStrict(const QString& text, int& value)
{
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c.unicode() - '0');
        // Tested after each digit, so n cannot overflow however long the text is: 2147483647
        // passes, 2147483648 fails.
        if (n > 0x7FFFFFFF)
            return false;
    }
    value = static_cast<int>(n);
    return true;
}

int readStrict(const QString& text, const QString& field)
{
    int value = 0;
    if (!tryReadStrict(text, value))
        throw FieldNotANumber(QStringLiteral("%1: '%2' nie jest liczbą").arg(field, text), field);
    return value;
}

int readLenient(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    long long n = 0;
    // Stops once n exceeds the int maximum, which the clamp below then returns.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n <= 0x7FFFFFFF; ++i)
        n = n * 10 + (text[i].unicode() - '0');
    return static_cast<int>(std::min<long long>(n, 0x7FFFFFFF));
}

int readFirstDigit(const QString& text, const QString& field)
{
    if (text.isEmpty() || text[0] < '0' || text[0] > '9')
        throw FieldNotANumber(QStringLiteral("%1: '%2' nie jest liczbą").arg(field, text.left(1)), field);
    return text[0].unicode() - '0';
}

} // namespace nx410
