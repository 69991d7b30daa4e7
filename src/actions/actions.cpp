#include "actions/actions.h"

#include "settings/config_file.h"
#include "base/files.h"
#include "frequency/actions.h"
#include "frequency/factory_fields.h"
#include "frequency/range_check.h"
#include "frequency/texts.h"
#include "journal/recorder.h"
#include "journal/sheet.h"
#include "journal/spreadsheet.h"
#include "base/errors.h"
#include "link/interruption.h"
#include "link/link.h"
#include "ports/port_mapping.h"
#include "register/register.h"
#include "register/register_browser.h"
#include "register/shared_register.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "settings/user_settings.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <utility>

namespace nx410 {

namespace {

const SystemSpec& systemAt(int system) { return *allSystems()[static_cast<std::size_t>(system)]; }

ActionOutcome refused(const QString& reason) { return {ActionOutcome::Result::Refused, reason, {}, {}, {}, {}, {}}; }
ActionOutcome cancelled() { return {ActionOutcome::Result::Cancelled, {}, {}, {}, {}, {}, {}}; }

// "protokol-okt-017-20261215-080500.pdf": the action, the transmitter (when there is one) and
// the time of the entry the sheet is made of.
QString sheetName(const JournalEntry& e)
{
    QString name = QStringLiteral("protokol-") + e.action;
    if (!e.transmitter.isEmpty())
        name += QChar('-') + e.transmitter;
    return name + QChar('-') + e.time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".pdf");
}

ActionOutcome fromProgram(const ProgramResult& result)
{
    ActionOutcome outcome;
    outcome.result = result.ok() ? ActionOutcome::Result::Done
        : result.pinNotGiven     ? ActionOutcome::Result::Cancelled
                                 : ActionOutcome::Result::Failed;
    outcome.message = result.message;
    outcome.program = result;
    return outcome;
}

} // namespace

// The whole of an action, exceptions included: the layer is busy until it returns.
class InstallerActions::Running {
public:
    explicit Running(bool& busy) : busy_(busy) { busy_ = true; }
    ~Running() { busy_ = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    Running(Running&&) = delete;
    Running& operator=(Running&&) = delete;

private:
    bool& busy_;
};

namespace {

// The front end shows the layer's busy state (the window disabled) while an exchange runs and
// its outcome is told, exceptions included.
class ShowingBusy {
public:
    explicit ShowingBusy(Interaction& ui) : ui_(ui) { ui_.setBusy(true); }
    ~ShowingBusy() { ui_.setBusy(false); }
    ShowingBusy(const ShowingBusy&) = delete;
    ShowingBusy& operator=(const ShowingBusy&) = delete;
    ShowingBusy(ShowingBusy&&) = delete;
    ShowingBusy& operator=(ShowingBusy&&) = delete;

private:
    Interaction& ui_;
};

} // namespace

namespace {

// "system LARS Oktalny", "nr systemu 1", "grupa A", "nadajnik 017": as the panel shows them.
QStringList addressParts(const TransmitterAddress& address)
{
    const SystemSpec* system = systemForExtension(address.system);
    QStringList parts{QStringLiteral("system %1").arg(system ? QString::fromUtf8(system->caption) : address.system),
                      QStringLiteral("nr systemu %1").arg(address.systemText)};
    if (!address.groupText.isEmpty())
        parts << QStringLiteral("grupa %1").arg(address.groupText);
    parts << QStringLiteral("nadajnik %1").arg(address.transmitterText);
    return parts;
}

} // namespace

QString givenBeforeText(const TransmitterAddress& address, const GivenAddress& given)
{
    const QString parts = addressParts(address).join(QStringLiteral(", "));
    const QString when = given.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QString file = given.file.isEmpty() ? QString() : QStringLiteral(" (plik %1)").arg(given.file);
    if (!given.installer.isEmpty()) {
        // The team's register: who gave it.
        if (given.interrupted)
            return QStringLiteral("Programowanie tego adresu (%1) przez instalatora %2 przerwano %3%4 po wysłaniu "
                                  "ostatniego bloku - nadajnik mógł go przyjąć.")
                .arg(parts, given.installer, when, file);
        return QStringLiteral("Ten adres (%1) zaprogramował już instalator %2 %3%4.")
            .arg(parts, given.installer, when, file);
    }
    if (given.interrupted)
        return QStringLiteral(
                   "Programowanie tego adresu (%1) przerwano %2%3 po wysłaniu ostatniego bloku - nadajnik mógł "
                   "go przyjąć.")
            .arg(parts, when, file);
    return QStringLiteral("Ten adres (%1) został już zaprogramowany %2%3.").arg(parts, when, file);
}

QString givenAgainQuestion(const TransmitterAddress& address, const GivenAddress& given)
{
    return givenBeforeText(address, given) + QStringLiteral(" Zaprogramować go ponownie?");
}

QString addressUnderWayText(const TransmitterAddress& address, const QString& file, const QDateTime& started,
                            const QString& installer)
{
    QString text = QStringLiteral("Ten adres (%1) programuje teraz inne uruchomienie programu (")
                       .arg(addressParts(address).join(QStringLiteral(", ")));
    if (!installer.isEmpty())
        text += QStringLiteral("instalator %1, ").arg(installer);
    if (!file.isEmpty())
        text += QStringLiteral("plik %1, ").arg(file);
    return text +
        QStringLiteral("od %1). Nic nie wysłano.").arg(started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

QString registerFailureText(const QString& reason)
{
    return QStringLiteral("Nie można sprawdzić w rejestrze zaprogramowanych nadajników, czy ten adres nie został już "
                          "nadany: %1.")
        .arg(reason);
}

QString registerFailureQuestion(const QString& reason)
{
    return registerFailureText(reason) + QStringLiteral(" Programować bez tego sprawdzenia?");
}

QString teamUnreachableText(const QString& reason)
{
    return QStringLiteral("Rejestr zespołu jest poza zasięgiem (%1). Adresu nie można sprawdzić z adresami nadanymi "
                          "przez innych instalatorów; wpis zostanie wysłany na serwer, gdy będzie osiągalny.")
        .arg(reason);
}

QString teamUnreachableQuestion(const QString& reason)
{
    return teamUnreachableText(reason) + QStringLiteral(" Programować bez sprawdzenia w rejestrze zespołu?");
}

QString registerConflictText(const RegisterConflict& conflict)
{
    const SystemSpec* system = systemForExtension(conflict.action);
    const auto address = system ? addressOf(*system, conflict.record) : std::nullopt;
    const QString parts = address ? addressParts(*address).join(QStringLiteral(", ")) : conflict.action;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    return QStringLiteral("Konflikt: adres (%1) nadał %2 %3%4 bez sprawdzenia w rejestrze zespołu, a nadał go też %5 "
                          "%6.")
        .arg(parts, conflict.installer, conflict.time.toString(format),
             conflict.file.isEmpty() ? QString() : QStringLiteral(" (plik %1)").arg(conflict.file),
             conflict.otherInstaller, conflict.otherTime.toString(format));
}

QString seriesAtTopStatus(const QString& number)
{
    return QStringLiteral("Numer nadajnika %1 to koniec zakresu - nie zwiększono.").arg(number);
}

QString seriesAdvancedStatus(const QString& number)
{
    return QStringLiteral("Następny numer nadajnika: %1").arg(number);
}

InstallerActions::InstallerActions(Link& link, Clock& clock, Interaction& ui, ProgramSettings& settings,
                                   QString dataDir)
    : link_(link), clock_(clock), ui_(ui), settings_(settings), dataDir_(std::move(dataDir)),
      recorder_(std::make_unique<JournalRecorder>(&journal_)),
      // The session returns each action's outcome; the layer journals it, then tells the user.
      session_(std::make_unique<Session>(link, clock, ui, settings)),
      factoryModel_(std::make_unique<Panel>(factory_fields::fields(), &ui))
{
    for (const SystemSpec* sys : allSystems()) {
        systemModels_.push_back(std::make_unique<Panel>(sys->fields, &ui));
        dialogs_.push_back({QStringLiteral("default"), QString()});
        panelFiles_.emplace_back();
    }
    factoryModel_->setText(factory_fields::FPIN, settings_.defaultOperatorPin());
    // Series numbering is the user's own choice, kept in the user's settings file. Only a
    // regular file is read: a FIFO in its place would hold the program before it starts.
    if (QFileInfo(userSettingsPath()).isFile())
        seriesNumbering_ = QSettings(userSettingsPath(), QSettings::IniFormat)
                               .value(kSeriesSection + QChar('/') + kSeriesKey, false)
                               .toBool();
}

InstallerActions::~InstallerActions() = default;

std::optional<ActionOutcome> InstallerActions::refusal() const
{
    if (busy_)
        return refused(kBusyRefusal);
    return std::nullopt;
}

int InstallerActions::systemIndex(const QString& id)
{
    const auto specs = allSystems();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i)
        if (QLatin1String(specs[static_cast<std::size_t>(i)]->id) == id)
            return i;
    return -1;
}

QString InstallerActions::configPath() const { return configFilePath(dataDir_); }

// ---- start and end ----

bool InstallerActions::factorySwitchMatches(const ProgramSettings& settings, const QString& given)
{
    // Exactly (same case), and only when the program has a switch at all.
    const QString& factorySwitch = settings.factorySwitch();
    return !factorySwitch.isEmpty() && given == factorySwitch;
}

void InstallerActions::acceptFactorySwitch(const QString& given)
{
    factoryAllowed_ = factorySwitchMatches(settings_, given);
}

void InstallerActions::readConfig()
{
    const auto record = readConfigFile(configPath());
    if (!record)
        return;
    // Of several checked port buttons the last wins, of none none is checked.
    checkedPort_ = nx410::checkedPort(record->ports);
    for (int i = 0; i < 4; ++i)
        factoryModel_->setText(factory_fields::Fa + i, record->frequencies[static_cast<std::size_t>(i)]);
    if (!record->operatorPin.isEmpty())
        factoryModel_->setText(factory_fields::FPIN, record->operatorPin);
}

void InstallerActions::openPort()
{
    link_.setPortNumber(checkedPort_ >= 1 ? checkedPort_ : 1);
    link_.open();
}

void InstallerActions::start(const QStringList& arguments)
{
    // Each step raises on failure, which leaves the later ones undone: a port that cannot be
    // opened at start leaves the factory switch without effect.
    readConfig();
    openPort();
    // The switch is the first argument.
    if (arguments.size() > 1)
        acceptFactorySwitch(arguments[1]);
}

void InstallerActions::finish()
{
    ConfigRecord record;
    for (int port = 1; port <= 4; ++port)
        record.ports[static_cast<std::size_t>(port - 1)] = checkedPort_ == port;
    for (int i = 0; i < 4; ++i)
        record.frequencies[static_cast<std::size_t>(i)] = factoryModel_->plainText(factory_fields::Fa + i);
    writeConfigFile(configPath(), record);
}

// ---- a system's panel ----

void InstallerActions::applyRecord(int system, const QByteArray& record)
{
    nx410::applyRecord(systemAt(system).record, record, systemModel(system));
}

ActionOutcome InstallerActions::chooseSystem(int system)
{
    if (auto no = refusal())
        return *no;
    DialogNames& dialogs = dialogs_.at(static_cast<std::size_t>(system));
    dialogs.open = QDir(dataDir_).filePath(QStringLiteral("default.") + QLatin1String(systemAt(system).id));
    // Without a default file the panel keeps what it holds.
    if (!QFileInfo::exists(dialogs.open))
        return {};
    return load(system, dialogs.open);
}

ActionOutcome InstallerActions::load(int system, const QString& path)
{
    if (auto no = refusal())
        return *no;
    // The whole record is read before the first field is set: a file that fails changes nothing.
    return loadRecord(system, readRecordFile(path, systemAt(system).record.size), path);
}

ActionOutcome InstallerActions::loadRecord(int system, const QByteArray& record, const QString& file)
{
    if (auto no = refusal())
        return *no;
    applyRecord(system, record);
    panelFiles_.at(static_cast<std::size_t>(system)) = file;
    // Another file in the panel: a series file held for it numbers nothing now.
    if (seriesSystem_ == system) {
        seriesFile_.reset();
        seriesSystem_ = -1;
    }
    ActionOutcome outcome;
    outcome.file = file;
    return outcome;
}

ActionOutcome InstallerActions::loadSeries(int system, const QByteArray& record, const QString& file)
{
    if (auto no = refusal())
        return *no;
    auto held = std::make_unique<SeriesFile>(file);
    ActionOutcome outcome = loadRecord(system, record, file);
    seriesFile_ = std::move(held);
    seriesSystem_ = system;
    return outcome;
}

std::optional<QString> InstallerActions::askFile(int system, QString DialogNames::*lastName, ChooseFile choose)
{
    const SystemSpec& sys = systemAt(system);
    QString& last = dialogs_.at(static_cast<std::size_t>(system)).*lastName;
    auto chosen = (ui_.*choose)({QString::fromUtf8(sys.filter), QLatin1String(sys.id), dataDir_, last});
    if (chosen)
        last = *chosen;
    return chosen;
}

ActionOutcome InstallerActions::loadChosen(int system)
{
    if (auto no = refusal())
        return *no;
    const auto chosen = askFile(system, &DialogNames::open, &Interaction::chooseOpenFile);
    return chosen ? load(system, *chosen) : cancelled();
}

ActionOutcome InstallerActions::loadNamed(int system)
{
    return load(system, dialogs_.at(static_cast<std::size_t>(system)).open);
}

ActionOutcome InstallerActions::saveChosen(int system)
{
    if (auto no = refusal())
        return *no;
    const auto chosen = askFile(system, &DialogNames::save, &Interaction::chooseSaveFile);
    return chosen ? saveTo(system, *chosen) : cancelled();
}

ActionOutcome InstallerActions::saveNamed(int system)
{
    if (auto no = refusal())
        return *no;
    return saveTo(system, dialogs_.at(static_cast<std::size_t>(system)).save);
}

ActionOutcome InstallerActions::saveTo(int system, const QString& path)
{
    try {
        saveSettingsFile(path,
                         [&] { return std::optional(encodeRecord(systemAt(system).record, systemModel(system))); });
    } catch (const FileError& e) {
        // The panel goes on naming whatever it named: this file was not saved.
        ActionOutcome failed{ActionOutcome::Result::Failed, kSaveFailed + path, {}, {}, {}, {}, {}};
        ui_.message(failed.message, e.text());
        return failed;
    }
    panelFiles_.at(static_cast<std::size_t>(system)) = path;
    ActionOutcome outcome;
    outcome.file = path;
    return outcome;
}

void InstallerActions::saveSettingsFile(const QString& path, const std::function<std::optional<QByteArray>()>& compose)
{
    // Never over a file a series run (nx410ctl program --next) holds between reading its number
    // and saving the next one.
    const SeriesFile held(path, SeriesFile::Use::Edit);
    if (const auto record = compose())
        writeRecordFile(path, *record);
}

ActionOutcome InstallerActions::journaled(const JournalContext& context, const std::vector<BlockStep>& steps,
                                          uint8_t purpose, const QString& betweenStatus, qint64 row)
{
    Register* reg = nullptr;
    if (row < 0) {
        // An action without an address is registered as every other, but nothing depends on
        // its row: a register that cannot be written leaves the journal line only.
        try {
            reg = programmingRegister();
            tellImportNote();
            if (reg)
                row = reg->reserve(nullptr,
                                   JournalEntry{{},
                                                context.action,
                                                context.file,
                                                context.system,
                                                context.transmitter,
                                                {},
                                                JournalResult::Failed,
                                                {},
                                                {},
                                                context.record},
                                   false, std::nullopt)
                          .row;
        } catch (const RegisterError&) {
            row = -1;
        }
    } else {
        reg = register_.get();
    }
    const std::size_t blockCount = steps.size();
    bool completed = false;
    if (reg && row >= 0) {
        session_->setStepListener([reg, row](const ExchangeStep& step) {
            if (step.kind == ExchangeStep::Kind::Programming && step.block == step.blocks) {
                try {
                    reg->lastBlockBegun(row);
                } catch (const RegisterError&) {
                    // The outcome completes the row all the same.
                }
            }
        });
        recorder_->setAlongside([reg, row, blockCount, &completed](const JournalEntry& entry, const ProgramResult& r) {
            // Cut short (a signal, a lost device) after every block went out: the transmitter
            // may hold the address.
            const bool allSent = blockCount > 0 && r.blocks.size() >= blockCount;
            const bool given = r.ok() || ((r.outcome == ProgramResult::Outcome::Interrupted || r.cutShort) && allSent);
            try {
                reg->complete(row, entry, given);
                completed = true;
                return true;
            } catch (const RegisterError&) {
                return false;
            }
        });
    }
    const auto detach = qScopeGuard([this, reg, row, &completed] {
        session_->setStepListener(nullptr);
        recorder_->setAlongside(nullptr);
        // A row the outcome never completed (the action threw before its exchange) is
        // given up, so that it holds the address no longer.
        if (reg && row >= 0 && !completed) {
            try {
                reg->abandon(row);
            } catch (const RegisterError&) {
                // Taken as interrupted when this process is gone.
            }
        }
    });
    ProgramResult result;
    {
        // The window is disabled, and a signal only noted, from the first byte until the
        // outcome has been told.
        const ShowingBusy showing(ui_);
        interruption::ExchangeScope exchange;
        try {
            result = session_->program(purpose, steps, betweenStatus);
        } catch (const SerialPortError& e) {
            // Journaled as far as it got; the front end's boundary shows the error.
            const bool written = recorder_->record(context, session_->current());
            tellEnding(session_->current(), written, false);
            if (!written)
                throw SerialPortError(e.text(), withJournalNote(e.detail()), e.explanation());
            throw;
        } catch (const InvalidNumber&) {
            // A block that could not be built: the field has been named.
            tellEnding(session_->current(), recorder_->record(context, session_->current()), false);
            throw;
        } catch (...) {
            ProgramResult cut;
            cut.cutShort = true;
            recorder_->record(context, cut);
            throw;
        }
        // The line is written before the final message shows; that message then says when it
        // could not be.
        tellEnding(result, recorder_->record(context, result), true);
    }
    // A signal noted during the exchange, whatever came of it (the last block's echo may have
    // been whole): the action is over and journaled, so the program ends now.
    if (const int signal = interruption::pending(); signal != 0 && endOnSignal_)
        endOnSignal_(signal);
    ActionOutcome outcome = fromProgram(result);
    outcome.entry = recorder_->lastEntry();
    if (completed)
        outcome.entryNumber = row;
    return outcome;
}

void InstallerActions::tellEnding(const ProgramResult& result, bool journaled, bool withMessage)
{
    ui_.actionEnding(result);
    if (withMessage && !result.message.isEmpty())
        tell(result.message, journaled ? result.detail : withJournalNote(result.detail));
    if (result.clearProgressAfter)
        ui_.showProgress({});
    if (result.clearVersionAfter)
        ui_.showVersion({});
}

void InstallerActions::tell(const QString& text, const QString& detail)
{
    // After a signal, for a front end that asked for it (endOnSignal), the message goes to
    // standard error, where a program that is about to end can still leave it.
    if (!endOnSignal_ || interruption::pending() == 0) {
        ui_.message(text, detail);
        return;
    }
    // The window's texts keep the line ends of their boxes ("\r\n"); a terminal takes "\n".
    QString all = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).remove(QLatin1Char('\r'));
    all = all.trimmed();
    if (!detail.isEmpty())
        all += QLatin1Char('\n') + detail;
    std::fputs((all + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

void InstallerActions::endOnSignal(std::function<void(int signal)> end) { endOnSignal_ = std::move(end); }

// ---- an address given twice ----

Register* InstallerActions::programmingRegister()
{
    const Journal* journal = recorder_->journal();
    if (!journal)
        return nullptr;
    const QString path = Register::pathBeside(journal->path());
    if (!register_ || register_->path() != path) {
        register_ = std::make_unique<Register>(path);
        // The team's register, when the settings name a server ([register] url, or
        // NX410_REGISTER_URL for one run): it decides, this one keeps a copy.
        const SharedRegisterSettings team = sharedRegisterSettings(userSettingsPath());
        if (!team.url.isEmpty())
            register_->attachShared(std::make_unique<SharedRegister>(team.url, team.installer));
    }
    if (!register_->isOpen()) {
        register_->open();
        // Today's journal, read in once; its damaged lines are named and passed over.
        const Register::Import import = register_->importJournalOnce(journal->path());
        if (!import.damagedLines.isEmpty()) {
            QStringList numbers;
            for (const qint64 n : import.damagedLines)
                numbers << QString::number(n);
            importNote_ = QStringLiteral("Dziennik %1: pominięto uszkodzone wiersze: %2.")
                              .arg(QDir::toNativeSeparators(journal->path()), numbers.join(QStringLiteral(", ")));
        }
        // What the team's server has yet to hear goes now, when it can be reached.
        if (register_->shared())
            sentAtOpen_ = register_->sendUnsent().sent;
    }
    return register_.get();
}

std::optional<InstallerActions::RegisterState> InstallerActions::registerState(bool sync)
{
    Register* reg = programmingRegister();
    if (!reg)
        return std::nullopt;
    RegisterState state;
    state.path = reg->path();
    if (SharedRegister* team = reg->shared()) {
        state.server = team->server();
        state.installer = team->installer();
        if (sync) {
            const Register::Sending sending = reg->sendUnsent();
            state.sent = std::exchange(sentAtOpen_, 0) + sending.sent;
            state.failure = sending.failure;
        } else {
            try {
                team->connect();
            } catch (const RegisterError& e) {
                state.failure = e.text();
            }
        }
    }
    state.unsent = reg->unsentCount();
    state.conflicts = reg->conflicts(sync ? Register::Conflicts::NotTold : Register::Conflicts::All);
    if (sync)
        reg->markConflicts(Register::Conflicts::NotTold);
    return state;
}

QString InstallerActions::takeConflictsNote()
{
    Register* reg = programmingRegister();
    if (!reg)
        return {};
    const QList<RegisterConflict> conflicts = reg->conflicts(Register::Conflicts::NotShown);
    if (conflicts.isEmpty())
        return {};
    QStringList lines{QStringLiteral("Adresy nadane bez sprawdzenia w rejestrze zespołu, które nadał też ktoś inny "
                                     "(dwa nadajniki z jednym adresem - jeden z nich trzeba zaprogramować innym "
                                     "adresem):")};
    for (const RegisterConflict& c : conflicts)
        lines << registerConflictText(c);
    reg->markConflicts(Register::Conflicts::NotShown);
    return lines.join(QLatin1Char('\n'));
}

void InstallerActions::tellRegisterAtStart()
{
    // Only a team's server makes conflicts; a laptop on its own does not open its register
    // before its first programming or export.
    if (sharedRegisterSettings(userSettingsPath()).url.isEmpty())
        return;
    try {
        if (const QString note = takeConflictsNote(); !note.isEmpty())
            ui_.message(note);
    } catch (const RegisterError&) {
        // Told by the programming, when it needs the register.
    }
}

QString InstallerActions::takeImportNote() { return std::exchange(importNote_, QString()); }

void InstallerActions::tellImportNote()
{
    if (const QString note = takeImportNote(); !note.isEmpty())
        ui_.message(note);
}

std::optional<GivenAddress> InstallerActions::lastGiven(const TransmitterAddress& address)
{
    Register* reg = programmingRegister();
    if (!reg)
        return std::nullopt;
    const auto given = reg->lastGiven(address);
    if (!given)
        return std::nullopt;
    return GivenAddress{given->time, given->file, given->interrupted, given->installer};
}

bool InstallerActions::streamJournal(const std::function<bool(const char* data, qint64 size)>& sink)
{
    Register* reg = programmingRegister();
    if (!reg)
        return true;
    return reg->exportCsv(sink);
}

std::unique_ptr<RegisterBrowser> InstallerActions::journalBrowser()
{
    Register* reg = programmingRegister();
    if (!reg)
        return nullptr;
    auto browser = std::make_unique<RegisterBrowser>(reg->path());
    browser->open();
    return browser;
}

ActionOutcome InstallerActions::programSystem(int system)
{
    if (auto no = refusal())
        return *no;
    const Running running(busy_);
    // A series file held for this panel is held until this programming ends.
    std::unique_ptr<SeriesFile> seriesFile;
    if (seriesSystem_ == system) {
        seriesFile = std::move(seriesFile_);
        seriesSystem_ = -1;
    }
    const SystemSpec& sys = systemAt(system);
    Panel& model = systemModel(system);
    // Every block is read before the exchange: a field that cannot be read is named, and
    // nothing is sent.
    const auto steps = readProgramming(sys, model, ui_);
    if (!steps)
        return {ActionOutcome::Result::Failed, {}, {}, {}, {}, {}, {}};
    const JournalContext context = systemContext(sys, model, panelFile(system));
    // Two transmitters with one address would send the monitoring station one customer's
    // alarms under another's name. Programming the same transmitter again is legitimate, so
    // the user decides; a series stops here too rather than skip the number. One transaction
    // looks the address up and reserves it, so that two runs at once (this program and
    // another) never both send it.
    const auto address = addressOf(sys, model);
    qint64 row = -1;
    QString registerFailure;
    QString teamUnreachable;
    if (address) {
        std::optional<qint64> accepted;
        const JournalEntry start{
            {}, context.action, context.file, context.system, context.transmitter, {}, JournalResult::Failed, {},
            {}, context.record};
        while (true) {
            Register::Reservation r;
            try {
                Register* reg = programmingRegister();
                tellImportNote();
                if (!reg)
                    break;
                r = reg->reserve(&*address, start, programAgain_, accepted);
            } catch (const TeamRegisterUnreachable& e) {
                // The team's server out of reach (a basement without network): the user decides
                // whether to program without the team's check (nx410ctl's --offline says so
                // beforehand). This laptop's register keeps the row, to be sent later, and
                // refuses a run of the address under way here.
                teamUnreachable = e.text();
                if (!programOffline_ && !ui_.askYesNo(teamUnreachableQuestion(e.text()))) {
                    ActionOutcome no = cancelled();
                    no.message = teamUnreachableText(e.text());
                    no.teamUnreachable = e.text();
                    return no;
                }
                try {
                    r = register_->reserveWithoutTeam(&*address, start);
                } catch (const RegisterError& local) {
                    registerFailure = local.text();
                    if (!programAgain_ && !ui_.askYesNo(registerFailureQuestion(local.text()))) {
                        ActionOutcome no = cancelled();
                        no.message = registerFailureText(local.text());
                        no.registerFailure = local.text();
                        return no;
                    }
                    break;
                }
            } catch (const RegisterError& e) {
                // Never silent: the user decides whether to go on without the check (nx410ctl's
                // --again says so beforehand).
                registerFailure = e.text();
                if (!programAgain_ && !ui_.askYesNo(registerFailureQuestion(e.text()))) {
                    ActionOutcome no = cancelled();
                    no.message = registerFailureText(e.text());
                    no.registerFailure = e.text();
                    return no;
                }
                break;
            }
            if (r.kind == Register::Reservation::Kind::Busy) {
                ActionOutcome busy{ActionOutcome::Result::Failed, {}, {}, {}, {}, {}, {}};
                busy.message = addressUnderWayText(*address, r.other->file, r.other->started, r.other->installer);
                busy.addressUnderWay = true;
                ui_.message(busy.message);
                return busy;
            }
            if (r.kind == Register::Reservation::Kind::Given) {
                const GivenAddress given{r.given->time, r.given->file, r.given->interrupted, r.given->installer};
                if (!ui_.askYesNo(givenAgainQuestion(*address, given))) {
                    ActionOutcome no = cancelled();
                    no.message = givenBeforeText(*address, given);
                    no.givenBefore = given;
                    return no;
                }
                // Yes: reserved now, unless it was given again meanwhile (then asked again).
                accepted = r.given->row;
                continue;
            }
            row = r.row;
            break;
        }
    }
    ActionOutcome outcome = journaled(context, *steps, kPurposeParameters, {}, row);
    outcome.registerFailure = registerFailure;
    outcome.teamUnreachable = teamUnreachable;
    if (outcome.ok() && (seriesNumbering_ || seriesFile)) {
        // The next transmitter of the series gets the next number; at the top of the range the
        // number stays. A series file gets it too, under the lock it was read under.
        outcome.seriesBefore = model.shownText(transmitterNumberField(sys));
        outcome.series = advanceTransmitterNumber(sys, model);
        if (seriesFile)
            outcome.seriesFile = saveAdvanced(*seriesFile, sys, model, outcome.seriesBefore, *outcome.series);
    }
    return outcome;
}

ActionOutcome InstallerActions::restore(const QString& systemId, const QByteArray& record)
{
    if (auto no = refusal())
        return *no;
    const int system = systemIndex(systemId);
    if (system < 0 || record.size() < systemAt(system).record.size)
        return {ActionOutcome::Result::Failed, {}, {}, {}, {}, {}, {}};
    applyRecord(system, record);
    // The values came from the journal, not from a file of this panel.
    panelFiles_.at(static_cast<std::size_t>(system)).clear();
    return {};
}

// ---- frequencies ----

ActionOutcome InstallerActions::selectWorkingFrequency(int slot)
{
    if (auto no = refusal())
        return *no;
    const Running running(busy_);
    const auto chosen = frequency::kFrequencySlots[static_cast<std::size_t>(std::clamp(slot, 0, 3))];
    return journaled(frequencyContext(), {frequency::SetCzest(*session_, chosen)}, kPurposeParameters);
}

ActionOutcome InstallerActions::programFactory()
{
    if (auto no = refusal())
        return *no;
    if (!factoryAllowed_)
        return refused(kFactoryNotAllowed);
    const Running running(busy_);
    // A confirmation holds for this programming only.
    const std::optional<QString> confirmed = std::exchange(confirmedNewPin_, std::nullopt);
    frequency::FactoryValues values;
    values.newPin = factoryModel_->plainText(factory_fields::FPIN);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        values.frequencies[static_cast<std::size_t>(i)] = factoryModel_->plainText(factory_fields::Fa + i);
        shown << factoryModel_->shownText(factory_fields::Fa + i);
    }
    // Every block is checked before the first goes out: a frequency found wrong half way would
    // leave the transmitter with the new PIN and only some of its frequencies.
    const auto refuse = [this](const QString& reason) {
        ActionOutcome failed{
            ActionOutcome::Result::Failed, reason + QLatin1Char('\n') + frequency::kNothingSent, {}, {}, {}, {}, {}};
        ui_.message(failed.message);
        return failed;
    };
    if (const auto problem = factoryFrequenciesProblem(shown))
        return refuse(*problem);
    if (const auto problem = frequency::newPinProblem(values.newPin))
        return refuse(*problem);
    // One typing mistake in the new PIN would lock the operator out: it is typed twice.
    if (confirmed != values.newPin) {
        const PinAnswer again = ui_.askNewPinAgain();
        if (again.kind != PinAnswer::Kind::Ok)
            return cancelled();
        if (again.text != values.newPin)
            return refuse(frequency::kNewPinMismatch);
    }
    return journaled(factoryContext(), frequency::factorySequence(*session_, values), kPurposeFactory,
                     frequency::kVerifyingStatus);
}

std::optional<QString> InstallerActions::factoryFrequenciesProblem(const QStringList& frequencies)
{
    for (int i = 0; i < 4; ++i) {
        const QString typed = frequencies.value(i);
        if (const auto problem = frequency::frequencyTextProblem(typed))
            return QStringLiteral("Częstotliwość %1: %2")
                .arg(QLatin1Char(frequency::slotLetter(frequency::kFrequencySlots[static_cast<std::size_t>(i)])))
                .arg(*problem);
    }
    return std::nullopt;
}

void InstallerActions::leaveFrequencyField(int field)
{
    if (!busy_)
        factoryModel_->leave(field);
}

ActionOutcome InstallerActions::setFactoryValues(const QStringList& frequencies, const QString& newPin,
                                                 const QString& newPinAgain)
{
    if (auto no = refusal())
        return *no;
    // Checked as typed: the field would turn "158,9625" into "158.9625" and pad a short text.
    std::optional<QString> problem = factoryFrequenciesProblem(frequencies);
    if (!problem)
        problem = frequency::newPinProblem(newPin);
    if (!problem && newPinAgain != newPin)
        problem = frequency::kNewPinMismatch;
    if (problem)
        return refused(*problem + QLatin1Char('\n') + frequency::kNothingSent);
    for (int i = 0; i < 4 && i < frequencies.size(); ++i)
        factoryModel_->setText(factory_fields::Fa + i, frequencies[i]);
    factoryModel_->setText(factory_fields::FPIN, newPin);
    confirmedNewPin_ = newPin;
    return {};
}

// ---- the port ----

ActionOutcome InstallerActions::choosePort(const QString& chosenDevice, std::optional<bool> seriesNumbering)
{
    if (auto no = refusal())
        return *no;
    ActionOutcome outcome;
    // Only a change is written: an untouched box leaves the user's settings file as it was.
    if (seriesNumbering && *seriesNumbering != seriesNumbering_) {
        const ActionOutcome stored = storeSeriesNumbering(*seriesNumbering);
        if (!stored.ok())
            outcome.message = stored.message;
    }
    if (checkedPort_ >= 1) {
        const PortMapping mapping = portMapping(settings_, checkedPort_);
        // Left as it was (or decided by the environment): nothing to store.
        if (!mapping.locked() && !chosenDevice.isEmpty() && chosenDevice != mapping.device) {
            // A folder, a regular file or a name with ".." is no device: said, and nothing changes.
            try {
                const PortDeviceChoice choice = mapPort(checkedPort_, chosenDevice);
                if (choice.refused()) {
                    outcome.result = ActionOutcome::Result::Failed;
                    outcome.message = choice.refusal + QLatin1Char('.');
                    ui_.message(outcome.message, {});
                    return outcome;
                }
            } catch (const FileError& e) {
                // The choice holds for this run all the same; the user learns it will not survive.
                settings_.setPortDevice(checkedPort_, portDeviceFor(chosenDevice).device);
                outcome.message = kSaveFailed + userSettingsPath();
                ui_.message(outcome.message, e.text());
            }
        }
    }
    link_.close();
    if (checkedPort_ >= 1)
        link_.setPortNumber(checkedPort_);
    link_.open();
    return outcome;
}

ActionOutcome InstallerActions::setCheckedPort(int port)
{
    if (auto no = refusal())
        return *no;
    checkedPort_ = port;
    return {};
}

PortDeviceChoice InstallerActions::mapPort(int port, const QString& given, const QString& file)
{
    if (busy_)
        return {{}, kBusyRefusal, false};
    PortDeviceChoice choice = portDeviceFor(given);
    if (!choice.refused())
        storePortDevice(settings_, port, choice.device, file);
    return choice;
}

// ---- series numbering ----

ActionOutcome InstallerActions::storeSeriesNumbering(bool on)
{
    if (auto no = refusal())
        return *no;
    seriesNumbering_ = on;
    try {
        setUserSetting(userSettingsPath(), kSeriesSection, kSeriesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const FileError& e) {
        // The choice holds for this run all the same.
        ActionOutcome failed{ActionOutcome::Result::Failed, kSaveFailed + userSettingsPath(), {}, {}, {}, {}, {}};
        ui_.message(failed.message, e.text());
        return failed;
    }
    return {};
}

// ---- the journal and the sheet ----

void InstallerActions::setJournalPath(const QString& path)
{
    journal_ = Journal(path);
    recorder_->setJournal(&journal_);
    register_.reset();
}

void InstallerActions::onJournalLineWritten(std::function<void()> listener)
{
    recorder_->onWritten(std::move(listener));
}

void InstallerActions::setTrace(Trace* trace) { session_->setTrace(trace); }

void InstallerActions::setJournal(const Journal* journal)
{
    recorder_->setJournal(journal);
    if (register_ && (!journal || register_->path() != Register::pathBeside(journal->path())))
        register_.reset();
}

ActionOutcome InstallerActions::makeSheet(const SheetData& data, const QString& pdf)
{
    if (auto no = refusal())
        return *no;
    QString error;
    if (!writeSheet(pdf, data, &error))
        return {ActionOutcome::Result::Failed, error, pdf, {}, {}, {}, {}};
    ActionOutcome outcome;
    outcome.file = pdf;
    return outcome;
}

ActionOutcome InstallerActions::sheetChosen(const JournalEntry& entry)
{
    if (auto no = refusal())
        return *no;
    // The user's documents, never the program's hidden data folder the journal lives in.
    // A documents folder that does not exist (no desktop made it) would leave the dialog in the
    // working folder: the home folder then.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const auto chosen =
        ui_.chooseSaveFile({QStringLiteral("protokół PDF|*.pdf"), QStringLiteral("pdf"), folder, sheetName(entry)});
    if (!chosen)
        return cancelled();
    ActionOutcome outcome = makeSheet(sheetForEntry(entry), *chosen);
    if (outcome.result == ActionOutcome::Result::Failed) {
        const QString reason = outcome.message;
        outcome.message = kSaveFailed + *chosen;
        ui_.message(outcome.message, reason);
    }
    return outcome;
}

ActionOutcome InstallerActions::exportChosen()
{
    if (auto no = refusal())
        return *no;
    const auto chosen = ui_.chooseSaveFile({QStringLiteral("dziennik CSV|*.csv|arkusz XLSX|*.xlsx"),
                                            QStringLiteral("csv"), QDir::homePath(), QStringLiteral("dziennik.csv")});
    if (!chosen)
        return cancelled();
    return exportJournal(*chosen);
}

ActionOutcome InstallerActions::exportJournal(const QString& path)
{
    if (auto no = refusal())
        return *no;
    try {
        if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
            // The same lines as a spreadsheet, made aside and then saved as every file is.
            JournalWorkbook book;
            streamJournal([&book](const char* data, qint64 size) { return book.add(data, size); });
            files::saveStreamed(path, [&book](const files::PieceWriter& write) { return book.finish(write); });
        } else {
            // The register as journal.csv holds it (nx410ctl journal prints the same).
            files::saveStreamed(path, [this](const files::PieceWriter& write) { return streamJournal(write); });
        }
        tellImportNote();
    } catch (const FileError& e) {
        ActionOutcome failed{ActionOutcome::Result::Failed, kSaveFailed + path, {}, {}, {}, {}, {}};
        ui_.message(failed.message, e.text());
        return failed;
    }
    ActionOutcome outcome;
    outcome.file = path;
    return outcome;
}

} // namespace nx410
