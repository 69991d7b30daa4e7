#include "ctl/terminal_interaction.h"

#include "journal/journal.h"
#include "link/interruption.h"
#include "link/program_result.h"

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <iterator>
#include <termios.h>
#include <unistd.h>
#endif

namespace nx410::ctl {

void TerminalInteraction::showVersion(const QString& text)
{
    version_ = text == QLatin1String("XX") ? QString() : text; // "XX": no reply yet
    if (progressShown_)
        drawProgress();
}

void TerminalInteraction::exchangeStep(const ExchangeStep& step)
{
    if (!progressLine_)
        return;
    step_ = step;
    stepStarted_.start();
    if (!ticker_.isActive()) {
        ticker_.setInterval(250);
        ticker_.callOnTimeout([this] {
            if (progressShown_)
                drawProgress();
        });
        ticker_.start();
    }
    drawProgress();
}

void TerminalInteraction::drawProgress()
{
    QString what;
    switch (step_.kind) {
    case ExchangeStep::Kind::Version:
        what = QStringLiteral("sprawdzanie wersji nadajnika");
        break;
    case ExchangeStep::Kind::Pin:
        what = QStringLiteral("weryfikacja kodu PIN");
        break;
    case ExchangeStep::Kind::ManufacturerCode:
        what = QStringLiteral("weryfikacja kodu producenta");
        break;
    case ExchangeStep::Kind::Programming:
        what = QStringLiteral("blok %1 z %2").arg(step_.block).arg(step_.blocks);
        break;
    }
    const qint64 leftMs = std::max<qint64>(step_.msLeft - stepStarted_.elapsed(), 0);
    const qint64 seconds = (leftMs + 999) / 1000;
    QString line = version_.isEmpty() ? what : QStringLiteral("%1 (wersja %2)").arg(what, version_);
    line += QStringLiteral(", pozostało %1 s").arg(seconds);
    err_ << "\r\x1b[K" << line;
    err_.flush();
    progressShown_ = true;
}

void TerminalInteraction::clearProgress()
{
    if (!progressShown_)
        return;
    err_ << "\r\x1b[K";
    err_.flush();
    progressShown_ = false;
}

void TerminalInteraction::actionEnding(const ProgramResult& outcome)
{
    ticker_.stop();
    if (!progressShown_)
        return;
    QString result;
    switch (outcome.outcome) {
    case ProgramResult::Outcome::Programmed:
        result = QString::fromUtf8(journalResultWords(JournalResult::Ok).ctl);
        break;
    case ProgramResult::Outcome::EchoFailed:
        result = QStringLiteral("błąd w bloku %1").arg(outcome.block + 1);
        break;
    case ProgramResult::Outcome::CodeRefused:
        result = QStringLiteral("kod nie został przyjęty");
        break;
    case ProgramResult::Outcome::Abandoned:
        result = QStringLiteral("przerwano");
        break;
    case ProgramResult::Outcome::Interrupted:
        result = QString::fromUtf8(journalResultWords(JournalResult::Interrupted).ctl);
        break;
    }
    if (step_.blocks > 0)
        result += QStringLiteral(", sprawdzone bloki: %1 z %2").arg(outcome.verified).arg(step_.blocks);
    err_ << "\r\x1b[K" << QStringLiteral("Wynik: %1").arg(result) << '\n';
    err_.flush();
    progressShown_ = false;
}

TerminalInteraction::TerminalInteraction(QTextStream& out, QTextStream& err, QTextStream& in)
    : out_(out), err_(err), in_(in)
{
#ifdef Q_OS_UNIX
    interactive_ = ::isatty(STDIN_FILENO) == 1;
#endif
}

bool TerminalInteraction::askYesNo(const QString& question)
{
    if (!interactive_)
        return false;
    err_ << question << " [t/N] ";
    err_.flush();
    QString line;
    if (!in_.readLineInto(&line))
        return false;
    const QString answer = line.trimmed().toLower();
    return answer == QLatin1String("t") || answer == QLatin1String("tak");
}

void TerminalInteraction::message(const QString& text, const QString& detail)
{
    clearProgress();
    ++messages_;
    QTextStream& to = rules_ ? err_ : out_;
    to << text << '\n';
    to.flush();
    if (!detail.isEmpty()) {
        err_ << detail << '\n';
        err_.flush();
    }
}

void TerminalInteraction::messageWithReason(const QString& text, const QString& reason, const QString& detail)
{
    clearProgress();
    ++messages_;
    QTextStream& to = rules_ ? err_ : out_;
    to << text << '\n';
    to.flush();
    if (!reason.isEmpty())
        err_ << reason << '\n';
    if (!detail.isEmpty())
        err_ << detail << '\n';
    err_.flush();
}

namespace {

#ifdef Q_OS_UNIX
// The terminal's settings while the PIN is asked for, for the signal handler: Ctrl+C or a
// termination signal at the prompt must not leave the terminal without echo.
termios g_saved{};
volatile sig_atomic_t g_hidden = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreTerminalAndEnd(int signal)
{
    // Only async-signal-safe calls here: put the terminal back, then end as the signal would.
    if (g_hidden) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
        [[maybe_unused]] const auto n = ::write(STDERR_FILENO, "\n", 1);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Ctrl+Z (or a read or write from the background) at the prompt: the terminal is given back as
// it was while the program is stopped, and once it continues (`fg`, or SIGCONT after a SIGSTOP,
// when the shell has put back its own settings) echo is off again, so what is typed next is
// still not shown.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void hideTyping()
{
    termios quiet = g_saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

extern "C" void hideAgainOnContinue(int)
{
    const int saved = errno;
    if (g_hidden)
        hideTyping();
    errno = saved;
}

extern "C" void stopWithTerminalPutBack(int signal)
{
    const int saved = errno;
    if (g_hidden)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    // Stop as the signal's default does, then take it again for the next stop.
    struct sigaction ours {};
    ::sigaction(signal, nullptr, &ours);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigset_t before;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, &before);
    ::raise(signal);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(signal, &ours, nullptr);
    if (g_hidden)
        hideTyping();
    errno = saved;
}

// Takes the stop signals and SIGCONT for as long as it lives (one the caller ignores stays
// ignored), and gives back what was there before.
class HiddenAcrossStops {
public:
    HiddenAcrossStops()
    {
        for (size_t i = 0; i < std::size(kTaken); ++i) {
            ::sigaction(kTaken[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler == SIG_IGN)
                continue;
            struct sigaction handler {};
            handler.sa_handler = kTaken[i] == SIGCONT ? hideAgainOnContinue : stopWithTerminalPutBack;
            // The terminal is set from the handler: no stop signal may break into it.
            ::sigemptyset(&handler.sa_mask);
            for (const int s : kTaken)
                ::sigaddset(&handler.sa_mask, s);
            handler.sa_flags = SA_RESTART;
            ::sigaction(kTaken[i], &handler, nullptr);
        }
    }
    ~HiddenAcrossStops()
    {
        for (size_t i = 0; i < std::size(kTaken); ++i)
            ::sigaction(kTaken[i], &previous_[i], nullptr);
    }
    HiddenAcrossStops(const HiddenAcrossStops&) = delete;
    HiddenAcrossStops& operator=(const HiddenAcrossStops&) = delete;
    HiddenAcrossStops(HiddenAcrossStops&&) = delete;
    HiddenAcrossStops& operator=(HiddenAcrossStops&&) = delete;

private:
    static constexpr int kTaken[] = {kStopSignals[0], kStopSignals[1], kStopSignals[2], SIGCONT};
    struct sigaction previous_[std::size(kTaken)]{};
};
#endif

// While it lives, a signal ends the program at once, as its default would, with the terminal
// put back: the read of a line cannot be broken off, and a signal only noted would wait for
// as long as standard input gives no line (a pipe nobody writes into holds it for good).
// Standard input a terminal, what is typed is not echoed (the PIN is never shown).
class HiddenInput {
public:
    HiddenInput()
    {
#ifdef Q_OS_UNIX
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction current {};
            ::sigaction(kEndingSignals[i], nullptr, &current);
            previous_[i] = current;
            if (current.sa_handler == SIG_IGN)
                continue; // a signal the caller chose to ignore (nohup) stays ignored
            struct sigaction handler {};
            handler.sa_handler = restoreTerminalAndEnd;
            ::sigemptyset(&handler.sa_mask);
            ::sigaction(kEndingSignals[i], &handler, nullptr);
        }
        // One noted just before (an exchange under way only notes them) ends it now too.
        if (const int noted = interruption::pending())
            restoreTerminalAndEnd(noted);
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        g_hidden = 1;
        termios quiet = g_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        if (!active_)
            g_hidden = 0;
        else
            stops_ = std::make_unique<HiddenAcrossStops>();
#endif
    }
    ~HiddenInput()
    {
#ifdef Q_OS_UNIX
        g_hidden = 0; // a stop from here on leaves the terminal alone
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
        stops_.reset();
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
#endif
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;
    HiddenInput(HiddenInput&&) = delete;
    HiddenInput& operator=(HiddenInput&&) = delete;

    bool active() const { return active_; }

private:
#ifdef Q_OS_UNIX
    struct sigaction previous_[std::size(kEndingSignals)]{};
    std::unique_ptr<HiddenAcrossStops> stops_;
#endif
    bool active_ = false;
};

} // namespace

std::optional<QString> TerminalInteraction::readHiddenLine(const char* prompt)
{
    QString line;
    clearProgress(); // the prompt starts its own line; the next step draws the progress again
    HiddenInput hidden;
    if (hidden.active()) {
        err_ << prompt;
        err_.flush();
    }
    const bool read = in_.readLineInto(&line);
    if (hidden.active()) {
        err_ << '\n';
        err_.flush();
    }
    if (!read)
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<QString> TerminalInteraction::readNewPin() { return readHiddenLine("Nowy kod PIN: "); }

std::optional<QString> TerminalInteraction::readNewPinAgain() { return readHiddenLine("Powtórz nowy kod PIN: "); }

PinAnswer TerminalInteraction::askPin()
{
    if (!pinRead_) {
        pinRead_ = true;
        const auto read = readHiddenLine("Kod PIN: ");
        QString line = read.value_or(QString());
        if (!read) {
            pin_ = {PinAnswer::Kind::Cancel, {}};
        } else {
            // As in the dialog: four characters, unfilled positions read as blanks.
            pin_ = {PinAnswer::Kind::Ok, line.left(4).leftJustified(4, QChar(' '))};
        }
    }
    return pin_;
}

} // namespace nx410::ctl
