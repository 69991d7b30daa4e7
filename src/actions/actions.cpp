#include "actions/actions.h"

#include "settings/config_file.h"
#include "base/files.h"
#include "frequency/actions.h"
#include "frequency/factory_fields.h"
#include "frequency/texts.h"
#include "journal/recorder.h"
#include "journal/sheet.h"
#include "base/errors.h"
#include "link/interruption.h"
#include "link/link.h"
#include "ports/port_mapping.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "settings/user_settings.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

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
    outcome.result = result.ok()            ? ActionOutcome::Result::Done
                     : result.pinNotGiven   ? ActionOutcome::Result::Cancelled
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

private:
    bool& busy_;
};

// The index reads only the addresses: a journal of years is tens of MB, which the layer must
// not hold for the whole run.
struct InstallerActions::GivenIndex {
    explicit GivenIndex(QString journalPath) : path(journalPath), follower(std::move(journalPath)) {}
    QString path;
    JournalStore store{JournalStore::Keep::AddressesOnly};
    JournalFollower follower;
};

QString givenBeforeText(const TransmitterAddress& address, const GivenAddress& given)
{
    const SystemSpec* system = systemForExtension(address.system);
    QStringList parts{QStringLiteral("system %1").arg(system ? QString::fromUtf8(system->caption) : address.system),
                      QStringLiteral("nr systemu %1").arg(address.systemNumber)};
    if (!address.group.isEmpty())
        parts << QStringLiteral("grupa %1").arg(address.group);
    parts << QStringLiteral("nadajnik %1").arg(address.transmitter);
    QString text = QStringLiteral("Ten adres (%1) został już zaprogramowany %2")
                       .arg(parts.join(QStringLiteral(", ")), given.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (!given.file.isEmpty())
        text += QStringLiteral(" (plik %1)").arg(given.file);
    return text + QLatin1Char('.');
}

QString givenAgainQuestion(const TransmitterAddress& address, const GivenAddress& given)
{
    return givenBeforeText(address, given) + QStringLiteral(" Zaprogramować go ponownie?");
}

QString seriesAtTopStatus(const QString& number)
{
    return QStringLiteral("Numer nadajnika %1 to koniec zakresu - nie zwiększono.").arg(number);
}

QString seriesAdvancedStatus(const QString& number)
{
    return QStringLiteral("Następny numer nadajnika: %1").arg(number);
}

// Between the journal's recorder and the front end: passes everything on, except the messages
// of an action a signal stopped when the front end asked for it (endOnSignal). Those go to
// standard error, where a program that is about to end can still leave them.
class InstallerActions::SignalTeller : public Interaction {
public:
    explicit SignalTeller(Interaction& inner) : inner_(inner) {}

    std::function<void(int)> end;

    void message(const QString& text, const QString& detail) override
    {
        if (!toStandardError()) {
            inner_.message(text, detail);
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
    void messageWithReason(const QString& text, const QString& reason, const QString& detail) override
    {
        if (toStandardError())
            Interaction::messageWithReason(text, reason, detail);
        else
            inner_.messageWithReason(text, reason, detail);
    }
    bool askYesNo(const QString& question) override { return inner_.askYesNo(question); }
    PinAnswer askPin() override { return inner_.askPin(); }
    std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override
    {
        return inner_.chooseOpenFile(request);
    }
    std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override
    {
        return inner_.chooseSaveFile(request);
    }
    void showProgress(const QString& text) override { inner_.showProgress(text); }
    void showVersion(const QString& text) override { inner_.showVersion(text); }
    void setBusy(bool busy) override { inner_.setBusy(busy); }
    void actionEnding(const ProgramResult& outcome) override { inner_.actionEnding(outcome); }
    void exchangeStep(const ExchangeStep& step) override { inner_.exchangeStep(step); }

private:
    bool toStandardError() const { return end && interruption::pending() != 0; }

    Interaction& inner_;
};

InstallerActions::InstallerActions(Link& link, Clock& clock, Interaction& ui, ProgramSettings& settings,
                                   QString dataDir)
    : link_(link),
      clock_(clock),
      ui_(ui),
      settings_(settings),
      dataDir_(std::move(dataDir)),
      teller_(std::make_unique<SignalTeller>(ui)),
      recorder_(std::make_unique<JournalRecorder>(*teller_, &journal_)),
      // The session talks to the user through the recorder, which writes each action's
      // journal line just before the action's final message.
      session_(std::make_unique<Session>(link, clock, *recorder_, settings)),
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
    ActionOutcome outcome;
    outcome.file = file;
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
        // Never over a file a series run (nx410ctl program --next) holds between reading its
        // number and saving the next one.
        const SeriesFile held(path, SeriesFile::Use::Edit);
        writeRecordFile(path, encodeRecord(systemAt(system).record, systemModel(system)));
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

ActionOutcome InstallerActions::journaled(const JournalContext& context, std::vector<BlockStep> steps,
                                          uint8_t purpose, const QString& betweenStatus)
{
    struct FollowAtEnd {
        InstallerActions& actions;
        ~FollowAtEnd() { actions.followJournal(); }
    } followAtEnd{*this};
    const ProgramResult result =
        recorder_->run(context, std::move(steps), [this, purpose, &betweenStatus](const std::vector<BlockStep>& s) {
            return session_->program(purpose, s, betweenStatus);
        });
    // A signal noted during the exchange, whatever came of it (the last block's echo may have
    // been whole): the action is over and journaled, so the program ends now.
    if (const int signal = interruption::pending(); signal != 0 && teller_->end)
        teller_->end(signal);
    return fromProgram(result);
}

void InstallerActions::endOnSignal(std::function<void(int signal)> end) { teller_->end = std::move(end); }

// ---- an address given twice ----

void InstallerActions::followJournal()
{
    // Only an index already read follows: the first lookup reads the journal, never start-up.
    const Journal* journal = recorder_->journal();
    if (!given_ || !journal || journal->path() != given_->path)
        return;
    try {
        given_->follower.readMore(given_->store);
    } catch (...) {
        // Not a regular file any more (or unreadable): the next lookup reads it afresh.
        given_.reset();
    }
}

std::optional<GivenAddress> InstallerActions::lastGiven(const TransmitterAddress& address)
{
    const Journal* journal = recorder_->journal();
    if (!journal)
        return std::nullopt;
    if (!given_ || given_->path != journal->path()) {
        given_ = std::make_unique<GivenIndex>(journal->path());
        ++givenBuilds_;
    }
    try {
        // The first time the whole file; later only what was appended since (by this program or
        // another: the window and nx410ctl share the journal).
        given_->follower.readMore(given_->store);
    } catch (const FileError&) {
        // A journal that cannot be read cannot be written either; the programming says so
        // in its own message, as it does without this check.
        given_.reset();
        return std::nullopt;
    }
    return given_->store.lastSuccess(address);
}

qint64 InstallerActions::addressIndexBytesRead() const { return given_ ? given_->follower.bytesRead() : 0; }

ActionOutcome InstallerActions::programSystem(int system)
{
    if (auto no = refusal())
        return *no;
    const Running running(busy_);
    const SystemSpec& sys = systemAt(system);
    Panel& model = systemModel(system);
    // Every block is read before the exchange: a field that cannot be read is named, and
    // nothing is sent.
    const auto steps = readProgramming(sys, model, *recorder_);
    if (!steps)
        return {ActionOutcome::Result::Failed, {}, {}, {}, {}, {}, {}};
    const JournalContext context = systemContext(sys, model, panelFile(system));
    // Two transmitters with one address would send the monitoring station one customer's
    // alarms under another's name. Programming the same transmitter again is legitimate, so
    // the user decides; a series stops here too rather than skip the number.
    if (!programAgain_) {
        if (const auto address = addressOf(context.action, context.system, context.transmitter, context.record)) {
            if (const auto given = lastGiven(*address); given && !ui_.askYesNo(givenAgainQuestion(*address, *given))) {
                ActionOutcome no = cancelled();
                no.message = givenBeforeText(*address, *given);
                no.givenBefore = given;
                return no;
            }
        }
    }
    ActionOutcome outcome = journaled(context, *steps, kPurposeParameters);
    if (outcome.ok() && seriesNumbering_) {
        // The next transmitter of the series gets the next number; at the top of the range the
        // number stays.
        outcome.seriesBefore = model.shownText(transmitterNumberField(sys));
        outcome.series = advanceTransmitterNumber(sys, model);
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
    frequency::FactoryValues values;
    values.newPin = factoryModel_->plainText(factory_fields::FPIN);
    for (int i = 0; i < 4; ++i)
        values.frequencies[static_cast<std::size_t>(i)] = factoryModel_->plainText(factory_fields::Fa + i);
    return journaled(factoryContext(), frequency::factorySequence(*session_, values), kPurposeFactory,
                     frequency::kVerifyingStatus);
}

void InstallerActions::leaveFrequencyField(int field)
{
    if (!busy_)
        factoryModel_->leave(field);
}

ActionOutcome InstallerActions::setFactoryValues(const QStringList& frequencies, const QString& newPin)
{
    if (auto no = refusal())
        return *no;
    for (int i = 0; i < 4 && i < frequencies.size(); ++i)
        factoryModel_->setText(factory_fields::Fa + i, frequencies[i]);
    factoryModel_->setText(factory_fields::FPIN, newPin);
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
            try {
                storePortDevice(settings_, checkedPort_, chosenDevice);
            } catch (const FileError& e) {
                // The choice holds for this run all the same; the user learns it will not survive.
                settings_.setPortDevice(checkedPort_, chosenDevice);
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
}

void InstallerActions::setTrace(Trace* trace) { session_->setTrace(trace); }

void InstallerActions::setJournal(const Journal* journal) { recorder_->setJournal(journal); }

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
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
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
    const auto chosen = ui_.chooseSaveFile({QStringLiteral("dziennik CSV|*.csv"), QStringLiteral("csv"),
                                            QDir::homePath(), QStringLiteral("dziennik.csv")});
    if (!chosen)
        return cancelled();
    return exportJournal(*chosen);
}

ActionOutcome InstallerActions::exportJournal(const QString& path)
{
    if (auto no = refusal())
        return *no;
    try {
        files::saveStreamed(path, [this](const files::PieceWriter& write) { return journal_.streamTo(write); });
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
