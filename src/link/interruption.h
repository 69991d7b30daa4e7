#pragma once
// Interrupting a programming action from outside (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT to nx410ctl). A
// signal that arrives while an exchange runs is only noted; the waits of the link's clock look
// at the note between their slices and end early, and the flow then stops before anything
// further is sent, tells the user which blocks were verified, and records the action. Outside
// an exchange the signal ends the program as it always would.

namespace nx410::interruption {

// The signal noted during the current exchange, 0 when none.
int pending();
// Forgets a noted signal (a new exchange starts clean).
void clear();

// The signal that stopped the last action part way (the flow notes it), 0 when none did.
int stoppedBy();
void noteStopped(int signal);

// Marks an exchange as running for as long as it lives.
class ExchangeScope {
public:
    ExchangeScope();
    ~ExchangeScope();
    ExchangeScope(const ExchangeScope&) = delete;
    ExchangeScope& operator=(const ExchangeScope&) = delete;
};

// Installs the handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT (one the caller ignores, as under nohup,
// stays ignored). Async-signal-safe: the handler only notes the signal, or, outside an
// exchange, ends the program by it.
void installHandlers();

// A descriptor that turns readable when a signal is noted during an exchange, for an event
// loop that waits on something other than the link's clock (a dialog the user has to answer):
// -1 until installHandlers(). Emptied as each exchange starts and ends.
int notedDescriptor();

// For a front end that must end as its closing does (the window writes config.dat): from now
// on a signal outside an exchange is handed to its event loop instead of ending the program at
// once. Returns the descriptor that turns readable then (-1 when none could be made: the signal
// ends the program at once, as before). A second signal before the loop took the first ends the
// program at once, so a front end that no longer answers can still be ended. Call after
// installHandlers().
int endIdleThroughLoop();
// The signal handed on (0 when none), the descriptor emptied.
int takeIdleEnd();
// Ends the program as `signal`'s default does (the shell sees it ended by the signal).
void endBy(int signal);

// The exit status of a program ended by `signal`: 128 + its number (130, 143, 129, 131).
int exitStatusFor(int signal);

// A file-size limit makes a write fail (EFBIG) instead of killing the program: SIGXFSZ ignored.
void ignoreFileSizeSignal();

} // namespace nx410::interruption
