// nx410-sim: a stand-in NX410 on a pseudo-terminal (or a serial device), answering the set-up
// tool in real time, or `--speedup` times faster. The device path is the first line of output;
// it serves until SIGTERM or SIGINT.

#include "cmdline/command_line_texts.h"
#include "base/core_dumps.h"
#include "base/errors.h"
#include "base/files.h"
#include "ports/serial_ports.h"
#include "sim/line.h"
#include "sim/options.h"
#include "sim/transmitter_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace nx410::sim {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

void complain(const QString& text) { std::fprintf(stderr, "nx410-sim: %s\n", qPrintable(text)); }

// Runs the model against the line: bytes read are handed in with their time, answers are
// written when the model says they are due, and a timer wakes the loop for the next event.
class Simulator : public QObject {
public:
    Simulator(Line line, const Options& options)
        : line_(std::move(line)), model_(options.model), speedup_(options.speedup),
          lineNotifier_(line_.fd(), QSocketNotifier::Read)
    {
        clock_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Simulator::pump);
        connect(&lineNotifier_, &QSocketNotifier::activated, this, &Simulator::readLine);
    }

    bool openLog(const QString& path)
    {
        if (path.isEmpty())
            return true;
        // A regular file or a new one, never a FIFO or a device (which could hold us up).
        try {
            log_ = nx410::files::openForAppend(path);
        } catch (const nx410::FileError& e) {
            complain(e.text());
            return false;
        }
        log_->resize(0);
        QTextStream(log_.get()) << "# nx410-sim na " << line_.path() << "; czas linii w ms, in: od programu ustawień\n";
        log_->flush();
        return true;
    }

private:
    // Protocol time: real time multiplied by the speed-up.
    double now() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e6 * speedup_; }

    void readLine()
    {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(line_.fd(), buffer, sizeof buffer);
            if (n > 0) {
                model_.receive(QByteArray(buffer, n), now());
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            complain(QStringLiteral("%1: %2").arg(line_.path(), portProblemReason(PortProblem::Gone)));
            stop(1);
            return;
        }
        writeTrace();
        schedule();
    }

    void pump()
    {
        const double t = now();
        model_.advance(t);
        const QByteArray out = model_.takeOutput(t);
        if (!out.isEmpty() && ::write(line_.fd(), out.constData(), out.size()) != out.size())
            complain(QStringLiteral("%1: odpowiedź nie została wysłana w całości").arg(line_.path()));
        writeTrace();
        if (model_.gone()) {
            // The device went away: the set-up tool sees its port vanish.
            complain(QStringLiteral("nadajnik zniknął (usterka disappear)"));
            stop(0);
            return;
        }
        schedule();
    }

    void schedule()
    {
        const auto next = model_.nextEventMs();
        if (!next) {
            timer_.stop();
            return;
        }
        const double realMs = std::max(0.0, (*next - now()) / speedup_);
        timer_.start(static_cast<int>(std::ceil(realMs)));
    }

    void writeTrace()
    {
        const auto entries = model_.takeTrace();
        if (!log_ || entries.empty())
            return;
        QTextStream out(log_.get());
        for (const auto& entry : entries)
            out << formatTrace(entry) << '\n';
        out.flush();
    }

    void stop(int code)
    {
        timer_.stop();
        lineNotifier_.setEnabled(false);
        line_.close();
        QCoreApplication::exit(code);
    }

    Line line_;
    TransmitterModel model_;
    double speedup_;
    QElapsedTimer clock_;
    QTimer timer_;
    QSocketNotifier lineNotifier_;
    std::unique_ptr<QFile> log_;
};

} // namespace

} // namespace nx410::sim

int main(int argc, char* argv[])
{
    using namespace nx410::sim;
    // The simulated transmitter's PIN and manufacturer codes never reach a core file.
    nx410::keepSecretsOutOfCoreDumps();
    // A file-size limit on its trace or log is a failed write, not the simulator's death.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);

    const ParsedOptions parsed = parseOptions(QCoreApplication::arguments());
    if (parsed.help)
        return nx410::answerOnStandardOutput(QStringLiteral("nx410-sim"), helpText().toLocal8Bit());
    if (parsed.version)
        return nx410::answerOnStandardOutput(QStringLiteral("nx410-sim"), versionText().toLocal8Bit());
    if (!parsed.options) {
        std::fputs(qPrintable(usageErrorLine(parsed.error)), stderr);
        return 2;
    }
    const Options& options = *parsed.options;

    QString error;
    Line line = options.device.isEmpty() ? Line::openPseudoTerminal(&error) : Line::openDevice(options.device, &error);
    if (!line.isOpen()) {
        complain(error);
        return 1;
    }
    const QString path = line.path();

    // SIGTERM and SIGINT end the run through the event loop, so the line is closed cleanly.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        complain(QStringLiteral("nie można przygotować obsługi sygnałów"));
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });

    // Standard input is never read: started with "&" from an interactive shell, a read of the
    // terminal would stop us (SIGTTIN), and started from a script its input is often
    // /dev/null or closed. Only a signal ends the run.

    Simulator simulator(std::move(line), options);
    if (!simulator.openLog(options.logPath))
        return 1;

    std::fprintf(stdout, "%s\n", qPrintable(path));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
