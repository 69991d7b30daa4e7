#pragma once
// MILCOL D: system number 000-255, transmitter number in octal (000-777), and twenty-one
// event codes of one hexadecimal digit each. One "Programuj" sends three blocks: the
// settings, the alarm codes and the restore codes.

#include "systems/system.h"

#include <QString>
#include <cstdint>

namespace nx410 {
class Panel;
}

namespace nx410::milcol_d {

// The panel's fields, in the order of the field table.
enum Field : int {
    Nr_sys_vis, Nr_nad_vis, Licz_kod_vis, Licz_test_vis, Licz_alarm_vis,
    Czash_test_vis, Czas_test_vis, Czas_alarm_vis, Czash_zasil_vis, Czas_zasil_vis,
    Zasil_akt, Bat_akt, Zero_alarm,
    Wej1_vis, Wej2_vis, Wej3_vis, Wej4_vis, Wej5_vis, Wej6_vis, Wej7_vis, Wej8_vis,
    Wej1AB_vis, Wej2AB_vis, Wej3AB_vis, Wej4AB_vis, Wej5AB_vis, Wej6AB_vis, Wej7AB_vis, Wej8AB_vis,
    Kod1, Kod2, Kod3, Kod4, Kod5, Kod6, Kod7, Kod8,
    Kodp1, Kodp2, Kodp3, Kodp4, Kodp5, Kodp6, Kodp7, Kodp8,
    Kodt, Kod_zanik_zas, Kod_pow_zas, Kod_niska_bat, Kod_pow_niska_bat,
};

extern const SystemSpec kSystem;

// The value of an event code character: 0-9 for the digits, 10-15 for A-F and a-f, 0 for
// anything else (a text that is not exactly one character included). Never fails.
uint8_t StrToVal(const QString& s);

// The three blocks in wire form: settings, alarm codes, restore codes.
Block Przepis_vis(const Panel& panel);
Block Przepis_vis2(const Panel& panel);
Block Przepis_vis3(const Panel& panel);

} // namespace nx410::milcol_d
