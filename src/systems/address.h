#pragma once
// The address a transmitter reports under: its system, the system number, the group where the
// system has one, and the transmitter number. Two transmitters with one address would send
// the monitoring station one customer's alarms under another's name, so an address is known
// by the numbers the encoder puts into the block, never by the text a field shows: a
// transmitter number stored as "   1" and one stored as "0001" send the same block and are
// one address.

#include <QByteArray>
#include <QString>
#include <optional>

namespace nx410 {

class Panel;
struct SystemSpec;

struct TransmitterAddress {
    QString system; // the system's id ("okt")
    int systemNumber = -1; // -1: the system has no such part
    int group = -1;
    int transmitter = -1;
    // The parts as the panel shows them (trimmed), for the messages that name the address.
    QString systemText;
    QString groupText;
    QString transmitterText;

    // One address: the same system and the same numbers, whatever the texts.
    bool operator==(const TransmitterAddress& o) const
    {
        return system == o.system && systemNumber == o.systemNumber && group == o.group && transmitter == o.transmitter;
    }
};

// The panel's address as its blocks carry it: the number each number field's digit positions
// spell (a blank counts as 0, as the encoders read it; an octal number by its digits, 017 as
// 17), a transmitter number that the
// address word holds only modulo its range taken modulo it, a group by its letter's code.
// Nullopt when a part holds something that is no number (the encoder would send nothing).
std::optional<TransmitterAddress> addressOf(const SystemSpec& system, const Panel& panel);
// The same from a settings record as the panel would hold it once loaded; nullopt for a
// record shorter than the system's.
std::optional<TransmitterAddress> addressOf(const SystemSpec& system, const QByteArray& record);

} // namespace nx410
