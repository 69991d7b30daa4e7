#pragma once
// Texts on the wire and in the files are single bytes in the Windows-1250 code page.

#include <QByteArray>
#include <QString>

namespace nx410 {

QByteArray toCp1250(const QString& text);
QString fromCp1250(const QByteArray& bytes);

} // namespace nx410
