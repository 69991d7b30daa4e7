// nx410-setup: the installer's set-up tool for the NX410 radio alarm transmitter.

#include "config/config_file.h"
#include "app/exception_hook.h"
#include "app/main_window.h"
#include "app/qt_interaction.h"
#include "link/clock.h"
#include "link/program_settings.h"
#include "link/errors.h"
#include "link/serial_link.h"
#include "link/trace.h"

#include <cstdio>
#include <memory>

int main(int argc, char* argv[])
{
    nx410::Application app(argc, argv);

    // "--trace FILE" asks for the serial trace; it is taken out before the window looks at
    // its first argument (the factory switch).
    QStringList arguments = QCoreApplication::arguments();
    std::unique_ptr<nx410::Trace> trace;
    if (const auto at = arguments.indexOf(QStringLiteral("--trace")); at > 0) {
        if (at + 1 >= arguments.size()) {
            std::fprintf(stderr, "--trace needs a file name\n");
            return 2;
        }
        try {
            trace = std::make_unique<nx410::Trace>(arguments[at + 1]);
        } catch (const nx410::FileError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 2;
        }
        arguments.remove(at, 2);
    }

    const nx410::ProgramSettings settings = nx410::ProgramSettings::load();
    nx410::EventLoopClock clock;
    nx410::SerialLink link(settings, 1, clock);
    nx410::QtInteraction ui;
    nx410::TForm1 window(link, clock, ui, settings, nx410::dataDirectory(), arguments);
    window.session().setTrace(trace.get());
    window.exceptionHook().setTrace(trace.get());
    ui.attach(&window);
    window.show();
    return app.exec();
}
