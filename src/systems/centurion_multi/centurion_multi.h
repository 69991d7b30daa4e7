#pragma once
// Centurion MULTI: the Centurion NR4-K3 panel and block under other names, with bit 7 of
// index 2 set (centurion_shared.h holds what the two share).

#include "systems/centurion_nr4k3/centurion_shared.h"
#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::centurion_multi {

// The panel's fields, in the order of the field table.
enum Field : int {
    Nr_sieci_mul = centurion::SystemNumber, Nr_nad_mul, Licz_kod_mul, Licz_test_mul, Licz_alarm_mul,
    Czas_test_mul, Czas_alarm_mul, Czash_zasil_mul, Czas_zasil_mul,
    Alarm_zasil_mul, Retr_wlacz,
    Wej1_mul, Wej2_mul, Wej3_mul, Wej4_mul, Wej5_mul, Wej6_mul, Wej7_mul, Wej8_mul,
};
static_assert(int(Czas_zasil_mul) == centurion::MainsQuarters && int(Retr_wlacz) == centurion::Repeaters &&
              int(Wej8_mul) == centurion::Input8);

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_mul(const Panel& panel);

} // namespace nx410::centurion_multi
