#include "systems/address.h"

#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

namespace nx410 {

namespace {

// The number the digits of the shown text spell, a blank position counted as 0; -1 for
// anything else. An octal number is kept by its octal digits (017 as 17): the encoders read
// each digit position, and a loaded file may bring an 8 or a 9 the block still carries.
int digitsValue(const QString& shown)
{
    constexpr int base = 10;
    int value = 0;
    bool any = false;
    for (const QChar c : shown) {
        int digit = 0;
        if (c == QLatin1Char(' ') || c == QLatin1Char('_'))
            digit = 0;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else
            return -1;
        any = true;
        value = value * base + digit;
    }
    return any ? value : -1;
}

} // namespace

std::optional<TransmitterAddress> addressOf(const SystemSpec& system, const Panel& panel)
{
    TransmitterAddress a;
    a.system = QString::fromUtf8(system.id);
    if (const int field = systemNumberField(system); field >= 0) {
        a.systemNumber = digitsValue(panel.shownText(field));
        if (a.systemNumber < 0)
            return std::nullopt;
        a.systemText = panel.shownText(field).trimmed();
    }
    if (const int field = groupField(system); field >= 0) {
        const QString plain = panel.plainText(field);
        a.group = plain.isEmpty() ? 0 : plain[0].toUpper().unicode();
        a.groupText = plain.trimmed();
    }
    const int field = transmitterNumberField(system);
    if (field < 0)
        return std::nullopt;
    const TransmitterNumberSpec& numbering = system.transmitterNumber;
    a.transmitter = digitsValue(panel.shownText(field));
    if (a.transmitter < 0)
        return std::nullopt;
    if (numbering.wraps && numbering.highest > 0)
        a.transmitter %= numbering.highest + 1;
    a.transmitterText = panel.shownText(field).trimmed();
    return a;
}

std::optional<TransmitterAddress> addressOf(const SystemSpec& system, const QByteArray& record)
{
    if (record.size() < system.record.size)
        return std::nullopt;
    Panel panel(system.fields, nullptr);
    applyRecord(system.record, record, panel);
    return addressOf(system, panel);
}

} // namespace nx410
