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
    QString message;   // shown in a message box
    QString resetText; // what the field is set to afterwards
};

// Nothing when the text may stay. Raises InvalidNumber when the first three characters are
// not digits (a field left half filled); the field then keeps its text.
std::optional<RangeViolation> checkFrequencyRange(const QString& text);

} // namespace nx410::frequency
