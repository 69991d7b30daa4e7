#pragma once
// Everything that asks the user something or tells the user something goes through this one
// interface: message boxes, the PIN dialog, the file dialogs, what the running action is doing,
// the transmitter's version and whether the user may act meanwhile. The window implements it with Qt dialogs, nx410ctl
// with the terminal, tests with a script that answers and records.

#include <QString>
#include <optional>

namespace nx410 {

struct ProgramResult;

// What the PIN dialog ended with.
struct PinAnswer {
    enum class Kind { Ok, Cancel, Closed };
    Kind kind = Kind::Closed;
    QString text; // with Ok: the field's text, unfilled positions as blanks
};

// A file dialog's setup: filter "name|*.ext", default extension, folder, proposed name.
struct FileDialogRequest {
    QString filter;
    QString defaultSuffix;
    QString directory;
    QString fileName;
};

// Where a programming action stands, for a front end that shows more than the progress text
// (nx410ctl's progress line): the step now under way and the known waits still ahead.
struct ExchangeStep {
    enum class Kind {
        Version, // the version query and its wait
        Pin, // the operator PIN's wait for the acknowledgement
        ManufacturerCode, // the manufacturer code's wait for the acknowledgement
        Programming, // block `block` of `blocks`: its refresh, send and echo
    };
    Kind kind = Kind::Version;
    int block = 0; // with Programming: 1..blocks
    int blocks = 0; // the blocks of the action
    int msLeft = 0; // real milliseconds of the waits still ahead (typing a PIN is not counted)
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // A modal message box with an OK button. `detail` is extra text for support, never a
    // replacement for the message itself.
    virtual void message(const QString& text, const QString& detail = {}) = 0;
    // The same, with the reason and the fix in plain words right under the text (a port that
    // cannot be opened: why, and what to do). Where there is no place under the text, they
    // lead the details.
    virtual void messageWithReason(const QString& text, const QString& reason, const QString& detail)
    {
        message(text, reason.isEmpty() ? detail : detail.isEmpty() ? reason : reason + QStringLiteral("\n\n") + detail);
    }
    // A question answered "Tak" or "Nie"; true for "Tak". Nie is the safe answer: it is the
    // default button, what closing the question means, and what a front end that cannot ask
    // (no one at a terminal) answers.
    virtual bool askYesNo(const QString& /*question*/) { return false; }
    // The PIN dialog "Podaj kod PIN", shown afresh each time.
    virtual PinAnswer askPin() = 0;
    // The new operator PIN of the factory programming typed a second time, hidden as the
    // first, so that a typing mistake cannot lock the operator out of the transmitter: Ok with
    // the text typed (the caller compares), Cancel or Closed when the user gave up. A front
    // end that cannot ask answers Cancel, and nothing is sent.
    virtual PinAnswer askNewPinAgain() { return {PinAnswer::Kind::Cancel, {}}; }
    // File dialogs; nullopt when the user cancels.
    virtual std::optional<QString> chooseOpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> chooseSaveFile(const FileDialogRequest& request) = 0;

    // What the running action is doing now ("Weryfikacja kodu..."); an empty text when it has
    // nothing to say any more, and always once it ends.
    virtual void showProgress(const QString& text) = 0;
    // The transmitter's version reply while an exchange runs; an empty text once it ends.
    virtual void showVersion(const QString& text) = 0;
    // The main window is disabled for the whole of a programming action.
    virtual void setBusy(bool busy) = 0;
    // A programming action's outcome, told by the action layer once it is journaled, just
    // before its final message is shown (or as the action ends without one). nx410ctl ends its
    // progress line with it; others need not listen.
    virtual void actionEnding(const ProgramResult& /*outcome*/) {}
    // Each step of a programming action as it begins. The window shows enough with the
    // progress text (showProgress); others need not listen.
    virtual void exchangeStep(const ExchangeStep& /*step*/) {}
};

} // namespace nx410
