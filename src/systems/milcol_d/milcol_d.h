#pragma once
// MILCOL D: system number 000-255, transmitter number in octal (000-777), and twenty-one
// event codes of one hexadecimal digit each. One "Programuj" sends three blocks: the
// settings, the alarm codes and the restore codes.

#include "systems/field_rows.h"
#include "systems/system.h"

#include <QString>
#include <cstdint>

namespace nx410 {
class Panel;
}

namespace nx410::milcol_d {

// The panel's fields, in the order of the field table and of a load (the event codes as the
// record holds them: the alarm codes, low battery, mains loss, test, the two restores of
// battery and mains, then the restore codes of the inputs).
// clang-format off
#define NX410_MILCOL_D_FIELDS(F)                                                                          \
    F(Nr_sys_vis) F(Nr_nad_vis) F(Licz_kod_vis) F(Licz_test_vis) F(Licz_alarm_vis)                        \
    F(Czash_test_vis) F(Czas_test_vis) F(Czas_alarm_vis) F(Czash_zasil_vis) F(Czas_zasil_vis)             \
    F(Zasil_akt) F(Bat_akt) F(Zero_alarm)                                                                 \
    F(Wej1_vis) F(Wej2_vis) F(Wej3_vis) F(Wej4_vis) F(Wej5_vis) F(Wej6_vis) F(Wej7_vis) F(Wej8_vis)       \
    F(Wej1AB_vis) F(Wej2AB_vis) F(Wej3AB_vis) F(Wej4AB_vis) F(Wej5AB_vis) F(Wej6AB_vis) F(Wej7AB_vis)     \
    F(Wej8AB_vis)                                                                                         \
    F(Kod1) F(Kod2) F(Kod3) F(Kod4) F(Kod5) F(Kod6) F(Kod7) F(Kod8)                                       \
    F(Kod_niska_bat) F(Kod_zanik_zas) F(Kodt) F(Kod_pow_niska_bat) F(Kod_pow_zas)                         \
    F(Kodp1) F(Kodp2) F(Kodp3) F(Kodp4) F(Kodp5) F(Kodp6) F(Kodp7) F(Kodp8)
// clang-format on
enum Field : int { NX410_MILCOL_D_FIELDS(NX410_FIELD_ENUMERATOR) };
inline constexpr std::array kFieldNames = {NX410_MILCOL_D_FIELDS(NX410_FIELD_NAME)};

extern const SystemSpec kSystem;

// The value of an event code character: 0-9 for the digits, 10-15 for A-F and a-f, 0 for
// anything else (a text that is not exactly one character included). Never fails.
uint8_t StrToVal(const QString& s);

// The three blocks in wire form: settings, alarm codes, restore codes.
Block Przepis_vis(const Panel& panel);
Block Przepis_vis2(const Panel& panel);
Block Przepis_vis3(const Panel& panel);

} // namespace nx410::milcol_d
