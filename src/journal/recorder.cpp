#include "journal/recorder.h"

#include "base/errors.h"
#include "link/messages.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QFileInfo>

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

bool JournalRecorder::record(const JournalContext& context, const ProgramResult& result)
{
    entry_ = JournalEntry{};
    entry_.action = context.action;
    entry_.file = context.file.isEmpty() ? QString() : QFileInfo(context.file).fileName();
    entry_.system = context.system;
    entry_.transmitter = context.transmitter;
    entry_.record = context.record;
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

} // namespace nx410
