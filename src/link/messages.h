#pragma once
// The exchange's and the flow's own texts, exactly as the user sees them.

#include <QString>

namespace nx410::text {

inline const QString kNoPort = QStringLiteral("Wybierz właściwy port COM !!!");
inline const QString kNoCommunication = QStringLiteral("                        Brak komunikacji z NX410 !!!\r\r\n"
                                                       "Sprawdź połączenie i ustaw nadajnik w tryb programowania !");
inline const QString kBadReply = QStringLiteral("              Błąd odpowiedzi z NX410 !!!\r\r\n"
                                                "    Ustaw nadajnik w tryb programowania !");
inline const QString kWrongSeries = QStringLiteral("Program do ustawiania nadajników \"serii D i G\"\r\n"
                                                   "   o numerach seryjnych od \"35XXXX\"");
inline const QString kWrongCode = QStringLiteral("Podano nieprawidłowy kod !!!");
inline const QString kProgrammed = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");
inline const QString kProgrammingError = QStringLiteral("Wystapił błąd w trakcie programowania !!!");

inline const QString kCheckingVersion = QStringLiteral("Program sprawdza numer wersji nadajnika...");
inline const QString kVerifyingCode = QStringLiteral("Weryfikacja kodu...");
inline const QString kProgrammingParameters = QStringLiteral("Programowanie parametrów...");

// The device vanished during an action (an adapter pulled out, the simulator stopped).
inline const QString kDeviceLost = QStringLiteral("Utracono połączenie z nadajnikiem !!!\r\n"
                                                  "Sprawdź połączenie i powtórz programowanie.");

// The action was interrupted (Ctrl+C, a termination signal) after the exchange had begun. What
// the transmitter may have taken depends on what had gone out: no block at all, some blocks,
// or the factory programming's block with the new operator PIN.
inline const QString kInterruptedBeforeBlocks = QStringLiteral("Programowanie przerwane !!!\r\n"
                                                               "Nie wysłano żadnego bloku – ustawienia nadajnika "
                                                               "się nie zmieniły.");
inline const QString kInterrupted = QStringLiteral("Programowanie przerwane !!!\r\n"
                                                   "Nadajnik mógł przyjąć część nowych ustawień – "
                                                   "zaprogramuj go ponownie.");
inline const QString kInterruptedAfterNewPin = QStringLiteral("Programowanie przerwane !!!\r\n"
                                                              "Nadajnik mógł przyjąć nowy kod PIN operatora i część "
                                                              "częstotliwości – zaprogramuj go ponownie.");

} // namespace nx410::text
