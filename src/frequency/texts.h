#pragma once
// The texts of working-frequency selection and of frequency and operator-PIN programming,
// exactly as the user sees them.

#include <QString>

namespace nx410::frequency {

// The progress text while a block is built and sent.
inline const QString kSettingFrequencyStatus = QStringLiteral("Ustawianie częstotliwości...");
inline const QString kProgrammingPinStatus = QStringLiteral("Programowanie hasla operatora (kod PIN) ...");
inline const QString kProgrammingFrequencyStatus[4] = {
    QStringLiteral("Programowanie częstotliwości A ..."),
    QStringLiteral("Programowanie częstotliwości B ..."),
    QStringLiteral("Programowanie częstotliwości C ..."),
    QStringLiteral("Programowanie częstotliwości D ..."),
};
// The progress text after the echo check of a factory block that another block follows.
inline const QString kVerifyingStatus = QStringLiteral("Weryfikacja...");

// Range check of the frequency fields, and the texts the field is reset to.
inline const QString kFrequencyTooLow = QStringLiteral("Za mala częstotliwosc !!!\r\n\n   Wpisz f > 148 MHz!");
inline const QString kFrequencyTooHigh = QStringLiteral("Za duża częstotliwosc !!!\r\n\n   Wpisz f < 175 MHz!");
inline const QString kLowestFrequencyText = QStringLiteral("148.0000");
inline const QString kHighestFrequencyText = QStringLiteral("175.0000");

// What a frequency typed in another form is told (after the text as typed).
inline const QString kFrequencyFormProblem =
    QStringLiteral("nie jest częstotliwością w postaci 000.0000 (trzy cyfry, kropka, cztery cyfry, np. 158.9625)");
// A new operator PIN that the factory panel would not take.
inline const QString kNewPinFormProblem = QStringLiteral("Nowy kod PIN to cztery litery lub cyfry.");
// The repeated new PIN differs from the first.
inline const QString kNewPinMismatch = QStringLiteral("Powtórzony nowy kod PIN różni się od pierwszego.");
// After an input problem found before programming.
inline const QString kNothingSent = QStringLiteral("Nic nie zostało wysłane do nadajnika.");

// What each of the four frequency fields holds when nothing was stored for it.
inline const QString kDefaultFrequencyText = QStringLiteral("158.9625");

} // namespace nx410::frequency
