#include "settings/record_file.h"

#include "base/errors.h"
#include "base/files.h"

namespace nx410 {

void writeRecordFile(const QString& path, const QByteArray& record)
{
    // One atomic step: a save cut short leaves the old file as it was, never half new.
    files::saveRecordAtomically(path, record);
}

QByteArray readRecordFile(const QString& path, int size)
{
    // Only a regular file: a FIFO or a device in its place is a failed load, not a wait.
    const QByteArray bytes = files::readRegularFile(path, size);
    if (bytes.size() < size)
        throw FileError(QStringLiteral("%1: plik jest krótszy niż jeden rekord ustawień").arg(path));
    return bytes;
}

} // namespace nx410
