#pragma once
// USB-serial adapter chips and the lowest line speed each can run. The transmitter's line runs
// at 150 baud, below what several common chips produce; an adapter built on one of them opens
// without complaint and then never hears the transmitter. The table names the chips we know
// by their USB vendor:product; a chip not in it gets no mark either way.

#include "ports/serial_ports.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace nx410 {

inline constexpr int kLineRate = 150;

struct AdapterChip {
    quint16 vendorId;
    quint16 productId;
    const char* chip; // "FTDI FT232R"
    int lowestRate; // the lowest line speed the chip runs, in baud
    const char* source; // where that figure comes from
};

// Every chip we know, one row per vendor:product.
std::span<const AdapterChip> adapterChips();

// The row for a USB vendor:product; null for a chip not in the table.
const AdapterChip* findAdapterChip(quint16 vendorId, quint16 productId);
const AdapterChip* findAdapterChip(const SerialDevice& device);

enum class LineRateSupport {
    Runs, // a known chip that reaches 150 baud
    TooSlow, // a known chip whose lowest speed is above 150 baud
    Unknown, // no USB adapter, or a chip not in the table
};
LineRateSupport lineRateSupport(const SerialDevice& device);
inline bool cannotRunLine(const SerialDevice& device) { return lineRateSupport(device) == LineRateSupport::TooSlow; }

// The mark a device list puts beside such an adapter.
QString tooSlowMark();
// The kinds of adapter that do run the line, for the user: the serial port of the computer and
// the chips of the table that reach 150 baud.
QString workingAdapters();
// The warning shown before an adapter that cannot run the line is chosen; empty for any other.
QString tooSlowWarning(const SerialDevice& device);
// The details for "Brak komunikacji z NX410 !!!": why the adapter of `device` cannot carry the
// line, or that the port runs at `rateSet` instead of 150 baud (as read back after opening);
// which kinds of adapter work. Empty when neither is known to be wrong.
QString lineProblem(const QString& path, const SerialDevice* device, std::optional<qint32> rateSet);

} // namespace nx410
