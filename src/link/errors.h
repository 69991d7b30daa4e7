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
    SerialPortError(const QString& text, const QString& detail = {}) : Error(text), detail_(detail) {}
    // The system's own reason (device path, errno text, a hint); shown as the message box detail.
    const QString& detail() const { return detail_; }

private:
    QString detail_;
};

// A settings file or config.dat could not be read or written.
class FileError : public Error {
public:
    using Error::Error;
};

} // namespace nx410
