#include "link/interruption.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace nx410::interruption {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_running = 0;
int g_stopped = 0;
// The pipe a noted signal writes one byte into: [0] read, [1] write.
int g_noted[2] = {-1, -1};
// Outside an exchange, for a front end that ends through its event loop: the signal handed on,
// and the pipe it is handed on through.
volatile std::sig_atomic_t g_idleSignal = 0;
int g_idle[2] = {-1, -1};

// Empties the pipe (non-blocking on both ends).
void drainNoted()
{
#ifdef Q_OS_UNIX
    char buffer[16];
    while (g_noted[0] >= 0 && ::read(g_noted[0], buffer, sizeof buffer) > 0) {}
#endif
}

extern "C" void noteSignal(int signal)
{
    if (g_running) {
        g_signal = signal;
#ifdef Q_OS_UNIX
        if (g_noted[1] >= 0) {
            const int saved = errno; // the interrupted code may be about to look at it
            const char byte = 1;
            [[maybe_unused]] const auto n = ::write(g_noted[1], &byte, 1);
            errno = saved;
        }
#endif
        return;
    }
#ifdef Q_OS_UNIX
    // No exchange under way, and a front end that ends as its closing does: hand the signal to
    // its loop. A second one before the loop took the first ends the program at once.
    if (g_idle[1] >= 0 && g_idleSignal == 0) {
        g_idleSignal = signal;
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const auto n = ::write(g_idle[1], &byte, 1);
        errno = saved;
        return;
    }
#endif
    // No exchange under way: nothing to finish, end as the signal would.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int pending() { return g_signal; }

void clear() { g_signal = 0; }

int stoppedBy() { return g_stopped; }

void noteStopped(int signal) { g_stopped = signal; }

ExchangeScope::ExchangeScope()
{
    drainNoted();
    g_signal = 0;
    g_stopped = 0;
    g_running = 1;
}

ExchangeScope::~ExchangeScope()
{
    g_running = 0;
    drainNoted(); // a dialog after the exchange is not closed by its signal
}

int notedDescriptor() { return g_noted[0]; }

void installHandlers()
{
#ifdef Q_OS_UNIX
    if (g_noted[0] < 0 && ::pipe2(g_noted, O_CLOEXEC | O_NONBLOCK) != 0)
        g_noted[0] = g_noted[1] = -1;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler {};
        handler.sa_handler = noteSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
#endif
}

int endIdleThroughLoop()
{
#ifdef Q_OS_UNIX
    if (g_idle[0] < 0 && ::pipe2(g_idle, O_CLOEXEC | O_NONBLOCK) != 0)
        g_idle[0] = g_idle[1] = -1;
#endif
    return g_idle[0];
}

int takeIdleEnd()
{
#ifdef Q_OS_UNIX
    char buffer[16];
    while (g_idle[0] >= 0 && ::read(g_idle[0], buffer, sizeof buffer) > 0) {}
#endif
    return g_idleSignal;
}

void endBy(int signal)
{
    std::signal(signal, SIG_DFL);
#ifdef Q_OS_UNIX
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
#endif
    std::raise(signal);
}

int exitStatusFor(int signal) { return 128 + signal; }

void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace nx410::interruption
