/*
 * Turns an edit mask into a list of positions and keeps a shown text with exactly one character
 * for each of them. The constructor fixes the positions, and every later change only replaces
 * characters in the shown text. Typed characters pass through accepts and normalise, while setText
 * skips both checks. Emptiness is not stored separately: a position is empty when it shows the
 * blank character.
 */
#include "systems/masked_field.h"

#include <QStringList>
#include <algorithm>

namespace nx410 {

MaskedField::MaskedField(const QString& mask) : mask_(mask)
{
    QString pattern = mask;
    const QStringList parts = mask.split(QChar(';'));
    if (parts.size() >= 3) {
        const QString& blankPart = parts.last();
        blank_ = blankPart.isEmpty() ? QChar(' ') : blankPart[0];
        // Only the last two parts are save and blank, so a semicolon inside the pattern survives:
        // "0;0;1;_" gives the pattern "0;0".
        pattern = parts.mid(0, parts.size() - 2).join(QChar(';'));
    } else if (parts.size() == 2) {
        pattern = parts[0];
    }

    Case letterCase = Case::Keep;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '>') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '<') {
                letterCase = Case::Keep;
                ++i;
            } else {
                letterCase = Case::Upper;
            }
            continue;
        }
        if (c == '<') {
            letterCase = Case::Lower;
            continue;
        }
        // Starts as a fixed character showing itself; the cases below replace it for mask codes.
        Position p{Kind::Literal, false, letterCase, c};
        switch (c.unicode()) {
        case '0':
            p = {Kind::Digit, true, letterCase, {}};
            break;
        case '9':
            p = {Kind::Digit, false, letterCase, {}};
            break;
        case 'L':
            p = {Kind::Letter, true, letterCase, {}};
            break;
        case 'l':
            p = {Kind::Letter, false, letterCase, {}};
            break;
        case 'A':
            p = {Kind::LetterOrDigit, true, letterCase, {}};
            break;
        case 'a':
            p = {Kind::LetterOrDigit, false, letterCase, {}};
            break;
        case 'C':
            p = {Kind::Any, true, letterCase, {}};
            break;
        case 'c':
            p = {Kind::Any, false, letterCase, {}};
            break;
        // The next character is consumed as fixed text, so "\0" shows a 0 instead of asking for a
        // digit. A backslash at the very end stands for itself.
        case '\\':
            if (i + 1 < pattern.size())
                p.literal = pattern[++i];
            break;
        default:
            break;
        }
        positions_.push_back(p);
    }
    shown_.resize(length());
    for (int i = 0; i < length(); ++i)
        shown_[i] = positions_[i].kind == Kind::Literal ? positions_[i].literal : blank_;
}

bool MaskedField::isLiteral(int pos) const
{
    return pos >= 0 && pos < length() && positions_[pos].kind == Kind::Literal;
}

bool MaskedField::isRequired(int pos) const { return pos >= 0 && pos < length() && positions_[pos].required; }

// With the blank character "0" a typed 0 also counts as empty, so firstEmptyRequired reports a
// required position that holds it.
bool MaskedField::isEmpty(int pos) const
{
    return !isLiteral(pos) && pos >= 0 && pos < length() && shown_[pos] == blank_;
}

int MaskedField::firstEmptyRequired() const
{
    for (int i = 0; i < length(); ++i)
        if (isRequired(i) && isEmpty(i))
            return i;
    return -1;
}

// Fixed positions use up a character of the text too: for "000.0000" the fourth character is
// skipped and the "." stays. Positions beyond the end of a short text become empty.
void MaskedField::setText(const QString& text)
{
    for (int i = 0; i < length(); ++i) {
        if (positions_[i].kind == Kind::Literal) {
            shown_[i] = positions_[i].literal;
            continue;
        }
        const QChar c = i < text.size() ? text[i] : QChar(' ');
        shown_[i] = c == ' ' ? blank_ : c;
    }
}

// With the blank character "0", a shown "100" comes back as "1" and two blanks.
QString MaskedField::plainText() const
{
    QString plain = shown_;
    for (QChar& c : plain)
        if (c == blank_)
            c = QChar(' ');
    return plain;
}

// Digits are only 0 to 9, but letters include accented ones. Case is not checked here, because
// type corrects it afterwards.
bool MaskedField::accepts(int pos, QChar c) const
{
    if (pos < 0 || pos >= length())
        return false;
    switch (positions_[pos].kind) {
    case Kind::Literal:
        return false;
    case Kind::Digit:
        return c >= '0' && c <= '9';
    case Kind::Letter:
        return c.isLetter();
    case Kind::LetterOrDigit:
        return c.isLetter() || (c >= '0' && c <= '9');
    case Kind::Any:
        return !c.isNull() && c.isPrint();
    }
    return false;
}

QChar MaskedField::normalise(int pos, QChar c) const
{
    if (pos < 0 || pos >= length())
        return c;
    switch (positions_[pos].letterCase) {
    case Case::Upper:
        return c.toUpper();
    case Case::Lower:
        return c.toLower();
    case Case::Keep:
        break;
    }
    return c;
}

// The check comes first, so a refused character changes nothing and pos is known to be in range
// when the text is written.
bool MaskedField::type(int pos, QChar c)
{
    if (!accepts(pos, c))
        return false;
    shown_[pos] = normalise(pos, c);
    return true;
}

void MaskedField::clear(int pos)
{
    if (pos >= 0 && pos < length() && !isLiteral(pos))
        shown_[pos] = blank_;
}

void MaskedField::clearAll()
{
    for (int i = 0; i < length(); ++i)
        clear(i);
}

// For "000.0000", position 3 moves on to 4.
int MaskedField::nextEditable(int pos) const
{
    int p = std::clamp(pos, 0, length());
    while (p < length() && isLiteral(p))
        ++p;
    return p;
}

// Looks strictly before pos: in "000.0000" position 4 steps over the "." to 2, and position 0
// gives -1.
int MaskedField::previousEditable(int pos) const
{
    int p = std::clamp(pos, 0, length()) - 1;
    while (p >= 0 && isLiteral(p))
        --p;
    return p;
}

} // namespace nx410
