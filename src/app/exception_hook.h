#pragma once
// The one place where a failed handler ends. A serial-port error is shown to the user with
// its text (the system's reason as the message box's detail); an invalid number or a file
// error ends the handler silently. Any other exception is a fault of the program: the user
// sees nothing either, but it is written to standard error and to the serial trace, so it
// can be found. Either way the main window is given back to the user, so an action that
// stopped half way leaves the window usable. No exception crosses the event loop:
// every handler runs inside guard(), and the application object catches whatever an event
// handler outside a guard lets slip.

#include <QApplication>
#include <functional>

namespace nx410 {

class Interaction;
class Trace;

class ExceptionHook {
public:
    explicit ExceptionHook(Interaction& ui) : ui_(ui) {}

    // Runs the handler; true when it ended without an exception.
    bool guard(const std::function<void()>& handler) noexcept;
    // Reports the exception being handled; call only inside a catch block.
    void handleCurrentException() noexcept;
    // Where a fault of the program is written besides standard error (null: nowhere).
    void setTrace(Trace* trace) { trace_ = trace; }
    // The line a fault of the program is reported with.
    static QString unexpectedFailure(const QString& what);

    // The hook the application object reports to (the main window installs its own first
    // thing at creation); null when none is installed.
    static void install(ExceptionHook* hook);
    static void uninstall(ExceptionHook* hook);
    static ExceptionHook* installed();

private:
    void reportUnexpected(const QString& what) noexcept;

    Interaction& ui_;
    Trace* trace_ = nullptr;
};

// The application object: every event is delivered inside the installed hook's boundary.
class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace nx410
