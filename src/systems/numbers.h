#pragma once
// Reading numbers out of field texts. A text that should hold a number and does not raises
// InvalidNumber naming the field, which stops the running action before anything is sent.

#include "base/errors.h"

#include <QString>

namespace nx410 {

// A panel's field that does not hold a number; `field` is its objectName.
class FieldNotANumber : public InvalidNumber {
public:
    FieldNotANumber(const QString& text, const QString& field) : InvalidNumber(text), field_(field) {}
    const QString& field() const { return field_; }

private:
    QString field_;
};

// Leading blanks skipped, then decimal digits to the end (leading zeros allowed); anything
// else, a trailing blank included, fails. The readers that name a field raise FieldNotANumber.
int readStrict(const QString& text, const QString& field);
// As readStrict, but gives nothing instead of raising.
bool tryReadStrict(const QString& text, int& value);
// The number at the start of the text: leading blanks skipped, digits read while they last;
// a text without digits reads as 0.
int readLenient(const QString& text);
// The first character as one decimal digit.
int readFirstDigit(const QString& text, const QString& field);

} // namespace nx410
