// Arbitrary masks, texts and typing: the shown text always has one character per position,
// fixed characters never change, and the plain text is the shown text with blanks.
#include "systems/masked_field.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t maskLength = std::min<size_t>(data[0] % 16, size - 1);
    const QString mask =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(maskLength));
    nx410::MaskedField field(mask);
    const QString fixed = field.shownText();

    size_t i = 1 + maskLength;
    while (i + 1 < size) {
        const uint8_t op = data[i];
        const QChar c = QChar::fromLatin1(static_cast<char>(data[i + 1]));
        const int pos = static_cast<int>(op >> 2) - 4; // also before and past the field
        switch (op & 3) {
        case 0:
            field.type(pos, c);
            break;
        case 1:
            field.clear(pos);
            break;
        case 2:
            field.setText(QString(8, c));
            break;
        case 3:
            if (field.nextEditable(pos) > field.length() || field.previousEditable(pos) < -1)
                std::abort();
            break;
        }
        i += 2;
        const QString shown = field.shownText();
        if (shown.size() != field.length() || field.plainText().size() != field.length())
            std::abort();
        for (int p = 0; p < field.length(); ++p) {
            if (field.isLiteral(p) && shown[p] != fixed[p])
                std::abort();
            if (shown[p] == field.blank() && field.plainText()[p] != QChar(' '))
                std::abort();
        }
        const int empty = field.firstEmptyRequired();
        if (empty < -1 || empty >= field.length())
            std::abort();
    }
    return 0;
}
