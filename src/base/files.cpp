#include "base/files.h"

#include "base/errors.h"
#include "base/printable.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>

#ifdef Q_OS_UNIX
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/descriptor.h"
#endif

namespace nx410::files {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("%1: %2").arg(forMessage(path), reason));
}

#ifdef Q_OS_UNIX

ssize_t systemWrite(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

// The folder and the name of the file a path names, a link followed to its file.
struct Place {
    QByteArray folder;
    QByteArray name;
};

Place placeOf(const QByteArray& native)
{
    QByteArray target = native;
    // realpath hands back a buffer of its own, to be freed with free().
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.constData(), nullptr), &std::free);
    if (real)
        target = real.get();
    const qsizetype slash = target.lastIndexOf('/');
    if (slash < 0)
        return {QByteArrayLiteral("."), target};
    return {slash == 0 ? QByteArrayLiteral("/") : target.left(slash), target.mid(slash + 1)};
}

// The extension of a file name ("okt" of "pw.okt"), lower case; empty when it has none.
QByteArray extensionOf(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray base = name.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf('.');
    return dot <= 0 ? QByteArray() : base.mid(dot + 1).toLower();
}

// A save through a link writes the file the link names: that file must be of the kind the
// link's name says (a link named pw.okt may not lead to a system file).
void requireSameKindThroughLink(const QString& path, const QByteArray& native, const Place& place)
{
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return;
    if (extensionOf(native) != extensionOf(place.name))
        fail(path,
             QStringLiteral("dowiązanie prowadzi do pliku innego rodzaju: %1")
                 .arg(QFile::decodeName(place.folder + '/' + place.name)));
}

// Opens the file (`flags` as for ::open) without waiting, so that whatever was put in its place
// meanwhile cannot hold the open, and makes sure that what opened is a regular file; `st` then
// describes it. Raises FileError.
Descriptor openRegular(const QString& path, int flags, struct stat& st)
{
    Descriptor fd(::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        fail(path, systemReason(errno));
    if (::fstat(fd.get(), &st) != 0)
        fail(path, systemReason(errno));
    if (!S_ISREG(st.st_mode))
        fail(path, kNotRegularFile);
    return fd;
}

// The prefix of the temporary files of a save of `name`.
QByteArray temporaryPrefix(const QByteArray& name) { return '.' + name + ".nx410-"; }

// Temporary files that a save killed part way left beside the file. A save holds a lock on its
// temporary file until it is renamed, so one whose lock can be taken belongs to no running
// save and is removed; a save running at this moment keeps its own.
void removeAbandonedTemporaries(const Place& place)
{
    const QByteArray prefix = temporaryPrefix(place.name);
    DIR* folder = ::opendir(place.folder.constData());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        const QByteArray tail = name.mid(prefix.size());
        if (!std::all_of(tail.begin(), tail.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }))
            continue;
        const QByteArray full = place.folder + '/' + name;
        Descriptor fd(::open(full.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(full.constData());
    }
    ::closedir(folder);
}

#endif

// Every reason the system can give for a file that could not be found, read or written, as
// the user reads it. What is not listed is named by its number, for support.
struct SystemReasonText {
    int error;
    const char* text;
};

const SystemReasonText kSystemReasons[] = {
    {EACCES, "brak uprawnień"},
    {EPERM, "operacja niedozwolona"},
    {ENOENT, "nie ma takiego pliku ani folderu"},
    {ENOTDIR, "część ścieżki nie jest folderem"},
    {EISDIR, "to jest folder"},
    {EEXIST, "plik już istnieje"},
    {EROFS, "system plików jest tylko do odczytu"},
    {ENOSPC, "brak miejsca na dysku"},
#ifdef EDQUOT
    {EDQUOT, "przekroczony przydział miejsca na dysku"},
#endif
    {EFBIG, "plik byłby za duży (limit rozmiaru pliku)"},
    {ENAMETOOLONG, "nazwa pliku jest za długa"},
#ifdef ELOOP
    {ELOOP, "za dużo dowiązań w ścieżce"},
#endif
    {EIO, "błąd odczytu lub zapisu na urządzeniu"},
    {EBUSY, "urządzenie lub plik jest zajęty"},
#ifdef ETXTBSY
    {ETXTBSY, "plik jest zajęty przez inny program"},
#endif
    {EAGAIN, "zasób jest chwilowo niedostępny"},
    {ENXIO, "nie ma takiego urządzenia"},
    {ENODEV, "nie ma takiego urządzenia"},
    {EMFILE, "program otworzył za dużo plików"},
    {ENFILE, "system otworzył za dużo plików"},
    {ENOMEM, "brak pamięci"},
    {EXDEV, "plik jest na innym dysku"},
    {EINVAL, "nieprawidłowa nazwa lub operacja"},
    {EBADF, "plik nie jest otwarty"},
    {EINTR, "operację przerwał sygnał"},
};

} // namespace

QString systemReason(int error)
{
    for (const SystemReasonText& r : kSystemReasons)
        if (r.error == error)
            return QString::fromUtf8(r.text);
    return QStringLiteral("błąd systemu nr %1").arg(error);
}

QString fileDeviceReason(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::NoError:
        return QStringLiteral("nieznany błąd");
    case QFileDevice::ReadError:
        return QStringLiteral("błąd odczytu");
    case QFileDevice::WriteError:
        return QStringLiteral("błąd zapisu");
    case QFileDevice::ResourceError:
        return systemReason(ENOSPC);
    case QFileDevice::PermissionsError:
        return systemReason(EACCES);
    case QFileDevice::OpenError:
        return QStringLiteral("nie można otworzyć pliku");
    case QFileDevice::RenameError:
        return QStringLiteral("nie można zmienić nazwy pliku");
    case QFileDevice::RemoveError:
        return QStringLiteral("nie można usunąć pliku");
    default:
        return QStringLiteral("błąd pliku nr %1").arg(static_cast<int>(file.error()));
    }
}

#ifdef Q_OS_UNIX

QByteArray readRegularFile(const QString& path, qint64 limit, FileFacts* facts)
{
    const QByteArray native = QFile::encodeName(path);
    // Look before opening: opening a serial device alone may raise its control lines.
    struct stat before {};
    if (::stat(native.constData(), &before) != 0)
        fail(path, systemReason(errno));
    if (!S_ISREG(before.st_mode))
        fail(path, kNotRegularFile);
    struct stat st {};
    const Descriptor fd = openRegular(path, O_RDONLY, st);
    if (facts) {
        facts->mode = static_cast<unsigned>(st.st_mode & 07777);
        facts->owner = static_cast<unsigned>(st.st_uid);
    }
    QByteArray bytes;
    char buffer[4096];
    while (limit < 0 || bytes.size() < limit) {
        const size_t want = limit < 0
            ? sizeof buffer
            : static_cast<size_t>(std::min<qint64>(qint64(sizeof buffer), limit - bytes.size()));
        const ssize_t n = ::read(fd.get(), buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(path, systemReason(errno));
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isRegularOrNew(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return S_ISREG(st.st_mode);
    // A dangling link is not new: writing through it would make a file somewhere else.
    struct stat link {};
    return errno == ENOENT && ::lstat(QFile::encodeName(path).constData(), &link) != 0;
}

void requireOutputOfKind(const QString& path, const QString& extension)
{
    const QByteArray native = QFile::encodeName(path);
    if (!isRegularOrNew(path))
        fail(path, kNotRegularFile);
    const Place place = placeOf(native);
    if (extensionOf(place.name) != extension.toLower().toUtf8())
        fail(path, QStringLiteral("nazwa pliku musi kończyć się na .%1").arg(extension));
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
        first.st_ino == second.st_ino;
}

void saveStreamed(const QString& path, const Contents& contents, const Writer& writer)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat old {};
    const bool exists = ::stat(native.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        fail(path, systemReason(errno));
    // A link that leads nowhere is no new file: the save would replace the link, or make a
    // file wherever it points, instead of the file it was meant to name.
    if (!exists && !isRegularOrNew(path))
        fail(path, kNotRegularFile);
    if (exists) {
        if (!S_ISREG(old.st_mode))
            fail(path, kNotRegularFile);
        // A write-protected file stays protected: the rename would replace it all the same.
        if (::access(native.constData(), W_OK) != 0)
            fail(path, systemReason(errno));
    }
    const Place place = placeOf(native);
    requireSameKindThroughLink(path, native, place);
    removeAbandonedTemporaries(place);

    // A new name in the same folder (the rename must not cross file systems), made by us alone.
    QByteArray temporary;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = place.folder + '/' + temporaryPrefix(place.name) +
            QByteArray::number(QRandomGenerator::global()->generate(), 36);
        created = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (created < 0 && errno != EEXIST)
            fail(path, systemReason(errno));
    }
    if (created < 0)
        fail(path, systemReason(EEXIST));
    Descriptor fd(created);
    // Held until the rename: the mark of a save still running (see removeAbandonedTemporaries).
    ::flock(fd.get(), LOCK_EX);
    const auto abandon = [&](int error) {
        fd.close();
        ::unlink(temporary.constData());
        fail(path, systemReason(error));
    };

    if (exists) {
        // The old file's permissions, and its owner where we may give it one.
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            abandon(errno);
        if (::geteuid() == 0 && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Not fatal: the file keeps its permissions, only its owner becomes root.
        }
    }
    int writeError = 0;
    const PieceWriter writeAll = [&](const char* data, qint64 size) {
        auto left = static_cast<size_t>(size);
        while (left > 0) {
            const ssize_t n = writer(fd.get(), data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : ENOSPC;
                return false;
            }
            data += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    };
    bool complete = false;
    try {
        complete = contents(writeAll);
    } catch (const FileError&) {
        // The contents could not be had (the journal went unreadable): nothing replaces the file.
        fd.close();
        ::unlink(temporary.constData());
        throw;
    }
    if (writeError != 0)
        abandon(writeError);
    if (!complete)
        abandon(EIO);
    if (::fsync(fd.get()) != 0)
        abandon(errno);
    if (!fd.close()) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, systemReason(error));
    }
    const QByteArray target = place.folder + '/' + place.name;
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(path, systemReason(error));
    }
    // The rename itself reaches the disk with the folder.
    Descriptor folder(::open(place.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

void saveStreamed(const QString& path, const Contents& contents) { saveStreamed(path, contents, systemWrite); }

void saveAtomically(const QString& path, const QByteArray& contents, const Writer& writer)
{
    saveStreamed(
        path, [&contents](const PieceWriter& write) { return write(contents.constData(), contents.size()); }, writer);
}

void saveAtomically(const QString& path, const QByteArray& contents) { saveAtomically(path, contents, systemWrite); }

void saveRecordAtomically(const QString& path, const QByteArray& record, const Writer& writer)
{
    QByteArray contents = record;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > record.size())
        contents += readRegularFile(path).mid(record.size());
    saveAtomically(path, contents, writer);
}

void saveRecordAtomically(const QString& path, const QByteArray& record)
{
    saveRecordAtomically(path, record, systemWrite);
}

std::unique_ptr<QFile> openForAppend(const QString& path)
{
    if (!isRegularOrNew(path))
        fail(path, kNotRegularFile);
    struct stat st {};
    Descriptor fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT, st);
    // Only the open had to be non-blocking; the trace's writes are ordinary ones.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd.get(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        fail(path, fileDeviceReason(*file));
    fd.release();
    return file;
}

#else // not a Unix: Qt's own safe save, without the checks only a Unix needs

QByteArray readRegularFile(const QString& path, qint64 limit, FileFacts* facts)
{
    if (!isRegularFile(path))
        fail(path, kNotRegularFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, fileDeviceReason(file));
    if (facts)
        *facts = {};
    return limit < 0 ? file.readAll() : file.read(limit);
}

bool isRegularFile(const QString& path) { return QFileInfo(path).isFile(); }

bool isRegularOrNew(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() || (!info.exists() && !info.isSymLink());
}

void requireOutputOfKind(const QString& path, const QString& extension)
{
    if (!isRegularOrNew(path))
        fail(path, kNotRegularFile);
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    if (QFileInfo(target).suffix().compare(extension, Qt::CaseInsensitive) != 0)
        fail(path, QStringLiteral("nazwa pliku musi kończyć się na .%1").arg(extension));
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

void saveAtomically(const QString& path, const QByteArray& contents, const Writer&) { saveAtomically(path, contents); }

void saveStreamed(const QString& path, const Contents& contents, const Writer&) { saveStreamed(path, contents); }

void saveStreamed(const QString& path, const Contents& contents)
{
    if (QFileInfo::exists(path) && !isRegularFile(path))
        fail(path, kNotRegularFile);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, fileDeviceReason(file));
    const bool complete = contents([&file](const char* data, qint64 size) { return file.write(data, size) == size; });
    if (!complete || !file.commit())
        fail(path, fileDeviceReason(file));
}

void saveAtomically(const QString& path, const QByteArray& contents)
{
    saveStreamed(path, [&contents](const PieceWriter& write) { return write(contents.constData(), contents.size()); });
}

void saveRecordAtomically(const QString& path, const QByteArray& record, const Writer&)
{
    saveRecordAtomically(path, record);
}

void saveRecordAtomically(const QString& path, const QByteArray& record)
{
    QByteArray contents = record;
    if (isRegularFile(path) && QFileInfo(path).size() > record.size())
        contents += readRegularFile(path).mid(record.size());
    saveAtomically(path, contents);
}

std::unique_ptr<QFile> openForAppend(const QString& path)
{
    if (!isRegularOrNew(path))
        fail(path, kNotRegularFile);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        fail(path, fileDeviceReason(*file));
    return file;
}

#endif

} // namespace nx410::files
