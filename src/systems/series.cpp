/*
 * Counts a transmitter number up by one in the field's own notation, first on the panel and then
 * in the settings file. nextNumber does the arithmetic on the shown text, advanceTransmitterNumber
 * puts the result on the panel, and saveAdvanced copies the number's slot from a freshly encoded
 * record into the file. The panel must therefore be advanced before the file is saved.
 */
#include "systems/series.h"
#include "base/printable.h"

#include "systems/panel.h"
#include "systems/settings_record.h"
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
        const int digit = c == QLatin1Char(' ')              ? 0
            : c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0'
                                                             : -1;
        if (digit < 0 || digit >= notation.base)
            return {NextNumber::Outcome::NotANumber, {}};
        // In base 8, "017" builds up as 0, 1, 15; the next number 16 is written with width 3 as
        // "020".
        value = value * notation.base + digit;
    }
    // A number above the range also ends here, so the value written is at most the highest.
    if (value >= notation.highest)
        return {NextNumber::Outcome::AtTop, {}};
    return {NextNumber::Outcome::Advanced, QStringLiteral("%1").arg(value + 1, width, notation.base, QLatin1Char('0'))};
}

NextNumber advanceTransmitterNumber(const SystemSpec& system, Panel& panel)
{
    const int field = transmitterNumberField(system);
    NextNumber next = nextNumber(panel.shownText(field), system.transmitterNumber, panel.masked(field).length());
    if (next.outcome == NextNumber::Outcome::Advanced)
        panel.setText(field, next.text);
    return next;
}

SeriesFile::Advance saveAdvanced(SeriesFile& file, const SystemSpec& system, const Panel& panel, const QString& shown,
                                 const NextNumber& next)
{
    using Advance = SeriesFile::Advance;
    const int field = transmitterNumberField(system);
    if (next.outcome == NextNumber::Outcome::AtTop)
        return {Advance::Outcome::AtTop, shown,
                QStringLiteral("%1: numer nadajnika %2 jest najwyższy; plik pozostał bez zmian")
                    .arg(forMessage(file.path()), forMessage(shown))};
    if (next.outcome == NextNumber::Outcome::NotANumber)
        return {Advance::Outcome::NotANumber, shown,
                QStringLiteral("%1: numer nadajnika „%2” nie jest liczbą; plik pozostał bez zmian")
                    .arg(forMessage(file.path()), forMessage(shown))};

    // Encoded from the panel, which already holds next.text; with the old number still there, the
    // slot would be rewritten unchanged.
    const QByteArray record = encodeRecord(system.record, panel);
    // The callback edits the bytes handed to it and touches only slots of the number field, so
    // other settings changed on the panel do not reach the file.
    return file.saveNext(system.record.size, shown, next.text, [&](QByteArray& now) {
        for (const RecordSlot& slot : system.record.entries) {
            if (slot.field != field)
                continue;
            // A text slot takes one byte more than its capacity, so capacity 3 means 4 bytes. The
            // same offset and length serve both records, which keeps the later slots in place.
            const int length = slot.kind == RecordSlot::Kind::Text ? 1 + slot.capacity
                : slot.kind == RecordSlot::Kind::Check             ? 1
                                                                   : 4;
            now.replace(slot.offset, length, record.mid(slot.offset, length));
        }
    });
}

SeriesFile::Advance advanceSeries(SeriesFile& file, const SystemSpec& system, Panel& panel)
{
    // Read before advancing, because afterwards the panel shows the new number, while the save and
    // its messages need the old one.
    const QString shown = panel.shownText(transmitterNumberField(system));
    const NextNumber next = advanceTransmitterNumber(system, panel);
    return saveAdvanced(file, system, panel, shown, next);
}

} // namespace nx410
