/*
 * Holds a series file from reading its number to writing the next one. On Unix the constructor
 * takes a non-blocking exclusive flock and keeps the descriptor in fd_ until the destructor; for a
 * series run it then reads the bytes into contents_. saveNext reads the file again, compares it
 * with contents_ and only then lets the caller's edit change the copy that replaces it. Failures
 * after construction come back as an Advance, since the transmitter may already be programmed.
 */
#include "settings/series_file.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/printable.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nx410 {

SeriesFile::SeriesFile(const QString& path, Use use) : path_(path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // The lock is on the file the name names now: a save renames a new file in, so a lock
    // taken on a file that has meanwhile been replaced is given up and taken again.
    for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
        // O_NONBLOCK keeps a FIFO from stalling the open before fstat can turn it away; O_CLOEXEC
        // keeps a started program from inheriting the descriptor, and the lock with it.
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            break; // the reader below says why
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw FileError(
                use == Use::Series
                    ? QStringLiteral("%1: plik serii jest używany przez inne programowanie (program --next); "
                                     "nic nie zostało wysłane, spróbuj ponownie, gdy się zakończy")
                          .arg(forMessage(path))
                    : QStringLiteral("%1: plik serii jest używany przez programowanie (program --next); "
                                     "plik pozostał bez zmian, spróbuj ponownie, gdy się zakończy")
                          .arg(forMessage(path)));
        }
        // Device and inode together identify a file, so a match means the path still leads to the
        // locked one.
        struct stat now {};
        if (::stat(native.constData(), &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
            fd_ = fd;
        else
            ::close(fd);
    }
#endif
    if (use == Use::Series)
        contents_ = files::readRegularFile(path);
}

SeriesFile::~SeriesFile()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
#endif
}

// Never yields AtTop or NotANumber: the caller settles those before it has a `next` to pass.
SeriesFile::Advance SeriesFile::saveNext(int recordSize, const QString& shown, const QString& next,
                                         const std::function<void(QByteArray&)>& edit)
{
    // Read again under the lock: the file must be exactly as the run found it.
    QByteArray now;
    try {
        now = files::readRegularFile(path_);
    } catch (const FileError& e) {
        return {Advance::Outcome::Damaged, shown,
                QStringLiteral("%1 (numer nadajnika nie został zwiększony)").arg(e.text())};
    }
    // Tested before the comparison, so that a file cut short counts as Damaged: with a recordSize
    // of 64, 40 bytes left is Damaged, 64 bytes with one altered is Changed.
    if (now.size() < recordSize)
        return {Advance::Outcome::Damaged, shown,
                QStringLiteral("%1: plik został skrócony w trakcie programowania; numer nadajnika nie został "
                               "zwiększony, plik pozostał bez zmian")
                    .arg(forMessage(path_))};
    if (now != contents_)
        return {Advance::Outcome::Changed, shown,
                QStringLiteral("%1: plik zmienił się w trakcie programowania; numer nadajnika nie został "
                               "zwiększony, plik pozostał bez zmian")
                    .arg(forMessage(path_))};

    // `now` is the whole file, so bytes after the record are written back too.
    edit(now);
    try {
        files::saveAtomically(path_, now);
    } catch (const FileError& e) {
        return {Advance::Outcome::NotSaved, shown,
                QStringLiteral("%1 (numer nadajnika nie został zwiększony)").arg(e.text())};
    }
    // A further call compares with what was just written, not with the first read.
    contents_ = now;
    return {Advance::Outcome::Saved, next, {}};
}

} // namespace nx410
