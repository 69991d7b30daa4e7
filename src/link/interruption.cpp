#include "link/interruption.h"

#include <QtGlobal>

#include <csignal>

namespace nx410::interruption {

namespace {

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_running = 0;
int g_stopped = 0;

extern "C" void noteSignal(int signal)
{
    if (g_running) {
        g_signal = signal;
        return;
    }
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
    g_signal = 0;
    g_stopped = 0;
    g_running = 1;
}

ExchangeScope::~ExchangeScope() { g_running = 0; }

void installHandlers()
{
#ifdef Q_OS_UNIX
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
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

int exitStatusFor(int signal) { return 128 + signal; }

void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace nx410::interruption
