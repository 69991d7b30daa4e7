#include "link/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace nx410 {

QByteArray toCp1250(const QString& text)
{
    QStringEncoder encoder("windows-1250", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    // One byte per character, whatever the encoder made of a character it cannot represent.
    if (bytes.size() != text.size()) {
        bytes.clear();
        for (QChar c : text) {
            QStringEncoder one("windows-1250", QStringConverter::Flag::Stateless);
            const QByteArray b = one.encode(QString(c));
            bytes.append(b.size() == 1 ? b[0] : '?');
        }
    }
    return bytes;
}

QString fromCp1250(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1250", QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    return text;
}

} // namespace nx410
