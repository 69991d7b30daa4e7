#pragma once
// Wire helpers. Apart from the purpose byte and a few bytes the block layouts name, every byte
// exchanged with the transmitter travels bit-reversed: the serial line sends the least
// significant bit first, and the transmitter reads the logical value most significant bit first.

#include <QString>
#include <array>
#include <cstdint>

namespace nx410 {

// Number-base conversions between bases 2 and 16 on texts of digits (no sign, no blanks).
// Invalid characters raise InvalidNumber.
QString DigitToStr(int digit);
int StrToDigit(QChar c);
QString DEC_na_XXX(const QString& decimal, int base);
QString XXX_na_DEC(const QString& text, int base);
QString XXX_na_YYY(const QString& text, int fromBase, int toBase);

// The bit reversal worked out through the base conversions, as the wire format was first
// defined. InvertByte below must equal it for every byte (a test proves it).
uint8_t InvertByteByText(uint8_t b);

namespace detail {
constexpr std::array<uint8_t, 256> makeReversalTable()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int k = 0; k < 8; ++k)
            if (b & (1 << k))
                r |= 1 << (7 - k);
        t[b] = static_cast<uint8_t>(r);
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> kReversal = makeReversalTable();
} // namespace detail

// Bit k moves to bit 7 - k. Wider integers are taken modulo 256.
constexpr uint8_t InvertByte(unsigned value) { return detail::kReversal[value & 0xFF]; }

// Reverses the lowest `bits` bits of value (rev4(1) = 8, rev2(2) = 1).
constexpr unsigned reverseBits(unsigned value, int bits)
{
    unsigned r = 0;
    for (int k = 0; k < bits; ++k)
        if (value & (1u << k))
            r |= 1u << (bits - 1 - k);
    return r;
}

} // namespace nx410
