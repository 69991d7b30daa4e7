#include "link/trace.h"

#include "link/errors.h"

#include <QDateTime>

namespace nx410 {

Trace::Trace(const QString& path) : file_(path)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw FileError(QStringLiteral("%1: %2").arg(path, file_.errorString()));
}

QString Trace::formatBurst(char direction, const QByteArray& bytes, uint32_t secret, bool dropped)
{
    QString line(QChar::fromLatin1(direction));
    if (dropped)
        line += QStringLiteral(" (dropped)");
    for (int i = 0; i < bytes.size(); ++i) {
        const bool masked = i < 32 ? (secret >> i) & 1u : secret == kAllSecret;
        line += masked ? QStringLiteral(" **")
                       : QStringLiteral(" %1").arg(static_cast<uint8_t>(bytes[i]), 2, 16, QChar('0')).toUpper();
    }
    return line;
}

void Trace::sent(const QByteArray& bytes, uint32_t secret)
{
    if (!bytes.isEmpty())
        write(formatBurst('>', bytes, secret));
}

void Trace::received(const QByteArray& bytes, uint32_t secret, bool dropped)
{
    if (!bytes.isEmpty())
        write(formatBurst('<', bytes, secret, dropped));
}

void Trace::note(const QString& text) { write(QStringLiteral("! ") + text); }

void Trace::write(const QString& line)
{
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    file_.write((stamp + QChar(' ') + line + QChar('\n')).toUtf8());
    file_.flush();
}

} // namespace nx410
