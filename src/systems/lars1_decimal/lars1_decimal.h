#pragma once
// LARS1 decimal: system 0-7 and transmitter 0000-8191 in one address word (the system's
// bit 2 travels in index 2), one block.

#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::lars1_decimal {

// The panel's fields, in the order of the field table.
enum Field : int {
    MaskEdit1, Nr_nad_dec, Licz_kod_dec, Licz_test_dec, Licz_alarm_dec,
    Czash_test_dec, Czas_test_dec, Czas_alarm_dec, Czash_zas_dec, Czas_zas_dec,
    Alarm_zas_akt_dec, Zerow_czas_test_dec, LARSN,
    Wej1_dec, Wej2_dec, Wej3_dec, Wej4_dec, Wej5_dec, Wej6_dec, Wej7_dec, Wej8_dec,
    Wej1AB_dec, Wej2AB_dec, Wej3AB_dec, Wej4AB_dec, Wej5AB_dec, Wej6AB_dec, Wej7AB_dec, Wej8AB_dec,
};

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_dec(const Panel& panel);

} // namespace nx410::lars1_decimal
