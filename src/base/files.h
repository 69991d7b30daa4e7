#pragma once
// Reading and saving the program's files safely. A reader opens only a regular file, so a FIFO
// or a device put in a file's place never blocks the program nor receives anything; a save
// never tears a file: the new contents go to a temporary file in the same folder, reach the
// disk, and replace the old file in one rename, keeping its permissions. On any failure the old
// file stays byte for byte and no temporary file is left behind.

#include "base/output_paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace nx410::files {

// What a reader learnt of the file it read.
struct FileFacts {
    unsigned mode = 0; // permission bits (07777)
    unsigned owner = 0; // user id
};

// Reads a regular file from its start, at most `limit` bytes (all when negative). Raises
// FileError when the file is missing, cannot be read or is not a regular file (a FIFO, a
// device, a folder); it never waits for a writer.
QByteArray readRegularFile(const QString& path, qint64 limit = -1, FileFacts* facts = nullptr);

// True when `path` names a regular file (a link to one counts), false when it names anything
// else or nothing.
bool isRegularFile(const QString& path);

// Writes `bytes` somewhere; returns what ::write returns (tests hand in one that fails).
using Writer = std::function<ssize_t(int fd, const char* data, size_t size)>;

// Replaces the file's contents with `contents` as one step (see above). An existing file must
// be a regular file the user may write; a link is followed and the file it names is replaced,
// when that file's extension is the link's own. Temporary files that an earlier save of the same
// file left behind when it was killed are removed first.
// Raises FileError with the path and the reason.
void saveAtomically(const QString& path, const QByteArray& contents);
void saveAtomically(const QString& path, const QByteArray& contents, const Writer& writer);

// Hands the contents on a piece at a time to `write`, which says whether the piece was written;
// returns false when a piece was not. May raise FileError when the contents cannot be had.
using PieceWriter = std::function<bool(const char* data, qint64 size)>;
using Contents = std::function<bool(const PieceWriter& write)>;

// The same safe save for contents made a piece at a time, so that a file of the user's years
// (a copy of the journal) is never held whole. When the contents raise FileError, the save is
// abandoned as any other failure and that error goes on.
void saveStreamed(const QString& path, const Contents& contents);
void saveStreamed(const QString& path, const Contents& contents, const Writer& writer);

// The record files' rule, as one atomic save: the record at the start, and the bytes an
// existing longer file holds after it kept as they are; a new file is exactly the record.
void saveRecordAtomically(const QString& path, const QByteArray& record);
void saveRecordAtomically(const QString& path, const QByteArray& record, const Writer& writer);

// Opens a file for appending (a trace): a new file or an existing regular one, never anything
// else, and never waiting for a reader. Raises FileError.
std::unique_ptr<QFile> openForAppend(const QString& path);

} // namespace nx410::files
