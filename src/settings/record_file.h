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

} // namespace nx410
