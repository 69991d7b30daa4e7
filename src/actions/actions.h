#pragma once
// The installer's actions, composed once for every front end: choose a system, load and save
// its settings file, program it, select the working frequency, program the factory frequencies
// and PIN, choose a port, restore a journal entry into a panel, make a commissioning sheet.
// The layer owns what lives for the whole run: the exchange with the transmitter, the journal
// and its recorder, each panel's model and the file it was last loaded from or saved to, series
// numbering, config.dat and the user's settings. It knows no widgets: the window binds its
// menu and buttons to these operations, nx410ctl its commands; both talk to the user through
// the Interaction they hand in.
//
// One rule holds across the layer: while an action runs (the exchange is under way, a PIN
// dialog is open), every other operation is refused with a reason and changes nothing,
// whichever window asks.

#include "journal/journal.h"
#include "journal/journal_store.h"
#include "link/interaction.h"
#include "link/program_result.h"
#include "ports/port_mapping.h"
#include "register/register.h"
#include "systems/address.h"
#include "systems/series.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nx410 {

class Clock;
class JournalRecorder;
class Link;
class Panel;
class ProgramSettings;
class Register;
class RegisterBrowser;
class Session;
class Trace;
struct BlockStep;
struct JournalContext;
struct SheetData;
struct SystemSpec;

// How an operation ended.
struct ActionOutcome {
    enum class Result {
        Done, // it did what was asked (for a programming action: verified)
        Failed, // it ran and failed; the user has been told why
        Cancelled, // the user cancelled a dialog: nothing changed
        Refused, // it did not run: `message` says why (another action is under way, ...)
    };
    Result result = Result::Done;
    // The message shown (a refusal's reason is not shown: the front end chooses how).
    QString message;
    // The settings file a load or save named (the window's caption names it).
    QString file;
    // A programming action: its result, message, version reply, blocks sent and verified.
    std::optional<ProgramResult> program;
    // A system's programming with series numbering on: how the transmitter number moved, and
    // the number it had before.
    std::optional<NextNumber> series;
    QString seriesBefore;
    // A system's programming not run because the journal shows its address given before and
    // the user did not say to give it again: when and from which file (`message` says so).
    std::optional<GivenAddress> givenBefore;
    // A system's programming refused because another run (this program or another) is
    // programming the same address now (`message` names its file and start time).
    bool addressUnderWay = false;
    // The register of programmed transmitters could not be opened, read or written: the
    // reason. With the user's yes (or nx410ctl's --again) the action went on without the check.
    QString registerFailure{};
    // The team's register on its server could not be reached: the reason. With the user's yes
    // (or nx410ctl's --offline) the action went on without the team's check, and its row waits
    // in this laptop's register to be sent.
    QString teamUnreachable{};
    // Series numbering with a series file held (loadSeries): what became of the file's number.
    std::optional<SeriesFile::Advance> seriesFile{};
    // A programming action journaled: the entry as the journal holds it, and its number in the
    // register (as `nx410ctl journal` numbers it; -1 when the register could not keep it).
    std::optional<JournalEntry> entry{};
    qint64 entryNumber = -1;

    bool ok() const { return result == Result::Done; }
    bool refused() const { return result == Result::Refused; }
};

// The reason every operation gives while an action runs.
inline const QString kBusyRefusal = QStringLiteral("Trwa programowanie nadajnika - poczekaj na jego zakończenie.");
// The reason the factory programming gives without the factory switch.
inline const QString kFactoryNotAllowed =
    QStringLiteral("Programowanie częstotliwości wymaga przełącznika fabrycznego zgodnego z ustawieniami programu.");
// What a save that failed says, before the file's name.
inline const QString kSaveFailed = QStringLiteral("Nie można zapisać pliku:\n");
// "Ten adres (system LARS Oktalny, nr systemu 1, grupa A, nadajnik 017) został już zaprogramowany
// 2026-12-14 10:02 (plik site.okt)." The time as the journal wrote it, to the minute.
QString givenBeforeText(const TransmitterAddress& address, const GivenAddress& given);
// The question asked before such an address is programmed again: the text above and
// "Zaprogramować go ponownie?".
QString givenAgainQuestion(const TransmitterAddress& address, const GivenAddress& given);
// "Ten adres (...) programuje teraz inne uruchomienie programu (plik b.mul, od 2026-12-14
// 10:02:11). Nic nie wysłano."; from the team's register, the run's installer first
// ("(instalator marek@laptop1, plik b.mul, od ...)").
QString addressUnderWayText(const TransmitterAddress& address, const QString& file, const QDateTime& started,
                            const QString& installer = {});
// The register could not be used: the reason, and (a question) whether to go on without the check.
QString registerFailureText(const QString& reason);
QString registerFailureQuestion(const QString& reason);
// The team's register out of reach: the reason, and (a question) whether to program without the
// team's check.
QString teamUnreachableText(const QString& reason);
QString teamUnreachableQuestion(const QString& reason);
// One conflict: the address, this laptop's installer and time, the colleague's.
QString registerConflictText(const RegisterConflict& conflict);
// The progress text left after programming when series numbering cannot advance the number
// any further.
QString seriesAtTopStatus(const QString& number);
// The progress text left after programming when series numbering advanced the number (as the
// field shows it).
QString seriesAdvancedStatus(const QString& number);
// Where series numbering is kept in the user's settings file.
inline const QString kSeriesSection = QStringLiteral("options");
inline const QString kSeriesKey = QStringLiteral("series_numbering");

class InstallerActions {
public:
    // `dataDir` holds config.dat and the default settings files. The link, clock, interaction
    // and program settings are the front end's and outlive the layer.
    InstallerActions(Link& link, Clock& clock, Interaction& ui, ProgramSettings& settings, QString dataDir);
    ~InstallerActions();
    InstallerActions(const InstallerActions&) = delete;
    InstallerActions& operator=(const InstallerActions&) = delete;

    // ---- the rule ----
    // An action is under way: every operation but reading is refused.
    bool busy() const { return busy_; }

    // ---- a signal during an action ----
    // For a front end whose messages wait for an answer (the window): a signal (SIGINT,
    // SIGTERM, SIGHUP, see link/interruption.h) noted while an action's exchange runs stops the
    // flow as in nx410ctl; the action's messages from then on go to standard error instead, as
    // nobody may be there to answer a box (a logout, a `kill`), and once the action is over and
    // journaled `end` is called with the signal. Unset (nx410ctl), messages go to the front end.
    void endOnSignal(std::function<void(int signal)> end);

    // ---- start and end of a run ----
    // The program's start: config.dat (ports, frequencies, operator PIN), the port opened, the
    // factory switch compared with the program's settings. Failures propagate (SerialPortError,
    // FileError) and leave the later steps undone, the factory switch among them.
    void start(const QStringList& arguments);
    // The end of a run: config.dat written.
    void finish();
    // The factory switch given (command line) matches the program's settings.
    bool factoryAllowed() const { return factoryAllowed_; }
    // The switch given elsewhere (nx410ctl's --switch), judged as at start.
    void acceptFactorySwitch(const QString& given);
    static bool factorySwitchMatches(const ProgramSettings& settings, const QString& given);

    // ---- a system's panel ----
    // Loads the system's default settings file when it exists (FileError when it cannot be read).
    ActionOutcome chooseSystem(int system);
    // Loads a settings file into the panel; the whole record is read before any field changes.
    ActionOutcome load(int system, const QString& path);
    // A settings record already read from `file` into the panel, as loading the file would.
    ActionOutcome loadRecord(int system, const QByteArray& record, const QString& file);
    // A series file (nx410ctl program FILE --next): locked (FileError when another run holds it
    // or it cannot be read), then its record, read by the front end from `file`, into the
    // panel. The lock is held until the panel's next programming ends; when it is verified, the
    // one series advance moves the number on the panel and in the file (outcome.seriesFile).
    ActionOutcome loadSeries(int system, const QByteArray& record, const QString& file);
    // Asks for a file to load ("Załaduj"), then loads it.
    ActionOutcome loadChosen(int system);
    // Reads the file the open dialog names (the reader by its own name).
    ActionOutcome loadNamed(int system);
    // Asks for a file to save to ("Zapisz"), then saves.
    ActionOutcome saveChosen(int system);
    // Writes the panel's record to the file the save dialog names (the writer by its name).
    ActionOutcome saveNamed(int system);
    // How every settings file is saved (the window's save, nx410ctl new and set): never over a
    // file a series run holds between reading its number and saving the next (the lock is held
    // from `compose` to the write), whole or not at all, what follows the record kept.
    // `compose` runs under the lock and gives the record to write, or nothing to leave the file
    // as it is. Raises FileError when the file is held or cannot be written.
    static void saveSettingsFile(const QString& path, const std::function<std::optional<QByteArray>()>& compose);
    // "Programuj": every block read first (a field that is no number is named and nothing is
    // sent); when the journal shows the panel's address programmed successfully before, the
    // user is asked whether to program it again (no: Cancelled, nothing sent, nothing
    // journaled); then the journaled exchange and series numbering.
    ActionOutcome programSystem(int system);
    // The journal's "Wczytaj ustawienia": an entry's record into its system's panel, as a load.
    ActionOutcome restore(const QString& systemId, const QByteArray& record);

    // ---- frequencies ----
    ActionOutcome selectWorkingFrequency(int slot);
    // The factory panel's four frequencies and new PIN, with the manufacturer code; refused
    // unless the factory switch was given. Everything is checked before the exchange begins:
    // a frequency or new PIN the panel would not take is named (Failed, nothing sent, nothing
    // journaled), then the new PIN is asked for again (Interaction::askNewPinAgain) unless
    // setFactoryValues was given it twice; a repeat that differs is refused the same way, a
    // cancelled one is Cancelled.
    ActionOutcome programFactory();
    // The exit rule of a frequency field.
    void leaveFrequencyField(int field);
    // The factory panel's values set from elsewhere (nx410ctl's factory command): frequencies
    // A-D as typed and the new operator PIN, typed twice. Everything is checked first
    // (factoryFrequenciesProblem, frequency::newPinProblem, the two PINs equal): Refused with
    // the reason, the panel unchanged. Refused too while an action runs.
    ActionOutcome setFactoryValues(const QStringList& frequencies, const QString& newPin, const QString& newPinAgain);
    // Why frequencies A-D, as typed (a command's operands, the fields' shown texts), cannot be
    // programmed: the first one the factory panel would not take, named by its letter and
    // quoted; nothing when all four can.
    static std::optional<QString> factoryFrequenciesProblem(const QStringList& frequencies);

    // ---- the port ----
    // The checked port (1-4; 0 none) as the port panel shows it.
    int checkedPort() const { return checkedPort_; }
    // Checks port `port` (1-4; 0: none) for "Wybierz" and config.dat; refused while an action runs.
    ActionOutcome setCheckedPort(int port);
    // COMn (1-4) -> the device named (portDeviceFor: a bare name is one in /dev), stored in the
    // user's settings file `file` (by default userSettingsPath()) and in the program's settings,
    // so that the port opens it from now on. The choice is returned as made; a refused one (a
    // name that is no device, or an action under way: kBusyRefusal) stores nothing. Raises
    // FileError when the file cannot be written.
    PortDeviceChoice mapPort(int port, const QString& given, const QString& file = {});
    // "Wybierz": series numbering as the panel shows it (when given and changed) and the device
    // chosen for the checked port (unless unchanged or decided by the environment) stored in
    // the user's settings, then the port reopened. Nothing of the panel is kept before this.
    ActionOutcome choosePort(const QString& chosenDevice, std::optional<bool> seriesNumbering = std::nullopt);

    // ---- series numbering ----
    bool seriesNumbering() const { return seriesNumbering_; }
    // For this run only (nx410ctl's --next).
    void setSeriesNumbering(bool on) { seriesNumbering_ = on; }
    // The user's choice, kept in the user's settings file.
    ActionOutcome storeSeriesNumbering(bool on);

    // ---- an address given twice ----
    // For this run only (nx410ctl's --again): an address given before is programmed again
    // without asking.
    // The register as `nx410ctl register status|sync` tells it: with `sync`, what the team's
    // server has yet to hear is sent first, and the conflicts not told before are listed (and
    // marked told); otherwise every conflict is counted.
    struct RegisterState {
        QString path; // this laptop's register
        QString server; // the team's, as host/database; empty: none
        QString installer;
        qint64 sent = 0;
        qint64 unsent = 0;
        QString failure; // why the server could not be reached now
        QList<RegisterConflict> conflicts;
    };
    std::optional<RegisterState> registerState(bool sync);
    // The conflicts the window has not shown yet, in one message (then marked shown); empty when
    // there are none or no register.
    QString takeConflictsNote();
    // At the program's start: the register opens (what the team's server has yet to hear is sent
    // when it can be reached), and the conflicts not shown yet are shown in one message. A
    // register that cannot be opened says nothing here: the programming says so when it needs it.
    void tellRegisterAtStart();
    void setProgramAgain(bool again) { programAgain_ = again; }
    // Program without the team's check when its server cannot be reached, without asking.
    void setProgramOffline(bool offline) { programOffline_ = offline; }
    // The register's last giving of the address (programmed, or cut short after its last
    // block). Raises RegisterError when the register cannot be read.
    std::optional<GivenAddress> lastGiven(const TransmitterAddress& address);
    // The register of programmed transmitters beside the journal (register.sqlite), opened at
    // its first use (never at start), with the journal read into it once; null without a journal.
    // Raises RegisterError when it cannot be opened.
    Register* programmingRegister();
    // The register as journal.csv holds it, a piece at a time (nx410ctl journal, "Eksportuj").
    // Raises RegisterError.
    bool streamJournal(const std::function<bool(const char* data, qint64 size)>& sink);
    // The journal window's reading of the register, on a connection of its own (the register
    // opened first, its schema brought up to date and the journal read in); null without a
    // journal. Raises RegisterError.
    std::unique_ptr<RegisterBrowser> journalBrowser();
    // The damaged lines the journal's reading-in passed over ("Dziennik ...: pominięto
    // uszkodzone wiersze: 3, 7."), once; empty when none.
    QString takeImportNote();

    // ---- the journal and the sheet ----
    const Journal& journal() const { return journal_; }
    void setJournalPath(const QString& path);
    // Called each time a programming action's journal line was written, before the action's
    // final message shows.
    void onJournalLineWritten(std::function<void()> listener);
    // nx410ctl hands in its own journal (null: actions are not journaled).
    void setJournal(const Journal* journal);
    // Every burst sent and received goes to the trace from now on (null: none).
    void setTrace(Trace* trace);
    // The sheet of a system panel's settings file.
    ActionOutcome makeSheet(const SheetData& data, const QString& pdf);
    // The journal window's "Protokół PDF": asks where to save the sheet of a journal entry (in
    // the user's documents, named by the action, the transmitter and the time), then makes it;
    // a sheet that cannot be written is said in a message.
    ActionOutcome sheetChosen(const JournalEntry& entry);
    // The journal window's "Eksportuj": asks for a file, then copies the journal into it.
    ActionOutcome exportChosen();
    // A copy of the journal as stored, saved as every file is (never over anything but a
    // regular file, the old file kept whole on failure) and read a piece at a time; a copy
    // that cannot be made is said in a message. A path ending in ".xlsx" gets the same lines
    // as a spreadsheet (every field a text cell, the time a date).
    ActionOutcome exportJournal(const QString& path);

    // ---- what the front ends bind to and the tests look at ----
    Panel& systemModel(int system) { return *systemModels_.at(static_cast<std::size_t>(system)); }
    Panel& factoryModel() { return *factoryModel_; }
    const Panel& factoryModel() const { return *factoryModel_; }
    const QString& panelFile(int system) const { return panelFiles_.at(static_cast<std::size_t>(system)); }
    const QString& saveDialogFile(int system) const { return dialogs_.at(static_cast<std::size_t>(system)).save; }
    const QString& openDialogFile(int system) const { return dialogs_.at(static_cast<std::size_t>(system)).open; }
    const QString& dataDirectory() const { return dataDir_; }
    QString configPath() const;
    Session& session() { return *session_; }
    Interaction& ui() { return ui_; }
    ProgramSettings& settings() { return settings_; }
    Link& link() { return link_; }
    // The system with this id ("okt"), as an index into allSystems(); -1 when none.
    static int systemIndex(const QString& id);

private:
    struct DialogNames {
        QString save;
        QString open;
    };
    // While it lives, the layer is busy.
    class Running;

    std::optional<ActionOutcome> refusal() const;
    // Shows the reading-in's note, if any.
    void tellImportNote();
    // Asks the open or the save dialog (`choose`) for a file of the system, starting from the
    // name that dialog gave last (`lastName`), which becomes the name chosen.
    using ChooseFile = std::optional<QString> (Interaction::*)(const FileDialogRequest&);
    std::optional<QString> askFile(int system, QString DialogNames::*lastName, ChooseFile choose);
    void applyRecord(int system, const QByteArray& record);
    void readConfig();
    void openPort();
    ActionOutcome saveTo(int system, const QString& path);
    // `row`: the register's row under way for this action (-1: none yet; one is made).
    ActionOutcome journaled(const JournalContext& context, const std::vector<BlockStep>& steps, uint8_t purpose,
                            const QString& betweenStatus = {}, qint64 row = -1);

    // The end of a programming action: the front end learns its outcome, then (`withMessage`)
    // its final message, the details noting a journal line that could not be written
    // (`journaled` false), then what the exchange left shown is cleared.
    void tellEnding(const ProgramResult& result, bool journaled, bool withMessage);
    // A message of the action's end: to the front end, or after a signal (endOnSignal) to
    // standard error.
    void tell(const QString& text, const QString& detail);

    Link& link_;
    Clock& clock_;
    Interaction& ui_;
    ProgramSettings& settings_;
    QString dataDir_;
    Journal journal_;
    std::unique_ptr<JournalRecorder> recorder_;
    std::unique_ptr<Session> session_;
    std::vector<std::unique_ptr<Panel>> systemModels_;
    std::unique_ptr<Panel> factoryModel_;
    std::vector<DialogNames> dialogs_;
    std::vector<QString> panelFiles_;
    int checkedPort_ = 1;
    bool seriesNumbering_ = false;
    bool programAgain_ = false;
    bool programOffline_ = false;
    // Rows the register sent to the team's server when it opened.
    qint64 sentAtOpen_ = 0;
    std::unique_ptr<Register> register_;
    // The series file held for a system's panel (loadSeries), and that system.
    std::unique_ptr<SeriesFile> seriesFile_;
    int seriesSystem_ = -1;
    QString importNote_;
    bool factoryAllowed_ = false;
    // The new PIN given twice and found equal (setFactoryValues), for the next factory
    // programming only.
    std::optional<QString> confirmedNewPin_;
    bool busy_ = false;
    std::function<void(int signal)> endOnSignal_;
};

} // namespace nx410
