#pragma once
// What may stand in a user's file's place and is no regular file: a FIFO (a read would wait for
// a writer that never comes), a folder, and a link, here to a file that reads well, which must
// not be followed all the same. Each is made at `place`; remove it with ::remove.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace nx410::testing {

struct NotAFile {
    const char* what;
    int (*make)(const QByteArray& place, const QByteArray& linkTarget); // 0 when made
};

inline const std::array<NotAFile, 3>& notRegularFiles()
{
    static const std::array<NotAFile, 3> kinds = {{
        {"FIFO", [](const QByteArray& place, const QByteArray&) { return ::mkfifo(place.constData(), 0600); }},
        {"folder", [](const QByteArray& place, const QByteArray&) { return ::mkdir(place.constData(), 0700); }},
        {"link",
         [](const QByteArray& place, const QByteArray& target) {
             return ::symlink(target.constData(), place.constData());
         }},
    }};
    return kinds;
}

// Makes `kind` at `place` (a link leads to `linkTarget`).
inline int makeNotAFile(const NotAFile& kind, const QString& place, const QString& linkTarget)
{
    return kind.make(QFile::encodeName(place), QFile::encodeName(linkTarget));
}

} // namespace nx410::testing
