#include "ctl/terminal_interaction.h"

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

PinAnswer TerminalInteraction::askPin()
{
    if (!pinRead_) {
        pinRead_ = true;
        QString line;
        if (!in_.readLineInto(&line)) {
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
