#include "systems/series.h"
#include "link/printable.h"

#include "link/errors.h"
#include "settings/files.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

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

NextNumber nextNumber(const QString& shown, const TransmitterNumberSpec& notation, int width)
{
    if (shown.isEmpty())
        return {NextNumber::Outcome::NotANumber, {}};
    long long value = 0;
    for (const QChar c : shown) {
        // Fields whose blank character is 0 show an empty position as 0; anything else that
        // is no digit of the base (a "_" of an empty required position) is no number.
        const int digit = c == QLatin1Char(' ') ? 0 : c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1;
        if (digit < 0 || digit >= notation.base)
            return {NextNumber::Outcome::NotANumber, {}};
        value = value * notation.base + digit;
    }
    if (value >= notation.highest)
        return {NextNumber::Outcome::AtTop, {}};
    return {NextNumber::Outcome::Advanced,
            QStringLiteral("%1").arg(value + 1, width, notation.base, QLatin1Char('0'))};
}

NextNumber advanceTransmitterNumber(const SystemSpec& system, Panel& panel)
{
    const int field = transmitterNumberField(system);
    const NextNumber next =
        nextNumber(panel.shownText(field), system.transmitterNumber, panel.masked(field).length());
    if (next.outcome == NextNumber::Outcome::Advanced)
        panel.setText(field, next.text);
    return next;
}

SeriesFile::SeriesFile(const QString& path, Use use) : path_(path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    // The lock is on the file the name names now: a save renames a new file in, so a lock
    // taken on a file that has meanwhile been replaced is given up and taken again.
    for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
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
            throw FileError(use == Use::Series
                                ? QStringLiteral("%1: plik serii jest używany przez inne programowanie (program --next); "
                                                 "nic nie zostało wysłane, spróbuj ponownie, gdy się zakończy")
                                      .arg(forMessage(path))
                                : QStringLiteral("%1: plik serii jest używany przez programowanie (program --next); "
                                                 "plik pozostał bez zmian, spróbuj ponownie, gdy się zakończy")
                                      .arg(forMessage(path)));
        }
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

SeriesFile::Advance SeriesFile::advance(const SystemSpec& system, Panel& panel)
{
    const int field = transmitterNumberField(system);
    const QString shown = panel.shownText(field);
    const NextNumber next = advanceTransmitterNumber(system, panel);
    if (next.outcome == NextNumber::Outcome::AtTop)
        return {Advance::Outcome::AtTop, shown,
                QStringLiteral("%1: numer nadajnika %2 jest najwyższy; plik pozostał bez zmian").arg(forMessage(path_), forMessage(shown))};
    if (next.outcome == NextNumber::Outcome::NotANumber)
        return {Advance::Outcome::NotANumber, shown,
                QStringLiteral("%1: numer nadajnika „%2” nie jest liczbą; plik pozostał bez zmian").arg(forMessage(path_), forMessage(shown))};

    // Read again under the lock: the file must be exactly as the run found it.
    QByteArray now;
    try {
        now = files::readRegularFile(path_);
    } catch (const FileError& e) {
        return {Advance::Outcome::Damaged, shown,
                QStringLiteral("%1 (numer nadajnika nie został zwiększony)").arg(e.text())};
    }
    if (now.size() < system.record.size)
        return {Advance::Outcome::Damaged, shown,
                QStringLiteral("%1: plik został skrócony w trakcie programowania; numer nadajnika nie został "
                               "zwiększony, plik pozostał bez zmian")
                    .arg(forMessage(path_))};
    if (now != contents_)
        return {Advance::Outcome::Changed, shown,
                QStringLiteral("%1: plik zmienił się w trakcie programowania; numer nadajnika nie został "
                               "zwiększony, plik pozostał bez zmian")
                    .arg(forMessage(path_))};

    const QByteArray record = encodeRecord(system.record, panel);
    for (const RecordSlot& slot : system.record.entries) {
        if (slot.field != field)
            continue;
        const int length = slot.kind == RecordSlot::Kind::Text    ? 1 + slot.capacity
                           : slot.kind == RecordSlot::Kind::Check ? 1
                                                                   : 4;
        now.replace(slot.offset, length, record.mid(slot.offset, length));
    }
    try {
        files::saveAtomically(path_, now);
    } catch (const FileError& e) {
        return {Advance::Outcome::NotSaved, shown,
                QStringLiteral("%1 (numer nadajnika nie został zwiększony)").arg(e.text())};
    }
    contents_ = now;
    return {Advance::Outcome::Saved, next.text, {}};
}

} // namespace nx410
