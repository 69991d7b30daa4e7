#pragma once
// Journals the programming actions of one front end. The action layer runs the exchange, which
// returns the action's outcome (result, message, version reply, blocks sent and verified)
// instead of showing it; the layer hands that outcome here, which writes it as the journal line
// (and keeps it alongside, in the register), and then tells the user, the message's details
// saying so when the line could not be written. An action that ends by an exception (a field
// that holds no number, a lost device) is journaled from what it had come to.
//
// Per action:   JournalRecorder recorder(&journal);
//               const ProgramResult result = session.program(kPurposeParameters, steps);
//               recorder.record(systemContext(def, panel, file), result);

#include "journal/journal.h"
#include "link/program_result.h"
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

class JournalRecorder {
public:
    // `journal` may be null: actions are then not journaled at all.
    explicit JournalRecorder(const Journal* journal) : journal_(journal) {}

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

    // Writes the line of one programming action: what was known before it started and the
    // outcome the exchange returned (or, when it threw, what it had come to). True when the line
    // went everywhere it goes (or there is no journal); false when the final message's details
    // must say it could not be written.
    bool record(const JournalContext& context, const ProgramResult& result);

    // The entry last written or attempted, and whether writing it failed (for the front ends
    // and the tests).
    const JournalEntry& lastEntry() const { return entry_; }
    bool lastWriteFailed() const { return writeFailed_; }

    // The journal's result for an action's outcome.
    static JournalResult resultOf(const ProgramResult& result);

private:
    const Journal* journal_;
    bool writeFailed_ = false;
    JournalEntry entry_;
    std::function<void()> onWritten_;
    Alongside alongside_;
};

// The detail of a message whose journal line could not be written.
QString withJournalNote(const QString& detail);

} // namespace nx410
