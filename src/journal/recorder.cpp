#include "journal/recorder.h"

#include "base/errors.h"
#include "link/messages.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace nx410 {

namespace {

QString shownOrEmpty(const Panel& panel, int field) { return field >= 0 ? panel.shownText(field) : QString(); }

} // namespace

JournalContext systemContext(const SystemSpec& system, const Panel& panel, const QString& file)
{
    JournalContext c;
    c.action = QString::fromUtf8(system.id);
    c.file = file.isEmpty() ? QString() : QFileInfo(file).fileName();
    c.system = shownOrEmpty(panel, systemNumberField(system));
    c.transmitter = shownOrEmpty(panel, transmitterNumberField(system));
    c.record = encodeRecord(system.record, panel);
    return c;
}

JournalContext frequencyContext() { return {kFrequencyAction, {}, {}, {}, {}}; }
JournalContext factoryContext() { return {kFactoryAction, {}, {}, {}, {}}; }

QString withJournalNote(const QString& detail)
{
    return detail.isEmpty() ? kJournalNotWritten : detail + QStringLiteral("\n") + kJournalNotWritten;
}

JournalRecorder::JournalRecorder(Interaction& inner, const Journal* journal) : inner_(inner), journal_(journal) {}

ProgramResult JournalRecorder::run(const JournalContext& context, const std::vector<BlockStep>& steps,
                                   const Program& program)
{
    active_ = true;
    written_ = false;
    writeFailed_ = false;
    noteNextMessage_ = false;
    entry_ = JournalEntry{};
    entry_.action = context.action;
    entry_.file = context.file.isEmpty() ? QString() : QFileInfo(context.file).fileName();
    entry_.system = context.system;
    entry_.transmitter = context.transmitter;
    entry_.record = context.record;

    const auto deactivate = qScopeGuard([this] { active_ = false; });

    try {
        ProgramResult result = program(steps);
        if (!written_)
            write(result);
        return result;
    } catch (const SerialPortError& e) {
        if (!written_) {
            ProgramResult lost;
            lost.cutShort = true;
            lost.message = e.text();
            write(lost);
        }
        if (writeFailed_)
            throw SerialPortError(e.text(), withJournalNote(e.detail()), e.explanation());
        throw;
    } catch (...) {
        if (!written_) {
            ProgramResult cut;
            cut.cutShort = true;
            write(cut);
        }
        throw;
    }
}

JournalResult JournalRecorder::resultOf(const ProgramResult& result)
{
    // A PIN not given is the user's choice, whatever the transmitter made of it; an action cut
    // short by an error failed.
    if (result.outcome == ProgramResult::Outcome::Interrupted)
        return JournalResult::Interrupted; // stored as "cancelled", told apart by its message
    if (result.cutShort)
        return JournalResult::Failed;
    if (result.pinNotGiven)
        return JournalResult::Cancelled;
    return result.ok() ? JournalResult::Ok : JournalResult::Failed;
}

bool JournalRecorder::write(const ProgramResult& result)
{
    written_ = true;
    entry_.time = QDateTime::currentDateTime();
    entry_.time = entry_.time.toOffsetFromUtc(entry_.time.offsetFromUtc());
    entry_.result = resultOf(result);
    entry_.message = result.message;
    entry_.version = result.version;
    // Code and PIN bytes are masked here, before the line goes anywhere.
    QStringList blocks;
    for (const SentBlock& block : result.blocks)
        blocks << formatBlock(block.bytes, block.secretBytes);
    entry_.blocks = blocks.join(kBlockSeparator);
    writeFailed_ = journal_ && !journal_->append(entry_);
    const bool appended = journal_ && !writeFailed_;
    bool keptAlongside = false;
    if (alongside_) {
        keptAlongside = alongside_(entry_, result);
        if (!keptAlongside)
            writeFailed_ = true;
    }
    // Told once the line is everywhere it goes (the journal window reads the register).
    if ((appended || keptAlongside) && onWritten_)
        onWritten_();
    return !writeFailed_;
}

void JournalRecorder::actionEnding(const ProgramResult& outcome)
{
    if (!active_ || written_)
        return;
    // The line is written before the final message shows; that message then says when it
    // could not be.
    noteNextMessage_ = !write(outcome);
    inner_.actionEnding(outcome);
}

void JournalRecorder::message(const QString& text, const QString& detail)
{
    const bool note = noteNextMessage_;
    noteNextMessage_ = false;
    inner_.message(text, note ? withJournalNote(detail) : detail);
}

PinAnswer JournalRecorder::askPin() { return inner_.askPin(); }

bool JournalRecorder::askYesNo(const QString& question) { return inner_.askYesNo(question); }

std::optional<QString> JournalRecorder::chooseOpenFile(const FileDialogRequest& request)
{
    return inner_.chooseOpenFile(request);
}

std::optional<QString> JournalRecorder::chooseSaveFile(const FileDialogRequest& request)
{
    return inner_.chooseSaveFile(request);
}

void JournalRecorder::showProgress(const QString& text) { inner_.showProgress(text); }
void JournalRecorder::showVersion(const QString& text) { inner_.showVersion(text); }

void JournalRecorder::setBusy(bool busy) { inner_.setBusy(busy); }

} // namespace nx410
