// Preloaded (LD_PRELOAD) into a Qt widgets program by bench/run: when the program's first
// QMainWindow is shown, exposed and painted, one byte goes to the pipe named by
// NX410_BENCH_SHOWN_FD (nx410-bench-measure times its arrival) and a quit is posted. Any other
// top-level window exposed before it (a message box at start-up) means the measurement is void:
// the program is ended at once with exit status 3 and the window's title on standard error.
//
// Nothing in the measured programs knows about this; the bare yardstick and the set-up
// program are treated exactly alike.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

class QuitWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (done_ || event->type() != QEvent::Expose || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (!window->isExposed())
            return false;
        // The event reaches the filter before the window; look at it once it has been handled,
        // so that the window has painted.
        QMetaObject::invokeMethod(
            this, [this, window = QPointer<QWindow>(window)] { check(window); }, Qt::QueuedConnection);
        return false;
    }

private:
    void check(QWindow* window)
    {
        if (done_ || !window)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() != window || !widget->isVisible())
                continue;
            if (qobject_cast<QMainWindow*>(widget)) {
                done_ = true;
                bool numbered = false;
                const int fd = qEnvironmentVariableIntValue("NX410_BENCH_SHOWN_FD", &numbered);
                if (numbered && fd > 2) {
                    const char shown = '1';
                    if (write(fd, &shown, 1) != 1)
                        std::perror("quit-when-shown: write");
                    close(fd);
                }
                QCoreApplication::quit();
                return;
            }
            std::fprintf(stderr, "quit-when-shown: a window other than the main window was shown first: \"%s\" (%s)\n",
                         qPrintable(widget->windowTitle()), widget->metaObject()->className());
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    bool done_ = false;
};

void install()
{
    if (qEnvironmentVariableIntValue("NX410_BENCH_QUIT_WHEN_SHOWN") != 1)
        return;
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new QuitWhenShown(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
