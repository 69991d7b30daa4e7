#include "systems/centurion/centurion.h"

#include "link/wire.h"
#include "systems/numbers.h"
#include "systems/encoding.h"
#include "systems/panel.h"

namespace nx410::centurion {

namespace {

int number(const Panel& p, int field) { return readStrict(p.plainText(field), p.name(field)); }

} // namespace

Block encode(const Panel& p, bool multiFlag)
{
    // The transmitter number is split between the address word and index 4: its high four
    // bits end the word below the system number, its low four bits lead index 4. Values
    // beyond the fields' ranges (only a loaded file brings them) are packed by the same
    // formulas, each byte keeping the low 8 bits of its value.
    const int s = number(p, SystemNumber);
    const int n = number(p, TransmitterNumber);
    const int word = s * 16 + ((n / 16) & 0xFF);

    std::array<int, 10> logical{};
    logical[0] = inputBits(p, Input1);
    logical[1] = 255;
    logical[2] = (number(p, Codes) / 2) | 16 | (p.checked(Repeaters) ? 64 : 0) | (p.checked(MainsAlarm) ? 32 : 0) |
        (multiFlag ? 128 : 0);
    logical[3] = (number(p, TestRepeats) + 1) | 16;
    logical[4] = (n % 16) * 16 + number(p, AlarmRepeats);
    logical[5] = number(p, TestPeriod);
    logical[6] = number(p, AlarmTime) | 128;
    logical[7] = number(p, MainsHours) * 4 + number(p, MainsQuarters);
    logical[8] = word >> 8;
    logical[9] = word;

    return toWire(logical);
}

} // namespace nx410::centurion
