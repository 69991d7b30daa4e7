#pragma once
// Small helpers shared by the system tests.

#include "link/session.h"

#include <QByteArray>
#include <QString>

namespace nx410::testing {

// "01 FF 1C" -> bytes.
inline QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
inline QByteArray bytes(const Block& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); }
inline QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }
inline QString hexOf(const Block& b) { return hexOf(bytes(b)); }

} // namespace nx410::testing
