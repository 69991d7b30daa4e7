#pragma once
// LARS octal: address in octal (system 0-3, group A-P, transmitter 000-777), one block.

#include "systems/field_rows.h"
#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::lars_octal {

// The panel's fields, in the order of the field table and of a load.
// clang-format off
#define NX410_LARS_OCTAL_FIELDS(F)                                                                  \
    F(Nr_sys_okt) F(Nr_grup_okt) F(Nr_nad_okt) F(Licz_kod_okt) F(Licz_test_okt) F(Licz_alarm_okt)   \
    F(Czas_testh_okt) F(Czas_test_okt) F(Czas_alarm_okt) F(Czash_zas_okt) F(Czas_zas_okt)           \
    F(Alarm_zas_akt) F(Zerow_czas_test_okt) F(LARSON)                                               \
    F(Wej1_okt) F(Wej2_okt) F(Wej3_okt) F(Wej4_okt) F(Wej5_okt) F(Wej6_okt) F(Wej7_okt) F(Wej8_okt) \
    F(Wej1AB_okt) F(Wej2AB_okt) F(Wej3AB_okt) F(Wej4AB_okt) F(Wej5AB_okt) F(Wej6AB_okt) F(Wej7AB_okt) F(Wej8AB_okt)
// clang-format on
enum Field : int { NX410_LARS_OCTAL_FIELDS(NX410_FIELD_ENUMERATOR) };
inline constexpr std::array kFieldNames = {NX410_LARS_OCTAL_FIELDS(NX410_FIELD_NAME)};

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_okt(const Panel& panel);

} // namespace nx410::lars_octal
