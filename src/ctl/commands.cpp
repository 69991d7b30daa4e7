#include "ctl/commands.h"

#include "actions/actions.h"
#include "frequency/factory_fields.h"

#include "cmdline/command_line_texts.h"
#include "ctl/files.h"
#include "ctl/journal_command.h"
#include "ctl/register_command.h"
#include "ctl/terminal_interaction.h"
#include "frequency/actions.h"
#include "frequency/blocks.h"
#include "frequency/range_check.h"
#include "frequency/texts.h"
#include "journal/journal.h"
#include "journal/journal_listing.h"
#include "journal/sheet.h"
#include "link/clock.h"
#include "base/errors.h"
#include "base/output_paths.h"
#include "link/interruption.h"
#include "link/link.h"
#include "ports/adapters.h"
#include "ports/port_mapping.h"
#include "settings/program_settings.h"
#include "settings/user_settings.h"
#include "ports/serial_link.h"
#include "ports/serial_ports.h"
#include "link/trace.h"
#include "register/register_browser.h"
#include "systems/panel.h"
#include "systems/settings_text.h"
#include "systems/system.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#include <memory>

namespace nx410::ctl {

namespace {

// What program says when the user answered no to giving an address again.
const QString kNotGivenAgain =
    QStringLiteral("Nie zaprogramowano ponownie: do nadajnika nic nie wysłano, a dziennik pozostał bez zmian.");

// What the factory command says when no new PIN came.
const QString kNewPinMissing = QStringLiteral("Nie podano nowego kodu PIN (cztery litery lub cyfry).");
// ... and when it came only once.
const QString kNewPinNotRepeated =
    QStringLiteral("Nie powtórzono nowego kodu PIN (druga linia wejścia). Nic nie zostało wysłane do nadajnika.");

QString hexLine(const Block& block)
{
    QStringList parts;
    for (uint8_t b : block)
        parts << QString::number(b, 16).rightJustified(2, QChar('0')).toUpper();
    return parts.join(QChar(' '));
}

// What stands where a port is expected is no serial link: only a fault of this program.
[[noreturn]] void noLink() { throw FileError(QStringLiteral("nx410ctl: polecenie nie ma łącza szeregowego (--port)")); }

// The link of a command that talks to no transmitter (the sheet): the installer's actions are
// made on one, and nothing may go down it.
class NoLink : public Link {
public:
    QString portName() const override { return {}; }
    void setPortNumber(int) override {}
    int portNumber() const override { return 0; }
    bool isOpen() const override { return false; }
    void open() override { noLink(); }
    void close() override {}
    void send(const QByteArray&) override { noLink(); }
    QByteArray readAll() override { return {}; }
};

std::optional<frequency::FrequencySlot> slotFrom(const QString& s)
{
    if (s.size() != 1)
        return std::nullopt;
    const QChar c = s[0].toUpper();
    if (c < 'A' || c > 'D')
        return std::nullopt;
    return static_cast<frequency::FrequencySlot>(c.unicode() - 'A');
}

class Commands {
public:
    explicit Commands(Context& context)
        : out_(context.out), err_(context.err), ui_(context.ui), settings_(context.settings), clock_(context.clock),
          link_(context.link), journal_(context.journal), ports_(context.ports), userSettings_(context.userSettings),
          outIsTerminal_(context.outIsTerminal), actionSettings_(context.settings)
    {
    }

    int dispatch(const Invocation& o)
    {
        const QString& command = o.command;
        command_ = command;
        const QStringList& args = o.operands;
        if (command == QLatin1String("new"))
            return createFile(args.at(0), args.at(1), o.force);
        if (command == QLatin1String("show"))
            return show(args.at(0));
        if (command == QLatin1String("set"))
            return set(args.at(0), args.mid(1));
        if (command == QLatin1String("encode"))
            return encode(args.at(0));
        if (command == QLatin1String("program"))
            return program(args.at(0), o);
        if (command == QLatin1String("select-frequency"))
            return selectFrequency(args.at(0), o);
        if (command == QLatin1String("factory"))
            return factory(o);
        if (command == QLatin1String("frequency-block"))
            return frequencyBlock(args.at(0), o);
        if (command == QLatin1String("ports"))
            return ports(o);
        if (command == QLatin1String("journal"))
            return journal(o);
        if (command == QLatin1String("sheet"))
            return !o.entry.isEmpty() || o.last ? sheetOfEntry(o, args.at(0)) : sheet(args.at(0), args.at(1));
        if (command == QLatin1String("register")) {
            actions().setJournal(journal_);
            return registerCommand(o, actions(), out_, err_);
        }
        err_ << usageErrorLine(QStringLiteral("nx410ctl"), QStringLiteral("nieznane polecenie '%1'").arg(command),
                               QStringLiteral("nx410ctl"));
        return kUsage;
    }

private:
    // A mistake in what was typed: one line naming the command's help; exit 2.
    int usage(const QString& what)
    {
        const QString who = QStringLiteral("nx410ctl %1").arg(command_);
        err_ << usageErrorLine(who, what, who);
        return kUsage;
    }

    const SystemSpec* systemOf(const QString& path)
    {
        const SystemSpec* sys = systemForExtension(QFileInfo(path).suffix());
        if (!sys)
            usage(QStringLiteral("'%1' nie jest plikiem ustawień: rozszerzenie to jedno z %2")
                      .arg(forMessage(path), settingsFileTypes()));
        return sys;
    }

    // The file's record, read as the window reads it (only a regular file), by the exact
    // name given.
    static QByteArray readRecord(const SystemSpec& sys, const QString& path)
    {
        const ReadableName readable(path);
        try {
            return readRecordFile(readable.name(), sys.record.size);
        } catch (const FileError& e) {
            throw FileError(readable.inUsersWords(e.text()));
        }
    }

    // The same, for a command that writes the file back: a record that does not fit the
    // extension's system (another system's file renamed, a damaged one) is refused.
    static QByteArray readFittingRecord(const SystemSpec& sys, const QString& path)
    {
        const ReadableName readable(path);
        try {
            return readFittingRecordFile(readable.name(), sys.record, QString::fromUtf8(sys.caption));
        } catch (const FileError& e) {
            throw FileError(readable.inUsersWords(e.text()));
        }
    }

    // Where nx410ctl writes (a settings file, a trace, a sheet): a regular file or a new one,
    // named in text. A name with bytes that are not UTF-8 can be read but not written.
    static void requireWritable(const QString& path)
    {
        if (hasNativeBytes(path))
            throw FileError(QStringLiteral("%1: nazwy spoza UTF-8 nie można zapisać (plik można tylko odczytać)")
                                .arg(forMessage(path)));
        if (!files::isRegularOrNew(path))
            throw FileError(QStringLiteral("%1: %2").arg(forMessage(path), files::kNotRegularFile));
    }

    int createFile(const QString& system, const QString& path, bool force)
    {
        const SystemSpec* sys = systemForExtension(system);
        if (!sys)
            return usage(QStringLiteral("nieznany system '%1' (systemy: %2)").arg(forMessage(system), systemNames()));
        // The file must be what it says: a SYSTEM settings file, never a device, FIFO or folder.
        if (systemForExtension(QFileInfo(path).suffix()) != sys)
            return usage(QStringLiteral("'%1': plik ustawień systemu %2 ma rozszerzenie .%2")
                             .arg(forMessage(path), QLatin1String(sys->id)));
        requireWritable(path);
        // Saved as the window saves: whole or not at all, what follows the record kept, and
        // never over a file a series run holds. A customer's file is never replaced by the
        // start values unasked.
        bool exists = false;
        InstallerActions::saveSettingsFile(path, [&]() -> std::optional<QByteArray> {
            const QFileInfo existing(path);
            exists = !force && (existing.exists() || existing.isSymLink());
            if (exists)
                return std::nullopt;
            const Panel panel(sys->fields, nullptr);
            return encodeRecord(sys->record, panel);
        });
        if (exists)
            return usage(QStringLiteral("'%1' już istnieje i pozostał bez zmian; aby go zastąpić, dodaj --force")
                             .arg(forMessage(path)));
        return kOk;
    }

    // The file loaded as the window loads it (the rules' messages on standard error), one
    // "key = value" line per field.
    int show(const QString& path)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const QByteArray record = readRecord(*sys, path);
        ui_.setRuleMessages(true);
        const SettingsEditor editor(*sys, record, &ui_);
        ui_.setRuleMessages(false);
        for (const SettingLine& line : editor.lines())
            out_ << line.line() << '\n';
        return kOk;
    }

    // Each value entered as the user would; the first one refused ends the command with the
    // file untouched. Saved in one step, and only when a value changed.
    int set(const QString& path, const QStringList& assignments)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        requireWritable(path);
        // Held from the read to the save, so an edit never lands between a series run's read of
        // the number and its save of the next one.
        std::optional<QString> refused;
        InstallerActions::saveSettingsFile(path, [&]() -> std::optional<QByteArray> {
            const QByteArray record = readFittingRecord(*sys, path);
            ui_.setRuleMessages(true);
            SettingsEditor editor(*sys, record, &ui_);
            ui_.setRuleMessages(false);
            const QByteArray loaded = editor.record();
            for (const QString& assignment : assignments) {
                if ((refused = editor.apply(assignment)))
                    return std::nullopt;
            }
            const QByteArray edited = editor.record();
            if (edited == loaded)
                return std::nullopt;
            return edited;
        });
        if (refused)
            return usage(*refused);
        return kOk;
    }

    int encode(const QString& path)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        // Loaded into the system's panel as the window's reader loads it, the rules' messages on
        // standard error.
        const int system = InstallerActions::systemIndex(QLatin1String(sys->id));
        const QByteArray record = readRecord(*sys, path);
        ui_.setRuleMessages(true);
        actions().loadRecord(system, record, path);
        ui_.setRuleMessages(false);
        QStringList lines;
        for (const BlockStep& step : sys->programming(actions().systemModel(system)))
            lines << hexLine(step.build());
        for (const QString& line : lines)
            out_ << line << '\n';
        return kOk;
    }

    // Runs one programming action on the link, through the installer's actions as the window
    // runs it, and records it in the journal. When the port cannot be opened, the window's
    // message goes to standard output as the flow shows it, and one line on standard error says
    // which device, why, and what to do about it.
    using Action = std::function<ActionOutcome(InstallerActions&)>;
    ActionOutcome runAction(const Invocation& o, const Action& action)
    {
        if (!link_)
            noLink();
        std::unique_ptr<Trace> trace;
        if (!o.trace.isEmpty()) {
            requireWritable(o.trace); // a FIFO would block before the action starts
            trace = std::make_unique<Trace>(o.trace);
        }
        QString openFailure;
        try {
            link_->open();
        } catch (const SerialPortError& e) {
            // Why the device could not be opened and what to do about it, in the user's words:
            // a line with the device and the reason, a line with the fix.
            openFailure = e.explanation().isEmpty() ? e.detail() : e.explanation();
        }
        const auto closeAtEnd = qScopeGuard([this] { link_->close(); });
        InstallerActions& installer = actions();
        installer.setJournal(journal_);
        installer.setTrace(trace.get());
        ActionOutcome outcome = action(installer);
        installer.setTrace(nullptr);
        if (!openFailure.isEmpty()) {
            err_ << openFailure << '\n';
            err_.flush();
        }
        // A trace that could not be written is said, and the action keeps its own status.
        if (trace && !trace->failure().isEmpty()) {
            err_ << QStringLiteral("nx410ctl: uwaga: nie zapisano śladu łącza: %1\n").arg(trace->failure());
            err_.flush();
        }
        return outcome;
    }

    // The installer's actions on this command's link (made once, when a command needs them;
    // a command without --port gets a link that refuses to be used).
    InstallerActions& actions()
    {
        if (!actions_)
            actions_ =
                std::make_unique<InstallerActions>(link_ ? *link_ : noLink_, clock_, ui_, actionSettings_, QString());
        return *actions_;
    }

    int program(const QString& path, const Invocation& o)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        if (!link_)
            noLink();
        const int system = InstallerActions::systemIndex(QLatin1String(sys->id));
        if (o.next)
            requireWritable(path);
        // The folder of the series' sheets is there before anything is sent.
        if (!o.sheets.isEmpty() && !QFileInfo(o.sheets).isDir())
            return usage(QStringLiteral("--sheets: '%1' nie jest folderem").arg(forMessage(o.sheets)));
        // Loaded as the window's reader loads: the change rules run, their messages with the
        // action's. A series file is locked from reading its number to saving the next one.
        const QByteArray record = readRecord(*sys, path);
        ui_.setRuleMessages(false);
        if (o.next)
            actions().loadSeries(system, record, path);
        else
            actions().loadRecord(system, record, path);
        // The number moves with the series file only (--next), never by the user's settings.
        actions().setSeriesNumbering(false);
        actions().setProgramAgain(o.again);
        actions().setProgramOffline(o.offline);
        const ActionOutcome outcome = runAction(o, [system](InstallerActions& a) { return a.programSystem(system); });
        // Another run is programming the same address now (its message said so), or the
        // register could not be used and nobody said to go on without it.
        if (outcome.addressUnderWay)
            return kUsage;
        if (!outcome.teamUnreachable.isEmpty() && !o.offline && !outcome.program) {
            err_ << outcome.message
                 << QStringLiteral(" Nic nie wysłano; aby programować bez sprawdzenia w rejestrze zespołu, dodaj "
                                   "--offline.")
                 << '\n';
            return kUsage;
        }
        if (!outcome.registerFailure.isEmpty() && !o.again && !outcome.program) {
            err_ << outcome.message
                 << QStringLiteral(" Nic nie wysłano; aby programować bez sprawdzenia, dodaj --again.") << '\n';
            return kUsage;
        }
        // An address given before, and nobody at a terminal to say it may be given again.
        if (outcome.givenBefore && !ui_.interactive()) {
            err_ << outcome.message << QStringLiteral(" Nic nie wysłano; aby zaprogramować go ponownie, dodaj --again.")
                 << '\n';
            return kUsage;
        }
        // Asked at the terminal, and the answer was no.
        if (outcome.givenBefore) {
            err_ << kNotGivenAgain << '\n';
            return kFailed;
        }
        if (outcome.ok() && !o.sheets.isEmpty() && outcome.entry)
            saveSeriesSheet(o.sheets, *outcome.entry);
        if (outcome.seriesFile) {
            if (!outcome.seriesFile->reason.isEmpty())
                err_ << outcome.seriesFile->reason << '\n';
            // The number the next transmitter of the series gets, as the window's status line says it.
            if (outcome.seriesFile->outcome == SeriesFile::Advance::Outcome::Saved)
                out_ << seriesAdvancedStatus(outcome.seriesFile->number) << '\n';
            if (outcome.seriesFile->failed())
                return kNotAdvanced;
        }
        return outcome.ok() ? kOk : kFailed;
    }

    int selectFrequency(const QString& slotText, const Invocation& o)
    {
        const auto slot = slotFrom(slotText);
        if (!slot)
            return usage(QStringLiteral("częstotliwość to jedna z liter A, B, C, D"));
        if (!link_)
            noLink();
        const int index = static_cast<int>(frequency::slotIndex(*slot));
        const ActionOutcome outcome =
            runAction(o, [index](InstallerActions& a) { return a.selectWorkingFrequency(index); });
        return outcome.ok() ? kOk : kFailed;
    }

    // The factory programming of a production line: frequencies A-D and a new operator PIN,
    // with the manufacturer code. Allowed only as the window allows its factory panel: the
    // factory switch given must be the program's own.
    int factory(const Invocation& o)
    {
        if (!link_)
            noLink();
        actions().acceptFactorySwitch(o.factorySwitch);
        if (!actions().factoryAllowed()) {
            err_ << kFactoryNotAllowed << '\n';
            return kUsage;
        }
        // Everything is checked before the port is opened: the frequencies first, as typed, then
        // the new PIN, typed twice.
        if (const auto problem = InstallerActions::factoryFrequenciesProblem(o.operands)) {
            err_ << *problem << '\n' << frequency::kNothingSent << '\n';
            return kUsage;
        }
        // The new PIN is read as the operator PIN is: a line of standard input, never shown.
        const auto newPin = ui_.readNewPin();
        if (!newPin) {
            err_ << kNewPinMissing << '\n';
            return kUsage;
        }
        if (const auto problem = frequency::newPinProblem(*newPin)) {
            err_ << *problem << '\n' << frequency::kNothingSent << '\n';
            return kUsage;
        }
        const auto again = ui_.readNewPinAgain();
        if (!again) {
            err_ << kNewPinNotRepeated << '\n';
            return kUsage;
        }
        if (const ActionOutcome set = actions().setFactoryValues(o.operands, *newPin, *again); !set.ok()) {
            err_ << set.message << '\n';
            return kUsage;
        }
        const ActionOutcome outcome = runAction(o, [](InstallerActions& a) { return a.programFactory(); });
        return outcome.ok() ? kOk : kFailed;
    }

    // The mapping first (what each COM name opens now), then the devices present. Names are
    // printed with their control characters escaped: a device name is not the terminal's.
    int ports(const Invocation& o)
    {
        if (!o.mapPort.isEmpty())
            return mapPort(o.mapPort, o.operands.at(0));
        for (const PortMapping& m : portMappings(settings_))
            out_ << QStringLiteral("COM%1 = %2\n").arg(m.port).arg(printableName(m.device));
        out_ << '\n';
        if (!ports_)
            return kOk;
        auto orDash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("-") : printableName(s); };
        for (const SerialDevice& d : ports_->devices()) {
            QStringList fields{printableName(d.path), orDash(d.stableName), orDash(d.description), orDash(d.usbId()),
                               d.accessible ? QStringLiteral("ok") : QStringLiteral("brak dostępu")};
            if (cannotRunLine(d))
                fields << tooSlowMark();
            out_ << fields.join(QLatin1Char('\t')) << '\n';
        }
        return kOk;
    }

    // ports --map COMn NAME: a bare name is a device in /dev; a device not present now is
    // stored all the same (its adapter may be unplugged), with a warning; a name that is not
    // text would be stored as another device's name, so it is refused.
    int mapPort(const QString& comName, const QString& given)
    {
        if (hasNativeBytes(given))
            return usage(QStringLiteral("nazwa urządzenia '%1' nie jest tekstem UTF-8").arg(forMessage(given)));
        const int port = portNumberOf(comName);
        const QString file = userSettings_.isEmpty() ? userSettingsPath() : userSettings_;
        const PortDeviceChoice choice = actions().mapPort(port, given, file);
        if (choice.refused())
            return usage(choice.refusal);
        const QString device = choice.device;
        out_ << QStringLiteral("COM%1 = %2 zapisano w %3\n").arg(port).arg(forMessage(device), forMessage(file));
        if (!choice.present) // a link of an unplugged adapter leads nowhere
            err_ << QStringLiteral(
                        "nx410ctl ports: uwaga: urządzenia %1 teraz nie ma (przejściówka może być odłączona); "
                        "COM%2 otworzy je, gdy się pojawi.\n")
                        .arg(printableName(device))
                        .arg(port);
        const PortMapping now = portMapping(actions().settings(), port);
        if (now.locked())
            err_ << now.lockNote() << '\n';
        return kOk;
    }

    int journal(const Invocation& o)
    {
        if (!journal_)
            return kOk;
        InstallerActions& installer = actions();
        installer.setJournal(journal_);
        return listJournal(installer, o, out_, err_, outIsTerminal_);
    }

    // Where a sheet goes: a regular or new file named .pdf, never the file it is made from.
    // False (with the usage line said) for a name that is no PDF.
    bool checkSheetTarget(const QString& pdf)
    {
        try {
            files::requireOutputOfKind(pdf, QStringLiteral("pdf"));
        } catch (const FileError& e) {
            usage(e.text());
            return false;
        }
        requireWritable(pdf);
        return true;
    }

    // sheet --entry N / --last: the sheet of an entry of the journal, made from its record as the
    // journal window's "Protokół PDF" makes it.
    int sheetOfEntry(const Invocation& o, const QString& pdf)
    {
        if (!checkSheetTarget(pdf))
            return kUsage;
        std::optional<JournalEntry> entry;
        if (journal_) {
            InstallerActions& installer = actions();
            installer.setJournal(journal_);
            if (const std::unique_ptr<RegisterBrowser> browser = installer.journalBrowser()) {
                if (o.last) {
                    QStringList systems;
                    for (const SystemSpec* s : allSystems())
                        systems << QLatin1String(s->id);
                    if (const auto last = browser->lastEntry(systems))
                        entry = last->entry;
                } else {
                    entry = browser->entry(o.entry.toLongLong());
                }
            }
            if (const QString note = installer.takeImportNote(); !note.isEmpty())
                err_ << note << '\n';
        }
        if (!entry) {
            err_ << (o.last ? QStringLiteral("nx410ctl sheet: w dzienniku nie ma jeszcze żadnego programowania "
                                             "nadajnika.")
                            : QStringLiteral("nx410ctl sheet: w dzienniku nie ma wpisu nr %1 (numery pokazuje "
                                             "'nx410ctl journal').")
                                  .arg(o.entry))
                 << '\n';
            return kUsage;
        }
        const ActionOutcome outcome = actions().makeSheet(sheetForEntry(*entry), pdf);
        if (!outcome.ok()) {
            err_ << outcome.message << '\n'; // it names the file
            return kUsage;
        }
        return kOk;
    }

    // --next --sheets FOLDER: the sheet of the transmitter just programmed, named by its address
    // ("okt-001-A-017.pdf"). A sheet that cannot be saved is said, and the programming keeps its
    // own exit status (the transmitter holds what it holds).
    void saveSeriesSheet(const QString& folder, const JournalEntry& entry)
    {
        const QString name = QStringLiteral("%1-%2.pdf").arg(entry.action, journalAddressText(entry).replace('/', '-'));
        const QString path = QDir(folder).filePath(name);
        QString problem;
        try {
            requireWritable(path);
            const ActionOutcome outcome = actions().makeSheet(sheetForEntry(entry), path);
            if (!outcome.ok())
                problem = outcome.message;
        } catch (const FileError& e) {
            problem = e.text();
        }
        if (problem.isEmpty())
            out_ << QStringLiteral("Protokół: %1").arg(forMessage(path)) << '\n';
        else
            err_ << QStringLiteral("nx410ctl: uwaga: nie zapisano protokołu: %1").arg(problem) << '\n';
    }

    int sheet(const QString& path, const QString& pdf)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const QByteArray record = readRecord(*sys, path);
        // A sheet goes only into a file named .pdf: a mistake in what was typed, said before
        // anything is drawn, by the rule every sheet's save keeps.
        if (!checkSheetTarget(pdf))
            return kUsage;
        if (files::sameFile(path, pdf))
            throw FileError(QStringLiteral("%1: protokół nie może zastąpić pliku ustawień, z którego powstaje")
                                .arg(forMessage(pdf)));
        const ActionOutcome outcome =
            actions().makeSheet(sheetForRecord(*sys, record, QFileInfo(path).fileName()), pdf);
        if (!outcome.ok()) {
            err_ << outcome.message << '\n'; // it names the file
            return kUsage;
        }
        return kOk;
    }

    int frequencyBlock(const QString& text, const Invocation& o)
    {
        const auto slot = slotFrom(o.slot);
        if (!slot)
            return usage(QStringLiteral("--slot przyjmuje jedną z liter A, B, C, D"));
        // Taken as the factory panel takes it (form and range), or refused with the text as typed.
        if (const auto problem = frequency::frequencyTextProblem(text)) {
            err_ << *problem << '\n';
            return kUsage;
        }
        out_ << hexLine(frequency::frequencyBlock(*slot, text, o.version)) << '\n';
        return kOk;
    }

    QTextStream& out_;
    QTextStream& err_;
    QString command_;
    TerminalInteraction& ui_;
    const ProgramSettings& settings_;
    Clock& clock_;
    Link* link_;
    const Journal* journal_;
    const SerialPortSource* ports_;
    QString userSettings_;
    bool outIsTerminal_ = false;
    // The actions' own copy: nx410ctl's programming stores nothing in the program's settings.
    ProgramSettings actionSettings_;
    NoLink noLink_;
    std::unique_ptr<InstallerActions> actions_;
};

} // namespace

std::unique_ptr<SerialLink> serialLinkFor(const QString& port, const ProgramSettings& settings, Clock& clock)
{
    if (const int number = portNumberOf(port))
        return std::make_unique<SerialLink>(settings, number, clock);
    return std::make_unique<SerialLink>(port, clock);
}

int finishOutput(QTextStream& out, QTextStream& err, int code)
{
    errno = 0;
    out.flush();
    const int error = errno; // the system's reason, before anything else can change it
    bool written = out.status() == QTextStream::Ok;
    auto* file = qobject_cast<QFileDevice*>(out.device());
    if (file)
        written = written && file->error() == QFileDevice::NoError;
    if (!written) {
        // "path: reason", as every file error reads; the reason from the core's one table.
        const QString reason = error != 0                   ? files::systemReason(error)
            : file && file->error() != QFileDevice::NoError ? files::fileDeviceReason(*file)
                                                            : QStringLiteral("błąd zapisu");
        err << QStringLiteral("nx410ctl: standardowe wyjście: %1\n").arg(reason);
    }
    err.flush();
    return written || code != kOk ? code : kUsage;
}

int execute(const Invocation& invocation, Context& context)
{
    QTextStream& out = context.out;
    QTextStream& err = context.err;
    // The one boundary where the core's failures become exit codes.
    try {
        Commands commands(context);
        const int code = commands.dispatch(invocation);
        // An action stopped by a signal ends as a program ended by it would (130, 143, 129).
        if (const int signal = interruption::stoppedBy())
            return interruption::exitStatusFor(signal);
        return code;
    } catch (const InvalidNumber& e) {
        err << e.text() << '\n';
        return kFailed;
    } catch (const SerialPortError& e) {
        out << e.text() << '\n';
        if (!e.explanation().isEmpty())
            err << e.explanation() << '\n';
        else if (!e.detail().isEmpty())
            err << e.detail() << '\n';
        return kFailed;
    } catch (const FileError& e) {
        // "nx410ctl: path: reason": who speaks, then the file and why.
        err << QStringLiteral("nx410ctl: %1\n").arg(e.text());
        return kUsage;
    }
}

} // namespace nx410::ctl
