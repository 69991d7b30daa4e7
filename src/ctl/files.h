#pragma once
// nx410ctl's files, named as the user typed them. On Linux a file name is bytes: one that is
// not valid UTF-8 still names its file, so arguments keep such bytes (each as U+DC80 + byte,
// a code point no valid text has) and files are opened by the exact bytes. Readers take only
// regular files, so a FIFO or a device given by mistake never blocks or gets written to;
// writes replace a file whole or leave it as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nx410::ctl {

// One argument as the system passed it; valid UTF-8 reads as text.
QString argumentFromNative(const QByteArray& bytes);
QStringList argumentsFromNative(int argc, const char* const* argv);
// The bytes that name the file: the inverse of argumentFromNative.
QByteArray nativeName(const QString& path);

// Reads at most `limit` bytes from the start of a regular file. Raises FileError when the
// file is missing, unreadable or not a regular file (a FIFO, a device, a folder).
QByteArray readRegularFile(const QString& path, qint64 limit);

// For an output: raises FileError unless `path` is a regular file or does not exist yet.
void requireRegularOrNew(const QString& path);
// True when `path` names an existing regular file.
bool isRegularFile(const QString& path);

// Replaces the file's contents with `contents`: written to a new file in the same folder,
// flushed to the disk and renamed over the old one, whose permissions it keeps. On failure
// the temporary file is removed, the old file is as it was, and FileError is raised.
void replaceFile(const QString& path, const QByteArray& contents);

} // namespace nx410::ctl
