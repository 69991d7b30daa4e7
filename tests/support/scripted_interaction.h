#pragma once
// An Interaction that never blocks: it records every message and status change and answers
// the PIN dialog and the file dialogs from queues the test fills.

#include "link/interaction.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nx410::testing {

class ScriptedInteraction : public Interaction {
public:
    // Answers for the next PIN dialogs; when none is queued the dialog is answered with `pin`.
    void answerPin(PinAnswer answer) { pins_.push_back(std::move(answer)); }
    void answerPinOk(const QString& text) { answerPin({PinAnswer::Kind::Ok, text}); }
    void setDefaultPin(const QString& pin) { defaultPin_ = pin; }
    // Answers for the next "Powtórz nowy kod PIN" dialogs; when none is queued the dialog is
    // answered by newPinAgainByDefault, and without it cancelled.
    void answerNewPinAgain(PinAnswer answer) { newPinsAgain_.push_back(std::move(answer)); }
    std::function<PinAnswer()> newPinAgainByDefault;
    // Answers for the next file dialogs (nullopt: the user cancels).
    void answerOpen(std::optional<QString> path) { opens_.push_back({path.has_value(), path.value_or(QString())}); }
    void answerSave(std::optional<QString> path) { saves_.push_back({path.has_value(), path.value_or(QString())}); }

    // Answers for the next yes/no questions; when none is queued the safe answer, no.
    void answerYesNo(bool yes) { answers_.push_back(yes); }

    void message(const QString& text, const QString& detail = {}) override;
    bool askYesNo(const QString& question) override;
    void messageWithReason(const QString& text, const QString& reason, const QString& detail) override;
    PinAnswer askPin() override;
    PinAnswer askNewPinAgain() override;
    std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    void showProgress(const QString& text) override;
    void showVersion(const QString& text) override;
    void setBusy(bool busy) override;

    QStringList messages;
    QStringList details;
    QStringList reasons; // one per message: what stood under its text (empty for most)
    int pinDialogs = 0;
    int newPinAgainDialogs = 0;
    QStringList questions; // every yes/no question asked, in order
    // Runs while the PIN dialog is open, before it is answered (what a user could do in other
    // windows meanwhile).
    std::function<void()> whilePinDialogOpen;
    // Runs while each message box is open, before it is answered (what the user sees under it).
    std::function<void()> whileMessageOpen;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    QString progress; // the progress text last shown
    QString version; // the version last shown
    // "progress:text" for every progress text shown, "version:text" for every version shown.
    QStringList statusHistory;
    bool busy = false;
    int busyChanges = 0;

private:
    std::deque<PinAnswer> pins_;
    std::deque<PinAnswer> newPinsAgain_;
    std::deque<bool> answers_;
    QString defaultPin_ = QStringLiteral("1234");
    // (chosen, path): a pair rather than optional<QString> keeps GCC 12 quiet.
    std::deque<std::pair<bool, QString>> opens_;
    std::deque<std::pair<bool, QString>> saves_;
};

} // namespace nx410::testing
