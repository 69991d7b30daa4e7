#pragma once
// Series numbering: the next transmitter of a series gets the number after this one, written
// as the field writes it (octal digits where the field is octal, zero-padded to its width).
// The number never wraps: at the top of its range the field is left as it is.

#include "settings/series_file.h"

#include <QByteArray>
#include <QString>

namespace nx410 {

class Panel;
struct SystemSpec;
struct TransmitterNumberSpec;

struct NextNumber {
    enum class Outcome {
        Advanced, // `text` is the next number
        AtTop, // the number is already the highest the field allows (or above it)
        NotANumber // the field does not hold a number in its notation (an empty position)
    };
    Outcome outcome;
    QString text; // with Advanced: the next number, `width` digits
};

// The number after `shown` (a field's shown text: digits of the notation, a blank counting as
// 0), written with `width` digits.
NextNumber nextNumber(const QString& shown, const TransmitterNumberSpec& notation, int width);

// Advances the system's transmitter number on the panel by one; with AtTop or NotANumber the
// panel is left unchanged.
NextNumber advanceTransmitterNumber(const SystemSpec& system, Panel& panel);

// After a verified programming of `panel` (loaded from `file`): the system's transmitter
// number goes one up on the panel and in the file's number slot, nothing else of the file
// changing; saved whole or not at all.
SeriesFile::Advance advanceSeries(SeriesFile& file, const SystemSpec& system, Panel& panel);

// The second half of that: `next`, what advanceTransmitterNumber gave for the number `shown`
// (the panel already holds it), saved in the file's number slot.
SeriesFile::Advance saveAdvanced(SeriesFile& file, const SystemSpec& system, const Panel& panel, const QString& shown,
                                 const NextNumber& next);

} // namespace nx410
