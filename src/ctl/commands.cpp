#include "ctl/commands.h"

#include "ctl/files.h"
#include "ctl/terminal_interaction.h"
#include "frequency/actions.h"
#include "frequency/blocks.h"
#include "frequency/range_check.h"
#include "link/clock.h"
#include "link/errors.h"
#include "link/program_settings.h"
#include "link/serial_link.h"
#include "link/session.h"
#include "link/trace.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace nx410::ctl {

namespace {

QString hexLine(const Block& block)
{
    QStringList parts;
    for (uint8_t b : block)
        parts << QString::number(b, 16).rightJustified(2, QChar('0')).toUpper();
    return parts.join(QChar(' '));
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
    explicit Commands(Context& context)
        : out_(context.out), err_(context.err), ui_(context.ui), settings_(context.settings), clock_(context.clock),
          link_(context.link)
    {
    }

    int dispatch(const Invocation& o)
    {
        const QString& command = o.command;
        const QStringList& args = o.operands;
        if (command == QLatin1String("new"))
            return createFile(args.at(0), args.at(1));
        if (command == QLatin1String("show"))
            return show(args.at(0));
        if (command == QLatin1String("encode"))
            return encode(args.at(0));
        if (command == QLatin1String("program"))
            return program(args.at(0), o);
        if (command == QLatin1String("select-frequency"))
            return selectFrequency(args.at(0), o);
        if (command == QLatin1String("frequency-block"))
            return frequencyBlock(args.at(0), o);
        err_ << QStringLiteral("nx410ctl: unknown command '%1'\n").arg(command);
        return kUsage;
    }

private:
    const SystemSpec* systemOf(const QString& path)
    {
        const SystemSpec* sys = systemForExtension(QFileInfo(path).suffix());
        if (!sys)
            err_ << QStringLiteral("%1: unknown settings file type (expected %2)\n").arg(path, settingsFileTypes());
        return sys;
    }

    // The file's record: only a regular file is read, by the exact name given.
    static QByteArray readRecord(const SystemSpec& sys, const QString& path)
    {
        const QByteArray record = readRegularFile(path, sys.record.size);
        if (record.size() < sys.record.size)
            throw FileError(QStringLiteral("%1: the file is shorter than one record").arg(path));
        return record;
    }

    // Loads the file into a panel as the window's reader would: the change rules run. Their
    // messages go to stderr when only blocks are printed, to stdout with a programming action's.
    std::unique_ptr<Panel> load(const SystemSpec& sys, const QString& path, bool rulesToStderr)
    {
        const QByteArray record = readRecord(sys, path);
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
            err_ << QStringLiteral("unknown system '%1' (%2)\n").arg(system, systemNames());
            return kUsage;
        }
        // The file must be what it says: a SYSTEM settings file, never a device, FIFO or folder.
        if (systemForExtension(QFileInfo(path).suffix()) != sys) {
            err_ << QStringLiteral("%1: a settings file of %2 ends in .%2\n").arg(path, QLatin1String(sys->id));
            return kUsage;
        }
        requireRegularOrNew(path);
        Panel panel(sys->fields, nullptr);
        QByteArray contents = encodeRecord(sys->record, panel);
        // As the window's save: what an existing file holds after the record stays.
        if (isRegularFile(path)) {
            const QByteArray old = readRegularFile(path, -1);
            if (old.size() > contents.size())
                contents += old.mid(contents.size());
        }
        replaceFile(path, contents);
        return kOk;
    }

    int show(const QString& path)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const QByteArray record = readRecord(*sys, path);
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

    int runAction(const Invocation& o, const std::function<ProgramResult(Session&)>& action)
    {
        if (!link_) {
            err_ << "nx410ctl: no serial link for --port\n";
            return kUsage;
        }
        std::unique_ptr<Trace> trace;
        if (!o.trace.isEmpty()) {
            requireRegularOrNew(o.trace); // a FIFO would block before the action starts
            trace = std::make_unique<Trace>(o.trace);
        }
        link_->ensureOpen();
        Session session(*link_, clock_, ui_, settings_);
        session.setTrace(trace.get());
        const ProgramResult result = action(session);
        link_->close();
        return result.ok() ? kOk : kFailed;
    }

    int program(const QString& path, const Invocation& o)
    {
        const SystemSpec* sys = systemOf(path);
        if (!sys)
            return kUsage;
        const auto panel = load(*sys, path, false);
        return runAction(o, [&](Session& session) {
            return session.program(kPurposeParameters, sys->programming(*panel));
        });
    }

    int selectFrequency(const QString& slotText, const Invocation& o)
    {
        const auto slot = slotFrom(slotText);
        if (!slot) {
            err_ << "the frequency is one of A, B, C, D\n";
            return kUsage;
        }
        return runAction(o, [&](Session& session) { return frequency::selectWorkingFrequency(session, *slot); });
    }

    int frequencyBlock(const QString& text, const Invocation& o)
    {
        const auto slot = slotFrom(o.slot);
        if (!slot) {
            err_ << "--slot is one of A, B, C, D\n";
            return kUsage;
        }
        try {
            // The factory panel would never send a frequency outside its range: neither do we.
            if (const auto violation = frequency::checkFrequencyRange(text)) {
                err_ << violation->message << '\n';
                return kUsage;
            }
            out_ << hexLine(frequency::frequencyBlock(*slot, text, o.version)) << '\n';
        } catch (const InvalidNumber& e) {
            err_ << e.text() << '\n';
            return kUsage;
        }
        return kOk;
    }

    QTextStream& out_;
    QTextStream& err_;
    TerminalInteraction& ui_;
    const ProgramSettings& settings_;
    Clock& clock_;
    Link* link_;
};

} // namespace

std::unique_ptr<SerialLink> serialLinkFor(const QString& port, const ProgramSettings& settings, Clock& clock)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-4])$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(port);
    if (m.hasMatch())
        return std::make_unique<SerialLink>(settings, m.captured(1).toInt(), clock);
    return std::make_unique<SerialLink>(port, clock);
}

int finishOutput(QTextStream& out, QTextStream& err, int code)
{
    out.flush();
    bool written = out.status() == QTextStream::Ok;
    auto* file = qobject_cast<QFileDevice*>(out.device());
    if (file)
        written = written && file->error() == QFileDevice::NoError;
    if (!written) {
        err << QStringLiteral("nx410ctl: standard output could not be written");
        if (file && file->error() != QFileDevice::NoError)
            err << QStringLiteral(": ") << file->errorString();
        err << '\n';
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
        return commands.dispatch(invocation);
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
