#include "app/exception_hook.h"

#include "app/deferred_icon.h"
#include "app/window_font.h"
#include "app/window_style.h"
#include "base/errors.h"
#include "link/interaction.h"
#include "link/trace.h"

#include <QDebug>
#include <QIcon>
#include <QStyleFactory>
#include <cstdio>

// The icon's resource is in a static library: it is registered by hand.
static void registerIcons() { Q_INIT_RESOURCE(icons); }

namespace nx410 {

namespace {
ExceptionHook* g_installed = nullptr;
}

bool ExceptionHook::guard(const std::function<void()>& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (...) {
        handleCurrentException();
        return false;
    }
}

void ExceptionHook::handleCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const SerialPortError& e) {
            ui_.messageWithReason(e.text(), e.explanation(), e.detail());
        } catch (const Error&) {
            // An invalid number in a field or a file that could not be read or written:
            // the handler simply stops.
        } catch (const std::exception& e) {
            reportUnexpected(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            reportUnexpected(QStringLiteral("wyjątek nieznanego rodzaju"));
        }
        ui_.setBusy(false);
    } catch (...) {
        // Reporting must never fail the event loop.
    }
}

QString ExceptionHook::unexpectedFailure(const QString& what)
{
    return QStringLiteral("nx410-setup: nieoczekiwany błąd w obsłudze zdarzenia: ") + what;
}

void ExceptionHook::reportUnexpected(const QString& what) noexcept
{
    try {
        const QString line = unexpectedFailure(what);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
        if (trace_)
            trace_->note(line);
    } catch (...) {
        // Reporting must never fail the event loop.
    }
}

void ExceptionHook::install(ExceptionHook* hook) { g_installed = hook; }

void ExceptionHook::uninstall(ExceptionHook* hook)
{
    if (g_installed == hook)
        g_installed = nullptr;
}

ExceptionHook* ExceptionHook::installed() { return g_installed; }

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    registerIcons();
    // One font for every window of the program, before the first widget is made.
    installWindowFont();
    setDesktopFileName(QStringLiteral("pl.marvek.nx410"));
    // The style Qt chose (or -style named), reading no image before one is drawn, with the
    // window's group box frames and caption gaps.
    setStyle(new DeferredIconStyle(new WindowStyle(QStyleFactory::create(style()->name()))));
    // The installed icon of the theme when there is one; the program's own copy otherwise.
    // Both are looked up when a desktop first asks for the icon.
    setWindowIcon(deferredIcon([] {
        return QIcon::fromTheme(QStringLiteral("pl.marvek.nx410"),
                                QIcon(QStringLiteral(":/icons/pl.marvek.nx410.svg")));
    }));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (ExceptionHook* hook = ExceptionHook::installed())
            hook->handleCurrentException();
        else
            qWarning("nx410: błąd w obsłudze zdarzenia, a nie ma procedury obsługi wyjątków");
        return false;
    }
}

} // namespace nx410
