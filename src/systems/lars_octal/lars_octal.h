#pragma once
// LARS octal: address in octal (system 0-3, group A-P, transmitter 000-777), one block.

#include "systems/system.h"

namespace nx410 {
class Panel;
}

namespace nx410::lars_octal {

// The panel's fields, in the order of the field table.
enum Field : int {
    Nr_sys_okt, Nr_grup_okt, Nr_nad_okt, Licz_kod_okt, Licz_test_okt, Licz_alarm_okt,
    Czas_testh_okt, Czas_test_okt, Czas_alarm_okt, Czash_zas_okt, Czas_zas_okt,
    Alarm_zas_akt, Zerow_czas_test_okt, LARSON,
    Wej1_okt, Wej2_okt, Wej3_okt, Wej4_okt, Wej5_okt, Wej6_okt, Wej7_okt, Wej8_okt,
    Wej1AB_okt, Wej2AB_okt, Wej3AB_okt, Wej4AB_okt, Wej5AB_okt, Wej6AB_okt, Wej7AB_okt, Wej8AB_okt,
};

extern const SystemSpec kSystem;

// The parameter block in wire form.
Block Przepis_okt(const Panel& panel);

} // namespace nx410::lars_octal
