#include "systems/series.h"

#include "systems/panel.h"
#include "systems/system.h"

namespace nx410 {

NextNumber nextNumber(const QString& shown, const TransmitterNumberSpec& notation, int width)
{
    if (shown.isEmpty())
        return {NextNumber::Outcome::NotANumber, {}};
    long long value = 0;
    for (const QChar c : shown) {
        // Fields whose blank character is 0 show an empty position as 0; anything else that
        // is no digit of the base (a "_" of an empty required position) is no number.
        const int digit = c == QLatin1Char(' ') ? 0 : c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1;
        if (digit < 0 || digit >= notation.base)
            return {NextNumber::Outcome::NotANumber, {}};
        value = value * notation.base + digit;
    }
    if (value >= notation.highest)
        return {NextNumber::Outcome::AtTop, {}};
    return {NextNumber::Outcome::Advanced,
            QStringLiteral("%1").arg(value + 1, width, notation.base, QLatin1Char('0'))};
}

NextNumber advanceTransmitterNumber(const SystemSpec& system, Panel& panel)
{
    const int field = transmitterNumberField(system);
    const NextNumber next =
        nextNumber(panel.shownText(field), system.transmitterNumber, panel.masked(field).length());
    if (next.outcome == NextNumber::Outcome::Advanced)
        panel.setText(field, next.text);
    return next;
}

} // namespace nx410
