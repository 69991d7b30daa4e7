#include "ctl/terminal_interaction.h"

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace nx410::ctl {

void TerminalInteraction::message(const QString& text, const QString& detail)
{
    ++messages_;
    QTextStream& to = rules_ ? err_ : out_;
    to << text << '\n';
    to.flush();
    if (!detail.isEmpty()) {
        err_ << detail << '\n';
        err_.flush();
    }
}

namespace {

// While it lives, what is typed at the terminal is not echoed (the PIN is never shown).
class HiddenInput {
public:
    HiddenInput()
    {
#ifdef Q_OS_UNIX
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
#endif
    }
    ~HiddenInput()
    {
#ifdef Q_OS_UNIX
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
#endif
    }
    bool active() const { return active_; }

private:
#ifdef Q_OS_UNIX
    termios saved_{};
#endif
    bool active_ = false;
};

} // namespace

PinAnswer TerminalInteraction::askPin()
{
    if (!pinRead_) {
        pinRead_ = true;
        QString line;
        HiddenInput hidden;
        if (hidden.active()) {
            err_ << "Kod PIN: ";
            err_.flush();
        }
        const bool read = in_.readLineInto(&line);
        if (hidden.active()) {
            err_ << '\n';
            err_.flush();
        }
        if (!read) {
            pin_ = {PinAnswer::Kind::Cancel, {}};
        } else {
            // As in the dialog: four characters, unfilled positions read as blanks.
            if (line.endsWith('\r'))
                line.chop(1);
            pin_ = {PinAnswer::Kind::Ok, line.left(4).leftJustified(4, QChar(' '))};
        }
    }
    return pin_;
}

} // namespace nx410::ctl
