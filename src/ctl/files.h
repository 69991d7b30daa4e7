#pragma once
// File names as the user typed them. On Linux a file name is bytes: one that is not valid
// UTF-8 still names its file. nx410ctl keeps such bytes in its arguments (each as U+DC80 +
// byte, a code point no valid text has) and opens the file by its exact bytes; the reading
// itself is the core's (base/files.h), as for every other file.

#include "base/printable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nx410::ctl {

// One argument as the system passed it; valid UTF-8 reads as text.
QString argumentFromNative(const QByteArray& bytes);
QStringList argumentsFromNative(int argc, const char* const* argv);
// The bytes that name the file: the inverse of argumentFromNative.
QByteArray nativeName(const QString& path);
// The name holds bytes that are not text, so Qt and the core cannot spell it.
bool hasNativeBytes(const QString& path);

// A name as it may be printed to a terminal: the core's one helper (base/printable.h).
using nx410::printableName;

// A name the core's file functions can open for the file the user named: the name itself when
// it is text; otherwise the file, found here by its exact bytes (without opening it for
// reading: a FIFO stays untouched), under /proc/self/fd for as long as this object lives.
class ReadableName {
public:
    explicit ReadableName(const QString& path);
    ~ReadableName();
    ReadableName(const ReadableName&) = delete;
    ReadableName& operator=(const ReadableName&) = delete;

    const QString& name() const { return name_; }
    // A core error about name() as the user would say it: about the path they gave.
    QString inUsersWords(const QString& error) const;

private:
    QString path_;
    QString name_;
    int fd_ = -1;
};

} // namespace nx410::ctl
