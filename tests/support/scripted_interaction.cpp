/*
 * Plays the user in tests without opening any window. Each call is first recorded in the public
 * fields, then answered from the front of its queue, with a fallback when the queue is empty.
 * Hooks run in the middle of a call, so a test can act while a dialog counts as open.
 */
#include "support/scripted_interaction.h"

namespace nx410::testing {

void ScriptedInteraction::message(const QString& text, const QString& detail)
{
    messages << text;
    details << detail;
    // An empty reason is added too, so that one index finds the same message in all three lists.
    reasons << QString();
    if (whileMessageOpen)
        whileMessageOpen();
}

void ScriptedInteraction::messageWithReason(const QString& text, const QString& reason, const QString& detail)
{
    messages << text;
    details << detail;
    reasons << reason;
    if (whileMessageOpen)
        whileMessageOpen();
}

bool ScriptedInteraction::askYesNo(const QString& question)
{
    questions << question;
    if (answers_.empty())
        return false;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

PinAnswer ScriptedInteraction::askPin()
{
    ++pinDialogs;
    // The hook runs before the queue is read, so it can still queue the answer to this very
    // dialog.
    if (whilePinDialogOpen)
        whilePinDialogOpen();
    if (pins_.empty())
        return {PinAnswer::Kind::Ok, defaultPin_};
    PinAnswer a = pins_.front();
    pins_.pop_front();
    return a;
}

PinAnswer ScriptedInteraction::askNewPinAgain()
{
    ++newPinAgainDialogs;
    if (newPinsAgain_.empty())
        return newPinAgainByDefault ? newPinAgainByDefault() : PinAnswer{PinAnswer::Kind::Cancel, {}};
    PinAnswer a = newPinsAgain_.front();
    newPinsAgain_.pop_front();
    return a;
}

std::optional<QString> ScriptedInteraction::chooseOpenFile(const FileDialogRequest& request)
{
    openRequests.push_back(request);
    if (opens_.empty())
        return std::nullopt;
    // A queued cancel and an empty queue both give nullopt; the request is recorded either way.
    const auto [chosen, path] = opens_.front();
    opens_.pop_front();
    if (!chosen)
        return std::nullopt;
    return path;
}

std::optional<QString> ScriptedInteraction::chooseSaveFile(const FileDialogRequest& request)
{
    saveRequests.push_back(request);
    if (saves_.empty())
        return std::nullopt;
    const auto [chosen, path] = saves_.front();
    saves_.pop_front();
    if (!chosen)
        return std::nullopt;
    return path;
}

void ScriptedInteraction::showProgress(const QString& text)
{
    progress = text;
    statusHistory << QStringLiteral("progress:") + text;
}

void ScriptedInteraction::showVersion(const QString& text)
{
    version = text;
    statusHistory << QStringLiteral("version:") + text;
}

void ScriptedInteraction::setBusy(bool b)
{
    busy = b;
    // Counts calls, not changes of value: setBusy(true) twice adds 2.
    ++busyChanges;
}

} // namespace nx410::testing
