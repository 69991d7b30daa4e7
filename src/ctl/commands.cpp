#include "ctl/commands.h"

#include "ctl/terminal_interaction.h"
#include "frequency/actions.h"
#include "frequency/blocks.h"
#include "link/clock.h"
#include "link/errors.h"
#include "link/program_settings.h"
#include "link/serial_link.h"
#include "link/session.h"
#include "link/trace.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace nx410::ctl {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage:\n"
    "  nx410ctl new SYSTEM FILE            write a settings file with the panel's start values\n"
    "                                      (SYSTEM: okt dec vis nok mul)\n"
    "  nx410ctl show FILE                  list the values stored in a settings file\n"
    "  nx410ctl encode FILE                print the blocks the file programs, one line each\n"
    "  nx410ctl program FILE --port PORT   program the transmitter with the file's settings\n"
    "  nx410ctl select-frequency A|B|C|D --port PORT\n"
    "                                      switch the transmitter's working frequency\n"
    "  nx410ctl frequency-block TEXT --version V --slot A|B|C|D\n"
    "                                      print the block that programs one frequency\n"
    "  nx410ctl --help | --version\n"
    "\n"
    "program and select-frequency also take --trace FILE: every burst on the line with its time\n"
    "and direction, code and PIN bytes masked.\n"
    "\n"
    "PORT is COM1..COM4 (mapped to devices by nx410.conf or NX410_COM1..NX410_COM4) or a device path.\n"
    "The operator PIN is read from the first line of standard input; \"****\" cancels.\n"
    "Exit status: 0 success, 1 the action failed, 2 usage or file error.\n";

QString hexLine(const Block& block)
{
    QStringList parts;
    for (uint8_t b : block)
        parts << QString::number(b, 16).rightJustified(2, QChar('0')).toUpper();
    return parts.join(QChar(' '));
}

struct Options {
    QStringList positional;
    QString port;
    QString version;
    QString slot;
    QString trace;
    double speedup = 1.0;
};

// Parses "--name value" options; returns false with a message for anything unknown.
bool parse(const QStringList& args, Options& o, QString& error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--port")) {
            if (!value(o.port))
                return false;
        } else if (a == QLatin1String("--version")) {
            if (!value(o.version))
                return false;
        } else if (a == QLatin1String("--trace")) {
            if (!value(o.trace))
                return false;
        } else if (a == QLatin1String("--slot")) {
            if (!value(o.slot))
                return false;
        } else if (a == QLatin1String("--speedup")) { // for tests: run the link's clock faster
            QString s;
            if (!value(s))
                return false;
            o.speedup = s.toDouble();
            if (o.speedup <= 0) {
                error = QStringLiteral("--speedup needs a positive number");
                return false;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else {
            o.positional << a;
        }
    }
    return true;
}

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
    Commands(QTextStream& out, QTextStream& err, QTextStream& in)
        : out_(out), err_(err), ui_(out, err, in), settings_(ProgramSettings::load())
    {
    }

    int dispatch(const Options& o)
    {
        const QString command = o.positional.value(0);
        const QStringList args = o.positional.mid(1);
        if (command == QLatin1String("new") && args.size() == 2)
            return createFile(args[0], args[1]);
        if (command == QLatin1String("show") && args.size() == 1)
            return show(args[0]);
        if (command == QLatin1String("encode") && args.size() == 1)
            return encode(args[0]);
        if (command == QLatin1String("program") && args.size() == 1 && !o.port.isEmpty())
            return program(args[0], o);
        if (command == QLatin1String("select-frequency") && args.size() == 1 && !o.port.isEmpty())
            return selectFrequency(args[0], o);
        if (command == QLatin1String("frequency-block") && args.size() == 1 && !o.version.isEmpty() && !o.slot.isEmpty())
            return frequencyBlock(args[0], o);
        err_ << kUsageText;
        return kUsage;
    }

private:
    const SystemSpec* systemOf(const QString& path)
    {
        const SystemSpec* sys = systemForExtension(QFileInfo(path).suffix());
        if (!sys)
            err_ << QStringLiteral("%1: unknown settings file type (expected .okt .dec .vis .nok .mul)\n").arg(path);
        return sys;
    }

    // Loads the file into a panel as the window's reader would: the change rules run. Their
    // messages go to stderr when only blocks are printed, to stdout with a programming action's.
    std::unique_ptr<Panel> load(const SystemSpec& sys, const QString& path, bool rulesToStderr)
    {
        const QByteArray record = readRecordFile(path, sys.record.size);
        auto panel = std::make_unique<Panel>(sys.fields, &ui_);
        ui_.setRuleMessages(rulesToStderr);
        applyRecord(sys.record, record, *panel);
        ui_.setRuleMessages(false);
        return panel;
    }

    int createFile(const QString& system, const QString& path)
    {
        const SystemSpec* sys = systemForExtension(system);
        if (!sys) {
            err_ << QStringLiteral("unknown system '%1' (okt dec vis nok mul)\n").arg(system);
            return kUsage;
        }
        Panel panel(sys->fields, nullptr);
        writeRecordFile(path, encodeRecord(sys->record, panel));
        return kOk;
    }

    int show(const QString& path)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const QByteArray record = readRecordFile(path, sys->record.size);
        for (const StoredValue& v : storedValues(sys->record, sys->fields, record))
            out_ << v.name << '=' << v.value << '\n';
        return kOk;
    }

    int encode(const QString& path)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const auto panel = load(*sys, path, true);
        QStringList lines;
        for (const BlockStep& step : sys->programming(*panel))
            lines << hexLine(step.build());
        for (const QString& line : lines)
            out_ << line << '\n';
        return kOk;
    }

    std::unique_ptr<Link> linkFor(const QString& port, Clock& clock)
    {
        static const QRegularExpression com(QStringLiteral("^COM([1-4])$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = com.match(port);
        if (m.hasMatch())
            return std::make_unique<SerialLink>(settings_, m.captured(1).toInt(), clock);
        return std::make_unique<SerialLink>(port, clock);
    }

    int runAction(const Options& o, const std::function<ProgramResult(Session&)>& action)
    {
        EventLoopClock clock(o.speedup);
        const auto link = linkFor(o.port, clock);
        std::unique_ptr<Trace> trace;
        if (!o.trace.isEmpty())
            trace = std::make_unique<Trace>(o.trace);
        link->ensureOpen();
        Session session(*link, clock, ui_, settings_);
        session.setTrace(trace.get());
        const ProgramResult result = action(session);
        link->close();
        return result.ok() ? kOk : kFailed;
    }

    int program(const QString& path, const Options& o)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const auto panel = load(*sys, path, false);
        return runAction(o, [&](Session& session) {
            return session.program(kPurposeParameters, sys->programming(*panel));
        });
    }

    int selectFrequency(const QString& slotText, const Options& o)
    {
        const auto slot = slotFrom(slotText);
        if (!slot) {
            err_ << "the frequency is one of A, B, C, D\n";
            return kUsage;
        }
        return runAction(o, [&](Session& session) { return frequency::selectWorkingFrequency(session, *slot); });
    }

    int frequencyBlock(const QString& text, const Options& o)
    {
        const auto slot = slotFrom(o.slot);
        if (!slot) {
            err_ << "--slot is one of A, B, C, D\n";
            return kUsage;
        }
        try {
            out_ << hexLine(frequency::frequencyBlock(*slot, text, o.version)) << '\n';
        } catch (const InvalidNumber& e) {
            err_ << e.text() << '\n';
            return kUsage;
        }
        return kOk;
    }

    QTextStream& out_;
    QTextStream& err_;
    TerminalInteraction ui_;
    ProgramSettings settings_;
};

} // namespace

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, QTextStream& in)
{
    const QStringList args = arguments.mid(1);
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        (args.isEmpty() ? err : out) << kUsageText;
        return args.isEmpty() ? kUsage : kOk;
    }
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        out << "nx410ctl " << NX410_VERSION << '\n';
        return kOk;
    }
    Options options;
    QString error;
    if (!parse(args, options, error)) {
        err << error << '\n' << kUsageText;
        return kUsage;
    }
    // The one boundary where the core's failures become exit codes.
    try {
        Commands commands(out, err, in);
        return commands.dispatch(options);
    } catch (const InvalidNumber& e) {
        err << e.text() << '\n';
        return kFailed;
    } catch (const SerialPortError& e) {
        out << e.text() << '\n';
        if (!e.detail().isEmpty())
            err << e.detail() << '\n';
        return kFailed;
    } catch (const FileError& e) {
        err << e.text() << '\n';
        return kUsage;
    }
}

} // namespace nx410::ctl
