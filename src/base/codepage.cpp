#include "base/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstdint>

namespace nx410 {

namespace {

// Bytes 0x80-0xFF of Windows-1250 (below 0x80 it is ASCII). The five bytes the code page leaves
// unassigned read as the C1 control of the same number, as the system's converter reads them.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

struct Encoding {
    char16_t unicode;
    uint8_t byte;
};

// The high half sorted by character, for the way back.
std::array<Encoding, 128> makeEncodings()
{
    std::array<Encoding, 128> table{};
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        table[i] = {kHighHalf[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(table.begin(), table.end(), [](const Encoding& a, const Encoding& b) { return a.unicode < b.unicode; });
    return table;
}

const std::array<Encoding, 128> kEncodings = makeEncodings();

// The byte of a character the code page has, or -1.
int byteOf(char16_t c)
{
    if (c < 0x80)
        return c;
    const auto* const it = std::lower_bound(kEncodings.begin(), kEncodings.end(), c,
                                            [](const Encoding& e, char16_t u) { return e.unicode < u; });
    return it != kEncodings.end() && it->unicode == c ? it->byte : -1;
}

// The system converter's answer for texts with characters outside the code page; kept as it
// was so that such texts are stored exactly as before.
QByteArray toCp1250BySystem(const QString& text)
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

} // namespace

// Texts of the code page (every text a file or the line gives us, and all that can be typed
// into the fields in practice) go through the table: the system converter costs a lookup by
// name for every call, which made loading a record a hundred times slower than it need be.
QByteArray toCp1250(const QString& text)
{
    QByteArray bytes(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteOf(text[i].unicode());
        if (b < 0)
            return toCp1250BySystem(text);
        bytes[i] = static_cast<char>(b);
    }
    return bytes;
}

QString fromCp1250(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        text[i] = QChar(b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80]);
    }
    return text;
}

} // namespace nx410
