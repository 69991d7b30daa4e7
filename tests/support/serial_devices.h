#pragma once
// Serial devices as the system would list them, for fixed device lists in tests.

#include "ports/serial_ports.h"

namespace nx410::testing {

// A port on the machine itself (/dev/ttyS0, COM1): no USB identity.
inline SerialDevice builtInPort(const QString& path)
{
    SerialDevice d;
    d.path = path;
    return d;
}

// A USB adapter: its chip's vendor and product, the description it reports and its stable
// /dev/serial/by-id name, when it has one.
inline SerialDevice usbAdapter(const QString& path, quint16 vendor, quint16 product, const char* description = "",
                               const char* stable = "")
{
    SerialDevice d;
    d.path = path;
    d.stableName = QString::fromLatin1(stable);
    d.description = QString::fromUtf8(description);
    d.usb = true;
    d.vendorId = vendor;
    d.productId = product;
    return d;
}

} // namespace nx410::testing
