#pragma once
// The ten-byte blocks of working-frequency selection and of frequency and operator-PIN
// programming, in wire form, ready for Session::sendBlock.

#include "link/receiver.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace nx410::frequency {

// The transmitter's four stored frequencies.
enum class FrequencySlot { A, B, C, D };
inline constexpr std::array<FrequencySlot, 4> kFrequencySlots{FrequencySlot::A, FrequencySlot::B, FrequencySlot::C,
                                                              FrequencySlot::D};

// Frequency selector: the byte that names a slot, logical values, indexed by slot.
inline constexpr std::array<uint8_t, 4> kFrequencySelectors{0x00, 0x10, 0x20, 0x30};

constexpr int slotIndex(FrequencySlot slot) { return static_cast<int>(slot); }
constexpr char slotLetter(FrequencySlot slot) { return static_cast<char>('A' + slotIndex(slot)); }
uint8_t selectorWire(FrequencySlot slot);

// Logical value of byte 4 of the PIN block, which tells it from a frequency block.
inline constexpr uint8_t kPinBlockMarker = 0xAA;

// Bytes 3-5 of a frequency block go out exactly as given here, not reversed again.
inline constexpr uint8_t kGroupGBytes[2] = {0x88, 0x00}; // version text beginning with G
inline constexpr uint8_t kGroupStandardBytes[2] = {0x08, 0x13}; // any other version text
inline constexpr uint8_t kFrequencyBlockByte5 = 0x04;

// The new operator PIN: zeros, the marker, a zero, then the wire form of the first four
// characters of `newPin` (Windows-1250; missing positions read as blanks, as an unfilled
// masked field gives them).
Block pinBlock(const QString& newPin);

// One frequency's block: tuning word (ObliczF), version group bytes, pot value (SetPotVal for
// `versionText`), the slot's selector. Raises InvalidNumber as ObliczF and SetPotVal do.
Block frequencyBlock(FrequencySlot slot, const QString& frequencyText, const QString& versionText);

// The working-frequency choice: zeros, the slot's selector, then the four bytes of the
// operator PIN exactly as the session stores them after the exchange (already wire form).
// A PIN shorter than four bytes leaves the remaining positions 0.
Block workingFrequencyBlock(FrequencySlot slot, const QByteArray& storedOperatorPin);

} // namespace nx410::frequency
