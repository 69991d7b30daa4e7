#pragma once
// Centurion NR4-K3: system 0-511 and subscriber 0-255 in one address word, one block.
// Fields, rules, block and record are shared with Centurion MULTI (centurion_shared.h).

#include "systems/centurion_nr4k3/centurion_shared.h"
#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::centurion_nr4k3 {

// The panel's fields, in the order of the field table.
enum Field : int {
    Nr_sieci_nok = centurion::SystemNumber, Nr_nad_nok, Licz_kod_nok, Licz_test_nok, Licz_alarm_nok,
    Czas_test_nok, Czas_alarm_nok, Czash_zas_nok, Czas_zas_nok,
    Alarm_zasil_akt, Wlacz_retr,
    Wej1_nok, Wej2_nok, Wej3_nok, Wej4_nok, Wej5_nok, Wej6_nok, Wej7_nok, Wej8_nok,
};
static_assert(int(Czas_zas_nok) == centurion::MainsQuarters && int(Wlacz_retr) == centurion::Repeaters &&
              int(Wej8_nok) == centurion::Input8);

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_nok(const Panel& panel);

} // namespace nx410::centurion_nr4k3
