#pragma once
// The model behind every masked field. A mask has three parts, "pattern;save;blank":
//   pattern  0 required digit, 9 optional digit, L required letter, l optional letter,
//            A required letter or digit, a optional letter or digit, C required character,
//            c optional character, > capitals from here on, < small letters, <> no case change,
//            \x the next character as a fixed one; anything else is a fixed character shown in
//            the field (the "." of "000.0000");
//   save     "1": the fixed characters are part of the text (every mask in this program);
//   blank    the character shown in an empty position ("_", "0" or a blank).
// The field's state is its shown text. Its plain text is the shown text with every blank
// character replaced by a blank, so with the blank character "0" a 0 digit reads as a blank.

#include <QChar>
#include <QString>
#include <vector>

namespace nx410 {

class MaskedField {
public:
    explicit MaskedField(const QString& mask = QStringLiteral("c"));

    const QString& mask() const { return mask_; }
    int length() const { return static_cast<int>(positions_.size()); }
    QChar blank() const { return blank_; }

    bool isLiteral(int pos) const;
    bool isRequired(int pos) const;
    bool isEmpty(int pos) const;
    // The first required position that is empty, or -1 when all are filled.
    int firstEmptyRequired() const;

    // A text set by the program is placed position by position: a blank becomes an empty
    // position, fixed positions keep their character, anything else is taken as it is
    // (a loaded file may bring characters that typing would refuse). Extra characters are dropped.
    void setText(const QString& text);
    const QString& shownText() const { return shown_; }
    QString plainText() const;

    // Typing. `accepts` says whether c may go into position pos; `normalise` applies the case
    // rule of that position.
    bool accepts(int pos, QChar c) const;
    QChar normalise(int pos, QChar c) const;
    // Puts a typed character into pos (after normalising); false when refused.
    bool type(int pos, QChar c);
    void clear(int pos);
    void clearAll();
    // The next editable position at or after pos, or length() when none.
    int nextEditable(int pos) const;
    // The last editable position before pos, or -1 when none.
    int previousEditable(int pos) const;

private:
    enum class Kind { Literal, Digit, Letter, LetterOrDigit, Any };
    enum class Case { Keep, Upper, Lower };
    struct Position {
        Kind kind;
        bool required;
        Case letterCase;
        QChar literal;
    };

    QString mask_;
    std::vector<Position> positions_;
    QChar blank_ = QChar('_');
    QString shown_;
};

} // namespace nx410
