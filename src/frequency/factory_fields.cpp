#include "frequency/factory_fields.h"

#include "frequency/range_check.h"

namespace nx410::factory_fields {

namespace {

constexpr FieldRule kRangeOnExit{FieldRule::On::Exit, FieldRule::Test::Custom, 0, 0, nullptr, nullptr, nullptr,
                                 &frequencyRange};

// Fa and Fb have always carried the mask with its parts spelled out, Fc and Fd the bare
// pattern; both read the same (fixed characters kept, "_" in empty positions).
const FieldSpec kFields[] = {
    {"Fa", FieldKind::Masked, "000.0000;1;_", "158.9625", nullptr, QRect(232, 36, 65, 21), nullptr, true, kRangeOnExit},
    {"Fb", FieldKind::Masked, "000.0000;1;_", "158.9625", nullptr, QRect(232, 68, 65, 21), nullptr, true, kRangeOnExit},
    {"Fc", FieldKind::Masked, "000.0000", "158.9625", nullptr, QRect(232, 100, 65, 21), nullptr, true, kRangeOnExit},
    {"Fd", FieldKind::Masked, "000.0000", "158.9625", nullptr, QRect(232, 132, 65, 21), nullptr, true, kRangeOnExit},
    // The start text is the default PIN of the program's settings, set when the window is made.
    {"FPIN", FieldKind::Masked, "AAAA;1;_", "", nullptr, QRect(232, 188, 49, 21), nullptr, true, std::nullopt, true},
};

const LabelSpec kLabels[] = {
    {"Label5", "Czestotliwość A:", {64, 40}},
    {"Label6", "Czestotliwość B:", {64, 72}},
    {"Label7", "Czestotliwość C:", {64, 104}},
    {"Label8", "Czestotliwość D:", {64, 136}},
    {"Label9", "Hasło dla operatora (Kod PIN):", {64, 192}},
};

} // namespace

std::span<const FieldSpec> fields() { return kFields; }
std::span<const LabelSpec> labels() { return kLabels; }

std::optional<Correction> frequencyRange(const QString& plainText)
{
    if (const auto violation = frequency::checkFrequencyRange(plainText))
        return Correction{violation->message, violation->resetText};
    return std::nullopt;
}

} // namespace nx410::factory_fields
