#pragma once
// Journals the programming actions of one front end. The recorder stands between the session
// and the front end's own interaction: the session is built with the recorder as its
// interaction, and everything passes through unchanged. While an action runs (run()), the
// session tells the recorder the action's outcome (result, message, version reply, blocks sent
// and verified) just before the final message is shown; the recorder writes that outcome as
// the journal line, then lets the message through (its details saying so when the line could
// not be written). An action that ends without a message (a field that holds no number, a
// lost device) is journaled as it ends.
//
// Front-end use, once:   JournalRecorder recorder(ui, journal);  Session session(link, clock, recorder, settings);
// per action:            recorder.run(systemContext(def, panel, file), def.programming(panel),
//                                     [&](const auto& steps) { return session.program(kPurposeParameters, steps); });

#include "journal/journal.h"
#include "link/interaction.h"
#include "link/session.h"
#include "systems/system.h"

#include <functional>
#include <utility>
#include <vector>

namespace nx410 {

class Panel;
struct SystemSpec;

// What the front end knows of an action before it starts.
struct JournalContext {
    QString action; // a system's id, kFrequencyAction or kFactoryAction
    QString file; // the settings file last loaded or saved in the panel (a path or a name)
    QString system; // as shown
    QString transmitter; // as shown
    QByteArray record; // the panel's settings record
};

// The context of a system's "Programuj": the system and transmitter numbers as the panel shows
// them, and its record. `file` may be a full path; only its name is kept.
JournalContext systemContext(const SystemSpec& system, const Panel& panel, const QString& file = {});
// The two frequency actions have no panel record and no address.
JournalContext frequencyContext();
JournalContext factoryContext();

class JournalRecorder : public Interaction {
public:
    // `journal` may be null: actions are then not journaled at all.
    JournalRecorder(Interaction& inner, const Journal* journal);

    void setJournal(const Journal* journal) { journal_ = journal; }
    // Called each time an action's line was written (to the journal, to what is kept alongside
    // it, or both), before its final message shows (a window that lists the journal shows the
    // line under that message).
    void onWritten(std::function<void()> listener) { onWritten_ = std::move(listener); }
    // Called with each entry as it is written to the journal, with the outcome it came from
    // (the register of programmed transmitters keeps the same entry); false when it could not
    // be kept, which the final message's details then say as for the journal.
    using Alongside = std::function<bool(const JournalEntry& entry, const ProgramResult& result)>;
    void setAlongside(Alongside alongside) { alongside_ = std::move(alongside); }
    const Journal* journal() const { return journal_; }
    Interaction& inner() { return inner_; }

    using Program = std::function<ProgramResult(const std::vector<BlockStep>&)>;
    // Runs one programming action: `program` runs the given steps (already set up to record the
    // blocks they build) through the flow. The line is written before the final message is
    // shown, or when the action returns or throws without one. A SerialPortError is journaled
    // and passed on; when the line could not be written its detail says so.
    ProgramResult run(const JournalContext& context, const std::vector<BlockStep>& steps, const Program& program);

    // The entry last written or attempted, and whether writing it failed (for the front ends
    // and the tests).
    const JournalEntry& lastEntry() const { return entry_; }
    bool lastWriteFailed() const { return writeFailed_; }

    // Interaction: passed on to the front end's own.
    void message(const QString& text, const QString& detail = {}) override;
    PinAnswer askPin() override;
    PinAnswer askNewPinAgain() override { return inner_.askNewPinAgain(); }
    bool askYesNo(const QString& question) override;
    std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    void showProgress(const QString& text) override;
    void showVersion(const QString& text) override;
    void setBusy(bool busy) override;
    void actionEnding(const ProgramResult& outcome) override;
    void exchangeStep(const ExchangeStep& step) override { inner_.exchangeStep(step); }

    // The journal's result for an action's outcome.
    static JournalResult resultOf(const ProgramResult& result);

private:
    // Fills in the entry from the outcome and writes it; true when written (or when there is
    // no journal).
    bool write(const ProgramResult& result);

    Interaction& inner_;
    const Journal* journal_;
    bool active_ = false;
    bool written_ = false;
    bool writeFailed_ = false;
    bool noteNextMessage_ = false;
    JournalEntry entry_;
    std::function<void()> onWritten_;
    Alongside alongside_;
};

// The detail of a message whose journal line could not be written.
QString withJournalNote(const QString& detail);

} // namespace nx410
