#pragma once
// The settings files and config.dat are records at the start of a file: how one is read and
// saved.

#include <QByteArray>
#include <QString>

namespace nx410 {

// Writes the record at the start of the file: an existing file is not shortened (its bytes
// after the record stay), a new file is exactly one record long. The file is replaced in one
// step, so a failed save leaves it as it was. Raises FileError.
void writeRecordFile(const QString& path, const QByteArray& record);
// Reads the first `size` bytes of the file. Raises FileError when the file is missing,
// unreadable, not a regular file or shorter than `size`.
QByteArray readRecordFile(const QString& path, int size);
// The whole file, by the same reader and refused the same way when shorter than `size`: for a
// check of everything the file holds before it is written back.
QByteArray readWholeRecordFile(const QString& path, int size);

namespace text {
// Why a file is no settings record at all.
inline const QString kShorterThanRecord = QStringLiteral("plik jest krótszy niż jeden rekord ustawień");
} // namespace text

} // namespace nx410
