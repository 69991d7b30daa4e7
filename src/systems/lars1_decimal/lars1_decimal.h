#pragma once
// LARS1 decimal: system 0-7 and transmitter 0000-8191 in one address word (the system's
// bit 2 travels in index 2), one block.

#include "systems/field_rows.h"
#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::lars1_decimal {

// The panel's fields, in the order of the field table and of a load.
// clang-format off
#define NX410_LARS1_DECIMAL_FIELDS(F)                                                                 \
    F(MaskEdit1) F(Nr_nad_dec) F(Licz_kod_dec) F(Licz_test_dec) F(Licz_alarm_dec)                     \
    F(Czash_test_dec) F(Czas_test_dec) F(Czas_alarm_dec) F(Czash_zas_dec) F(Czas_zas_dec)             \
    F(Alarm_zas_akt_dec) F(Zerow_czas_test_dec) F(LARSN)                                              \
    F(Wej1_dec) F(Wej2_dec) F(Wej3_dec) F(Wej4_dec) F(Wej5_dec) F(Wej6_dec) F(Wej7_dec) F(Wej8_dec)   \
    F(Wej1AB_dec) F(Wej2AB_dec) F(Wej3AB_dec) F(Wej4AB_dec) F(Wej5AB_dec) F(Wej6AB_dec) F(Wej7AB_dec) F(Wej8AB_dec)
// clang-format on
enum Field : int { NX410_LARS1_DECIMAL_FIELDS(NX410_FIELD_ENUMERATOR) };
inline constexpr std::array kFieldNames = {NX410_LARS1_DECIMAL_FIELDS(NX410_FIELD_NAME)};

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_dec(const Panel& panel);

} // namespace nx410::lars1_decimal
