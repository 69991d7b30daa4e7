#include "base/printable.h"

namespace nx410 {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // a byte b >= 0x80 that is not UTF-8 reads as U+DC00 + b

} // namespace

QString printableName(const QString& name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        int byte = -1;
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))
            byte = u;
        else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF)
            byte = u - kEscapeBase;
        if (byte < 0)
            text.append(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text;
}

QString forMessage(const QString& value)
{
    // Cut before escaping, so that a megabyte of control characters costs no megabyte of work;
    // the escapes of what is kept may make the text somewhat longer than the limit.
    QString kept = value;
    if (value.size() > kShownValueLimit) {
        const qsizetype head = kShownValueLimit / 2;
        const qsizetype tail = kShownValueLimit - head - 1;
        QStringView start = QStringView(value).left(head);
        QStringView end = QStringView(value).right(tail);
        // Never split a surrogate pair.
        if (!start.isEmpty() && start.back().isHighSurrogate())
            start.chop(1);
        if (!end.isEmpty() && end.front().isLowSurrogate())
            end = end.mid(1);
        kept = start.toString() + QStringLiteral("…") + end.toString();
    }
    return printableName(kept);
}

} // namespace nx410
