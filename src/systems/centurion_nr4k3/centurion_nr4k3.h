#pragma once
// Centurion NR4-K3: system 0-511 and subscriber 0-255 in one address word, one block.
// Fields, rules, block and record are shared with Centurion MULTI (systems/centurion).

#include "systems/centurion/centurion.h"
#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::centurion_nr4k3 {

// The panel's fields, in the order of the field table and of a load: centurion::Field's order.
// clang-format off
#define NX410_CENTURION_NR4K3_FIELDS(F) \
    F(Nr_sieci_nok) F(Nr_nad_nok) F(Licz_kod_nok) F(Licz_test_nok) F(Licz_alarm_nok) \
    F(Czas_test_nok) F(Czas_alarm_nok) F(Czash_zas_nok) F(Czas_zas_nok) F(Alarm_zasil_akt) F(Wlacz_retr) \
    F(Wej1_nok) F(Wej2_nok) F(Wej3_nok) F(Wej4_nok) F(Wej5_nok) F(Wej6_nok) F(Wej7_nok) F(Wej8_nok)
// clang-format on
enum Field : int { NX410_CENTURION_NR4K3_FIELDS(NX410_FIELD_ENUMERATOR) };
inline constexpr centurion::Names kFieldNames = {NX410_CENTURION_NR4K3_FIELDS(NX410_FIELD_NAME)};
static_assert(int(Nr_sieci_nok) == centurion::SystemNumber && int(Czas_zas_nok) == centurion::MainsQuarters &&
              int(Wlacz_retr) == centurion::Repeaters && int(Wej8_nok) == centurion::Input8);

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_nok(const Panel& panel);

} // namespace nx410::centurion_nr4k3
