#pragma once
// Texts made at compile time from a field's range, so that a range is written once (one
// constant) and its rule, its message, its caption and the series top all follow from it:
//
//   constexpr int kHighest = 8191;
//   constexpr auto kMessage = "Wpisz wartość z zakresu od 0 do " + numberText<kHighest>() + " !";
//   ... kMessage.c_str() ...
//
// The result is a constant with static storage; its c_str() may stand in a field table.

#include <cstddef>

namespace nx410 {

template <std::size_t N>
struct Text {
    char chars[N]{}; // the last one is the terminating zero

    constexpr Text() = default;
    constexpr Text(const char (&text)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = text[i];
    }
    constexpr const char* c_str() const { return chars; }
};
template <std::size_t N>
Text(const char (&)[N]) -> Text<N>;

template <std::size_t A, std::size_t B>
constexpr Text<A + B - 1> operator+(const Text<A>& a, const Text<B>& b)
{
    Text<A + B - 1> joined;
    for (std::size_t i = 0; i + 1 < A; ++i)
        joined.chars[i] = a.chars[i];
    for (std::size_t i = 0; i < B; ++i)
        joined.chars[A - 1 + i] = b.chars[i];
    return joined;
}
template <std::size_t A, std::size_t B>
constexpr Text<A + B - 1> operator+(const Text<A>& a, const char (&b)[B])
{
    return a + Text<B>(b);
}
template <std::size_t A, std::size_t B>
constexpr Text<A + B - 1> operator+(const char (&a)[A], const Text<B>& b)
{
    return Text<A>(a) + b;
}

// How many digits `value` takes in `base`, at least `width` (leading zeros fill the rest).
constexpr std::size_t digitCount(int value, int base, int width)
{
    std::size_t n = 1;
    for (int v = value / base; v > 0; v /= base)
        ++n;
    return n < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) : n;
}

// A non-negative number in digits of its base (up to 10), padded with zeros to `Width`.
template <int Value, int Base = 10, int Width = 1>
constexpr auto numberText()
{
    static_assert(Value >= 0 && Base >= 2 && Base <= 10, "a non-negative number in a base up to 10");
    constexpr std::size_t digits = digitCount(Value, Base, Width);
    Text<digits + 1> text;
    int v = Value;
    for (std::size_t i = digits; i > 0; --i) {
        text.chars[i - 1] = static_cast<char>('0' + v % Base);
        v /= Base;
    }
    return text;
}

} // namespace nx410
