#pragma once
// The range check of the frequency fields Fa-Fd, run when a field loses the focus. Only the
// MHz part (the first three characters) is looked at, so every text from 148.0000 to
// 175.9999 passes.

#include <QString>
#include <optional>

namespace nx410::frequency {

inline constexpr int kLowestMhz = 148;
inline constexpr int kHighestMhz = 175;

struct RangeViolation {
    QString message; // shown in a message box
    QString resetText; // what the field is set to afterwards
};

// Nothing when the text may stay. Raises InvalidNumber when the first three characters are
// not digits (a field left half filled); the field then keeps its text.
std::optional<RangeViolation> checkFrequencyRange(const QString& text);

// What a frequency typed by the user (a command's operand, a field's text) lacks to be one the
// factory panel takes, with the text quoted as typed; nothing when it is one. The form is the
// fields' own: three digits, a point, four digits. The point is a fixed character of the
// fields' mask, so a decimal comma cannot be typed there, and none is taken here either. The
// MHz part must lie from 148 to 175 (the range check's message).
std::optional<QString> frequencyTextProblem(const QString& typed);

// What a new operator PIN lacks to be one the factory panel takes (four letters or digits, as
// its mask asks, each one a character of the transmitter's code page); nothing when it is one.
// The PIN itself is never part of the text.
std::optional<QString> newPinProblem(const QString& newPin);

} // namespace nx410::frequency
