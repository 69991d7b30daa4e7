#pragma once
// A plain text as it goes on the wire: every byte inverted, as the transmitter reads it.

#include "link/wire.h"

#include <QByteArray>

namespace nx410::testing {

inline QByteArray wireOf(const QByteArray& plain)
{
    QByteArray wire = plain;
    for (char& c : wire)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return wire;
}

} // namespace nx410::testing
