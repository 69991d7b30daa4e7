#pragma once
// What a front end may ask about a file before the program writes it (a settings file, a
// trace, a sheet), and the user's words for why a file operation failed. The reading and
// saving themselves are the core's (base/files.h); a front end needs only this.

#include <QFileDevice>
#include <QString>

namespace nx410::files {

// The reason given for anything in a file's place that is not a regular file.
inline const QString kNotRegularFile = QStringLiteral("to nie jest zwykły plik");

// The operating system's reason for a failed file operation (an errno value) in the user's
// words, from one table: "brak uprawnień", "brak miejsca na dysku", ... It is a reason alone,
// to stand after "path: ", never inside another sentence.
QString systemReason(int error);
// The same for a failure Qt reports on a file it opened (the errno is gone by then).
QString fileDeviceReason(const QFileDevice& file);

// True when `path` names nothing yet or a regular file: where an output file may be written.
bool isRegularOrNew(const QString& path);

// Where a file of the given kind may be written: `path` (a link followed to the file it names)
// is a regular file or names nothing yet, and that file's name ends in "." + `extension`
// (letter case aside). Raises FileError saying why not.
void requireOutputOfKind(const QString& path, const QString& extension);

// True when the two paths name one and the same existing file (through links or hard links).
bool sameFile(const QString& a, const QString& b);

} // namespace nx410::files
