#include "settings/record_file.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/printable.h"

namespace nx410 {

void writeRecordFile(const QString& path, const QByteArray& record)
{
    // One atomic step: a save cut short leaves the old file as it was, never half new.
    files::saveRecordAtomically(path, record);
}

namespace {

// Only a regular file: a FIFO or a device in its place is a failed load, not a wait. At most
// `limit` bytes (all when negative); a file shorter than one record is refused.
QByteArray readRecordBytes(const QString& path, int size, qint64 limit)
{
    QByteArray bytes = files::readRegularFile(path, limit);
    if (bytes.size() < size)
        throw FileError(QStringLiteral("%1: %2").arg(forMessage(path), text::kShorterThanRecord));
    return bytes;
}

} // namespace

QByteArray readRecordFile(const QString& path, int size) { return readRecordBytes(path, size, size); }

QByteArray readWholeRecordFile(const QString& path, int size) { return readRecordBytes(path, size, -1); }

} // namespace nx410
