// nx410-setup: the installer's set-up tool for the NX410 radio alarm transmitter.

#include "config/config_file.h"
#include "app/exception_hook.h"
#include "app/main_window.h"
#include "app/port_chooser.h"
#include "app/qt_interaction.h"
#include "link/clock.h"
#include "link/program_settings.h"
#include "link/errors.h"
#include "link/serial_link.h"
#include "link/trace.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kHelp =
    "Usage: nx410-setup [options]\n"
    "\n"
    "The installer's set-up tool for the NX410 radio alarm transmitter: the window.\n"
    "\n"
    "Options:\n"
    "  --trace FILE   append every burst on the serial line to FILE, with its time and direction;\n"
    "                 code and PIN bytes are masked\n"
    "  -h, --help     show this help\n"
    "  -v, --version  show the program's version\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken as well. See nx410-setup(1).\n";

// --help and --version are answered before the window's application starts, so they work
// without a display.
bool answeredWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0)
            return false;
        if (std::strcmp(a, "--trace") == 0) {
            ++i; // its value is a file name, whatever it looks like
            continue;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0) {
            std::printf("nx410-setup %s\n", NX410_VERSION);
            return true;
        }
    }
    return false;
}

int usageError(const QString& what)
{
    std::fprintf(stderr, "nx410-setup: %s Try 'nx410-setup --help'.\n", qPrintable(what));
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (answeredWithoutWindow(argc, argv))
        return 0;

    nx410::Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(NX410_VERSION));

    // Qt has taken its own options out of the arguments by now.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption traceOption(QStringLiteral("trace"), QString(), QStringLiteral("FILE"));
    parser.addOption(traceOption);
    if (!parser.parse(QCoreApplication::arguments())) {
        QString what = parser.errorText();
        if (!what.endsWith(QLatin1Char('.')))
            what += QLatin1Char('.');
        return usageError(what);
    }

    // "--trace FILE" asks for the serial trace. The window sees the program's name and the
    // other arguments (the first of them may be the factory switch).
    std::unique_ptr<nx410::Trace> trace;
    if (parser.isSet(traceOption)) {
        if (parser.value(traceOption).isEmpty())
            return usageError(QStringLiteral("--trace needs a file name."));
        try {
            trace = std::make_unique<nx410::Trace>(parser.value(traceOption));
        } catch (const nx410::FileError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 2;
        }
    }
    const QStringList arguments = QStringList{QCoreApplication::arguments().value(0)} + parser.positionalArguments();

    // Not const: a device chosen in "Opcje" is stored and takes effect at once.
    nx410::ProgramSettings settings = nx410::ProgramSettings::load();
    nx410::EventLoopClock clock;
    nx410::SerialLink link(settings, 1, clock);
    // When the port cannot be opened, the details list the USB adapters present.
    const nx410::SystemSerialPorts ports;
    link.listAdaptersOnOpenFailure(ports, nx410::kWhereToChooseAdapter);
    nx410::QtInteraction ui;
    nx410::TForm1 window(link, clock, ui, settings, nx410::dataDirectory(), arguments);
    window.setSerialPorts(ports);
    window.actions().setTrace(trace.get());
    window.exceptionHook().setTrace(trace.get());
    ui.attach(&window);
    window.show();
    // A factory settings file the program refused (others may read it), or factory settings
    // left in a general settings file: the manufacturer must know why the factory function
    // stays locked. No warning ever holds a code.
    for (const QString& warning : settings.warnings()) {
        std::fprintf(stderr, "%s\n", qPrintable(warning));
        ui.message(warning);
    }
    return app.exec();
}
