#include "journal/recorder.h"

#include "link/errors.h"
#include "link/messages.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QFileInfo>

namespace nx410 {

namespace {

int fieldNamed(const SystemSpec& system, const char* name)
{
    if (!name)
        return -1;
    for (std::size_t i = 0; i < system.fields.size(); ++i)
        if (qstrcmp(system.fields[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

QString shownOrEmpty(const Panel& panel, int field)
{
    return field >= 0 ? panel.shownText(field) : QString();
}

} // namespace

int systemNumberField(const SystemSpec& system) { return fieldNamed(system, system.systemNumberField); }
int transmitterNumberField(const SystemSpec& system) { return fieldNamed(system, system.transmitterNumber.field); }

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

ProgramResult JournalRecorder::run(const JournalContext& context, std::vector<BlockStep> steps,
                                   const Program& program)
{
    active_ = true;
    written_ = false;
    writeFailed_ = false;
    pinNotGiven_ = false;
    stepCount_ = steps.size();
    blocks_.clear();
    entry_ = JournalEntry{};
    entry_.action = context.action;
    entry_.file = context.file.isEmpty() ? QString() : QFileInfo(context.file).fileName();
    entry_.system = context.system;
    entry_.transmitter = context.transmitter;
    entry_.record = context.record;

    // Each block is noted as it is built, which is just before it is sent; a builder that
    // fails sends nothing and notes nothing. Code and PIN bytes are masked here, at once.
    for (BlockStep& step : steps) {
        step.build = [this, build = std::move(step.build), secret = step.secretBytes] {
            const Block block = build();
            blocks_ << formatBlock(block, secret);
            return block;
        };
    }

    struct Deactivate {
        bool& flag;
        ~Deactivate() { flag = false; }
    } deactivate{active_};

    try {
        const ProgramResult result = program(steps);
        if (!written_)
            write(resultOf(result), {});
        return result;
    } catch (const SerialPortError& e) {
        const bool ok = written_ ? !writeFailed_ : write(JournalResult::Failed, e.text());
        if (!ok)
            throw SerialPortError(e.text(), withJournalNote(e.detail()), e.explanation());
        throw;
    } catch (...) {
        if (!written_)
            write(JournalResult::Failed, {});
        throw;
    }
}

JournalResult JournalRecorder::resultOf(const ProgramResult& result) const
{
    if (pinNotGiven_ || result.outcome == ProgramResult::Outcome::Interrupted)
        return JournalResult::Cancelled;
    return result.ok() ? JournalResult::Ok : JournalResult::Failed;
}

bool JournalRecorder::write(JournalResult result, const QString& message)
{
    written_ = true;
    entry_.time = QDateTime::currentDateTime();
    entry_.time = entry_.time.toOffsetFromUtc(entry_.time.offsetFromUtc());
    entry_.result = result;
    entry_.message = message;
    entry_.blocks = blocks_.join(kBlockSeparator);
    writeFailed_ = journal_ && !journal_->append(entry_);
    return !writeFailed_;
}

void JournalRecorder::message(const QString& text, const QString& detail)
{
    if (!active_ || written_) {
        inner_.message(text, detail);
        return;
    }
    // The first message of an action is its last: every path of the flow that shows one ends
    // the action right after it.
    JournalResult result = JournalResult::Failed;
    if (pinNotGiven_ || text == text::kInterrupted) // interrupted: cancelled part way
        result = JournalResult::Cancelled;
    else if (text == text::kProgrammed && static_cast<std::size_t>(blocks_.size()) == stepCount_)
        result = JournalResult::Ok;
    const bool ok = write(result, text);
    inner_.message(text, ok ? detail : withJournalNote(detail));
}

PinAnswer JournalRecorder::askPin()
{
    PinAnswer answer = inner_.askPin();
    if (active_ && (answer.kind != PinAnswer::Kind::Ok || answer.text.left(4) == kCancelSentinel))
        pinNotGiven_ = true;
    return answer;
}

std::optional<QString> JournalRecorder::chooseOpenFile(const FileDialogRequest& request)
{
    return inner_.chooseOpenFile(request);
}

std::optional<QString> JournalRecorder::chooseSaveFile(const FileDialogRequest& request)
{
    return inner_.chooseSaveFile(request);
}

void JournalRecorder::setStatus(StatusPanel panel, const QString& text)
{
    // The version panel shows the transmitter's version reply while the exchange runs.
    if (active_ && panel == StatusPanel::Version && !text.isEmpty())
        entry_.version = text;
    inner_.setStatus(panel, text);
}

void JournalRecorder::setBusy(bool busy) { inner_.setBusy(busy); }

} // namespace nx410
