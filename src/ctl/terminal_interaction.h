#pragma once
// The command line's side of the Interaction: messages are printed, the operator PIN comes
// from the first line of standard input, and there are no dialogs.

#include "link/interaction.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

namespace nx410::ctl {

class TerminalInteraction : public Interaction {
public:
    // Questions are asked only when standard input is a terminal (see setInteractive()).
    TerminalInteraction(QTextStream& out, QTextStream& err, QTextStream& in);

    // Messages of a programming action go to standard output; the support detail to standard error.
    void message(const QString& text, const QString& detail = {}) override;
    // The reason and the fix go to standard error right under the message, before the details.
    void messageWithReason(const QString& text, const QString& reason, const QString& detail) override;
    // The first line of standard input, read once; later exchanges of the same run reuse it.
    PinAnswer askPin() override;
    // The new operator PIN of the factory command, read as the operator PIN is (a line of
    // standard input, hidden at a terminal, "Nowy kod PIN: "); nothing when none came. The
    // core judges it (frequency::newPinProblem).
    std::optional<QString> readNewPin();
    // The same PIN typed again: the next line, hidden, "Powtórz nowy kod PIN: ".
    std::optional<QString> readNewPinAgain();
    // At a terminal: the question on standard error with "[t/N]", the answer a line of standard
    // input ("t" or "tak" for yes, anything else no). Elsewhere nobody can answer: no, unasked.
    bool askYesNo(const QString& question) override;
    // Someone at a terminal can answer questions (standard input is one, unless set otherwise).
    bool interactive() const { return interactive_; }
    void setInteractive(bool interactive) { interactive_ = interactive; }
    std::optional<QString> chooseOpenFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const FileDialogRequest&) override { return std::nullopt; }
    // The progress line has steps of its own (exchangeStep); the window's progress texts are
    // not repeated on it.
    void showProgress(const QString&) override {}
    // The version reply shows on the progress line.
    void showVersion(const QString& text) override;
    void setBusy(bool) override {}
    // On the progress line, when there is one: the step and the seconds left.
    void exchangeStep(const ExchangeStep& step) override;
    // The progress line ends with the result.
    void actionEnding(const ProgramResult& outcome) override;

    // Standard error is a terminal: programming actions keep one line there up to date (the
    // step, the seconds left, then the result). Off, nothing is added to standard error.
    void setProgressLine(bool on) { progressLine_ = on; }

    // While set, messages are field-rule messages of a load: they go to standard error.
    void setRuleMessages(bool rules) { rules_ = rules; }
    int messageCount() const { return messages_; }

private:
    // One line of standard input, not echoed at a terminal (the prompt then on standard error).
    std::optional<QString> readHiddenLine(const char* prompt);
    // The progress line redrawn in place (carriage return, cleared to its end).
    void drawProgress();
    // The progress line emptied, so that a prompt or a message starts at the line's start.
    void clearProgress();

    QTextStream& out_;
    QTextStream& err_;
    QTextStream& in_;
    bool rules_ = false;
    bool interactive_ = false;
    bool pinRead_ = false;
    PinAnswer pin_;
    int messages_ = 0;
    bool progressLine_ = false;
    bool progressShown_ = false;
    ExchangeStep step_;
    QString version_;
    QElapsedTimer stepStarted_;
    QTimer ticker_; // counts the seconds down while a wait runs (the wait keeps events running)
};

} // namespace nx410::ctl
