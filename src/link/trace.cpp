/*
 * Appends one time-stamped line per burst, its bytes in hex, to a file opened once in the
 * constructor. Bursts and notes all pass through write, which runs on the caller's thread. The
 * first failure is stored in failure_ and silences every later line.
 */
#include "link/trace.h"

#include "base/errors.h"
#include "base/files.h"

#include <QDateTime>

#include <cerrno>
#include <cstdint>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace nx410 {

Trace::Trace(const QString& path) : path_(path), file_(files::openForAppend(path)) {}

QString Trace::formatBurst(char direction, const QByteArray& bytes, const std::vector<bool>& mask, bool dropped)
{
    QString line(QChar::fromLatin1(direction));
    if (dropped)
        line += QStringLiteral(" (dropped)");
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Bytes past the end of a short mask print unmasked, so hiding a byte needs a flag at its
        // own index.
        const bool masked = i < qsizetype(mask.size()) && mask[static_cast<std::size_t>(i)];
        // The cast keeps bytes above 127 from turning negative: 224 prints as E0, 6 as 06.
        line += masked ? QStringLiteral(" **")
                       : QStringLiteral(" %1").arg(static_cast<uint8_t>(bytes[i]), 2, 16, QChar('0')).toUpper();
    }
    return line;
}

void Trace::sent(const QByteArray& bytes, const std::vector<bool>& mask)
{
    if (!bytes.isEmpty())
        write(formatBurst('>', bytes, mask));
}

void Trace::received(const QByteArray& bytes, const std::vector<bool>& mask, bool dropped)
{
    if (!bytes.isEmpty())
        write(formatBurst('<', bytes, mask, dropped));
}

void Trace::note(const QString& text) { write(QStringLiteral("! ") + text); }

void Trace::write(const QString& line)
{
    if (!failure_.isEmpty())
        return;
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    const QByteArray bytes = (stamp + QChar(' ') + line + QChar('\n')).toUtf8();
#ifdef Q_OS_UNIX
    // Straight to the descriptor, so that a write that fails says why (its errno).
    const char* data = bytes.constData();
    auto left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        // A write may take only part of the line, so the loop resumes at the first unwritten byte.
        const ssize_t n = ::write(file_->handle(), data, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero sets no errno, so EIO stands in.
        if (n <= 0) {
            failed(files::systemReason(n < 0 ? errno : EIO));
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
#else
    if (file_->write(bytes) != bytes.size() || !file_->flush())
        failed(files::fileDeviceReason(*file_));
#endif
}

void Trace::failed(const QString& reason)
{
    // Set before report_ runs, so a trace call made from the callback returns at once.
    failure_ = path_ + QStringLiteral(": ") + reason;
    if (report_)
        report_(failure_);
}

} // namespace nx410
