#pragma once
// Centurion MULTI: the Centurion NR4-K3 panel and block under other names, with bit 7 of
// index 2 set (systems/centurion holds what the two share).

#include "systems/centurion/centurion.h"
#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::centurion_multi {

// The panel's fields, in the order of the field table and of a load: centurion::Field's order.
// clang-format off
#define NX410_CENTURION_MULTI_FIELDS(F) \
    F(Nr_sieci_mul) F(Nr_nad_mul) F(Licz_kod_mul) F(Licz_test_mul) F(Licz_alarm_mul) \
    F(Czas_test_mul) F(Czas_alarm_mul) F(Czash_zasil_mul) F(Czas_zasil_mul) F(Alarm_zasil_mul) F(Retr_wlacz) \
    F(Wej1_mul) F(Wej2_mul) F(Wej3_mul) F(Wej4_mul) F(Wej5_mul) F(Wej6_mul) F(Wej7_mul) F(Wej8_mul)
// clang-format on
enum Field : int { NX410_CENTURION_MULTI_FIELDS(NX410_FIELD_ENUMERATOR) };
inline constexpr centurion::Names kFieldNames = {NX410_CENTURION_MULTI_FIELDS(NX410_FIELD_NAME)};
static_assert(int(Nr_sieci_mul) == centurion::SystemNumber && int(Czas_zasil_mul) == centurion::MainsQuarters &&
              int(Retr_wlacz) == centurion::Repeaters && int(Wej8_mul) == centurion::Input8);

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_mul(const Panel& panel);

} // namespace nx410::centurion_multi
