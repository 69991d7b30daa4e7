#pragma once
// The fields of the frequency and operator-PIN panel (GroupBox8) as a field table, so they
// are masked edits like every other: the four frequencies with their range check on leaving,
// and the new operator PIN shown as password characters.

#include "systems/field_table.h"

#include <span>

namespace nx410::factory_fields {

enum Field : int { Fa, Fb, Fc, Fd, FPIN };

std::span<const FieldSpec> fields();
std::span<const LabelSpec> labels();

// The exit rule of Fa-Fd: outside 148-175 MHz the field is set to the nearest limit.
// Raises InvalidNumber when the MHz part is not three digits (the field keeps its text).
std::optional<Correction> frequencyRange(const QString& plainText);

} // namespace nx410::factory_fields
