/*
 * Judges from a fixed table of USB ids whether an adapter can run at kLineRate, and words the
 * answer for the user. The judgements go through findAdapterChip, whose null covers both a device
 * that is not USB and a chip without a row. The advice on working adapters is built from the same
 * table, so a new row changes verdicts and texts together. The 150 in the messages is written out
 * and does not follow kLineRate.
 */
#include "ports/adapters.h"

#include <QStringList>
#include <array>

namespace nx410 {

namespace {

// FTDI's UARTs divide a 3 MHz clock by at most 16383.875, so nothing below 3e6 / 16383.875
// = 183.1 baud; the datasheets state 300 baud to 3 Mbaud.
constexpr const char* kFtdiSource =
    "FTDI AN232B-05 (baud rate divisor: 3 MHz / at most 16383.875 = 183 baud); datasheets: 300 baud to 3 Mbaud";
constexpr const char* kCp210xSource = "Silicon Labs CP210x datasheets and AN205: baud rates from 300 bps";
constexpr const char* kPl2303Source = "Prolific PL2303HX/HXD/TA datasheets: 75 bps to 6 Mbps and above";
constexpr const char* kCh34xSource = "WCH CH340/CH341 datasheet: 50 bps to 2 Mbps";

// The lookup hands out pointers to these rows; they stay valid because the array lives as long as
// the program. With a line rate of 150, the rows with 183 and 300 count as too slow, those with 75
// and 50 as able to run.
constexpr std::array kChips{
    AdapterChip{0x0403, 0x6001, "FTDI FT232R/FT232B", 183, kFtdiSource},
    AdapterChip{0x0403, 0x6010, "FTDI FT2232", 183, kFtdiSource},
    AdapterChip{0x0403, 0x6011, "FTDI FT4232H", 183, kFtdiSource},
    AdapterChip{0x0403, 0x6014, "FTDI FT232H", 183, kFtdiSource},
    AdapterChip{0x0403, 0x6015, "FTDI FT-X (FT230X/FT231X)", 183, kFtdiSource},
    AdapterChip{0x10C4, 0xEA60, "Silicon Labs CP2102/CP2104", 300, kCp210xSource},
    AdapterChip{0x10C4, 0xEA70, "Silicon Labs CP2105", 300, kCp210xSource},
    AdapterChip{0x10C4, 0xEA71, "Silicon Labs CP2108", 300, kCp210xSource},
    AdapterChip{0x067B, 0x2303, "Prolific PL2303", 75, kPl2303Source},
    AdapterChip{0x1A86, 0x7523, "WCH CH340", 50, kCh34xSource},
    AdapterChip{0x1A86, 0x5523, "WCH CH341", 50, kCh34xSource},
};

// Pads each id with zeros to four hex digits, in lower case: 0x10C4 and 0xEA60 give "10c4:ea60".
QString usbIdOf(quint16 vendor, quint16 product)
{
    return QStringLiteral("%1:%2").arg(vendor, 4, 16, QChar('0')).arg(product, 4, 16, QChar('0'));
}

} // namespace

std::span<const AdapterChip> adapterChips() { return kChips; }

const AdapterChip* findAdapterChip(quint16 vendorId, quint16 productId)
{
    for (const AdapterChip& chip : kChips)
        if (chip.vendorId == vendorId && chip.productId == productId)
            return &chip;
    return nullptr;
}

// The ids of a device not marked as USB are not looked up, whatever they hold.
const AdapterChip* findAdapterChip(const SerialDevice& device)
{
    return device.usb ? findAdapterChip(device.vendorId, device.productId) : nullptr;
}

LineRateSupport lineRateSupport(const SerialDevice& device)
{
    const AdapterChip* chip = findAdapterChip(device);
    if (!chip)
        return LineRateSupport::Unknown;
    // A chip whose lowest rate equals the line rate still runs it.
    return chip->lowestRate <= kLineRate ? LineRateSupport::Runs : LineRateSupport::TooSlow;
}

QString tooSlowMark() { return QStringLiteral("nie obsługuje 150 bodów"); }

QString workingAdapters()
{
    QStringList chips;
    for (const AdapterChip& chip : kChips) {
        const QString name = QString::fromUtf8(chip.chip);
        // Rows may share a chip name under different ids; such a name is listed once, in table
        // order.
        if (chip.lowestRate <= kLineRate && !chips.contains(name))
            chips << name;
    }
    return QStringLiteral("Działają: port szeregowy komputera (RS-232) oraz przejściówki USB z układem %1.")
        .arg(chips.join(QStringLiteral(", ")));
}

QString tooSlowWarning(const SerialDevice& device)
{
    const AdapterChip* chip = findAdapterChip(device);
    if (!chip || chip->lowestRate <= kLineRate)
        return {};
    return QStringLiteral("Uwaga: %1 to przejściówka z układem %2, który nie pracuje wolniej niż %3 bodów. "
                          "Nadajnik NX410 wymaga 150 bodów, więc programowanie przez nią się nie uda.\n%4")
        .arg(device.path, QString::fromUtf8(chip->chip))
        .arg(chip->lowestRate)
        .arg(workingAdapters());
}

// The table is asked first because it can name the chip as the cause. The rate read back decides
// only when the device is null, has no row or has a fast enough chip: 300 read back on an unlisted
// adapter gives the second text. An empty rateSet means the speed is unknown and is not reported
// as a problem.
QString lineProblem(const QString& path, const SerialDevice* device, std::optional<qint32> rateSet)
{
    if (device) {
        if (const AdapterChip* chip = findAdapterChip(*device); chip && chip->lowestRate > kLineRate)
            return QStringLiteral("%1 to przejściówka USB z układem %2 (%3), który nie pracuje wolniej niż %4 "
                                  "bodów. Nadajnik NX410 nadaje i odbiera z prędkością 150 bodów, więc przez "
                                  "tę przejściówkę nie da się z nim porozumieć.\n%5")
                .arg(path, QString::fromUtf8(chip->chip), usbIdOf(chip->vendorId, chip->productId))
                .arg(chip->lowestRate)
                .arg(workingAdapters());
    }
    if (rateSet && *rateSet != kLineRate)
        return QStringLiteral("Port %1 po otwarciu pracuje z prędkością %2 bodów zamiast 150 bodów, których "
                              "wymaga nadajnik NX410: układ przejściówki lub jego sterownik nie ustawia tak "
                              "niskiej prędkości.\n%3")
            .arg(path)
            .arg(*rateSet)
            .arg(workingAdapters());
    return {};
}

} // namespace nx410
