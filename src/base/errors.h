#pragma once
// The failures a programming action or a file operation can end in. Each front end catches
// them at one boundary: the window in its event dispatch, nx410ctl in main().

#include <QString>
#include <stdexcept>

namespace nx410 {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A text that should hold a number does not ("1 5", "_2", a blank at the end).
class InvalidNumber : public Error {
public:
    using Error::Error;
};

// The serial port could not be opened or went away. Its text is shown to the user.
class SerialPortError : public Error {
public:
    SerialPortError(const QString& text, const QString& detail = {}, const QString& explanation = {})
        : Error(text), detail_(detail), explanation_(explanation)
    {
    }
    // For support: the device path, the reason, the adapters present; the message box's details.
    const QString& detail() const { return detail_; }
    // The reason and the fix in plain words, shown right under the text (empty when there is
    // nothing the user can do about it).
    const QString& explanation() const { return explanation_; }

private:
    QString detail_;
    QString explanation_;
};

// A settings file or config.dat could not be read or written.
class FileError : public Error {
public:
    using Error::Error;
};

} // namespace nx410
