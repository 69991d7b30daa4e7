// nx410-setup: the installer's set-up tool for the NX410 radio alarm transmitter.

#include "settings/config_file.h"
#include "app/exception_hook.h"
#include "app/main_window.h"
#include "app/port_chooser.h"
#include "app/qt_interaction.h"
#include "cmdline/command_line_texts.h"
#include "cmdline/qt_messages.h"
#include "link/clock.h"
#include "base/core_dumps.h"
#include "settings/program_settings.h"
#include "base/errors.h"
#include "link/interruption.h"
#include "ports/serial_link.h"
#include "link/trace.h"

#include <QCommandLineParser>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const char* const kHelp =
    "Użycie: nx410-setup [opcje] [PLIK_USTAWIEŃ]\n"
    "\n"
    "Program instalatora do ustawiania radiowego nadajnika alarmowego NX410: okno programu.\n"
    "PLIK_USTAWIEŃ (.okt, .dec, .vis, .nok, .mul) otwiera się przy starcie w panelu swojego systemu.\n"
    "\n"
    "Opcje:\n"
    "  --trace PLIK   dopisuje do PLIKU każdą porcję bajtów z łącza szeregowego, z czasem i kierunkiem;\n"
    "                 bajty kodów i PIN-ów są zamaskowane\n"
    "  -h, --help     pokazuje tę pomoc\n"
    "  -v, --version  pokazuje wersję programu\n"
    "\n"
    "Przyjmowane są też opcje samego Qt (-platform, -style, ...). Zobacz nx410-setup(1).\n";

// --help and --version are answered before the window's application starts, so they work
// without a display.
std::optional<int> answeredWithoutWindow(int argc, char* argv[])
{
    const QString self = QStringLiteral("nx410-setup");
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0)
            return std::nullopt;
        if (std::strcmp(a, "--trace") == 0) {
            ++i; // its value is a file name, whatever it looks like
            continue;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            return nx410::answerOnStandardOutput(self, QByteArray(kHelp));
        if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-v") == 0)
            return nx410::answerOnStandardOutput(self, QByteArray("nx410-setup ") + NX410_VERSION + '\n');
    }
    return std::nullopt;
}

int usageError(const QString& what)
{
    const QString program = QStringLiteral("nx410-setup");
    std::fputs(qPrintable(nx410::usageErrorLine(program, what, program)), stderr);
    return 2;
}

// The platform named by -platform (or -platform=NAME), else by QT_QPA_PLATFORM.
QByteArray platformAsked(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0)
            break;
        if ((std::strcmp(a, "-platform") == 0 || std::strcmp(a, "--platform") == 0) && i + 1 < argc)
            return argv[i + 1];
        if (std::strncmp(a, "-platform=", 10) == 0)
            return a + 10;
    }
    return qgetenv("QT_QPA_PLATFORM");
}

// Without a display Qt aborts the program with a hint about reinstalling it. Say plainly what
// is missing instead, before the application object is made. Platforms that need no display
// (offscreen, minimal, vnc, ...) are left to Qt.
bool displayMissing(int argc, char* argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray platform = platformAsked(argc, argv);
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.isEmpty())
        return !x11 && !wayland;
    if (platform.startsWith("xcb"))
        return !x11;
    if (platform.startsWith("wayland"))
        return !wayland;
    return false;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    // The PIN typed, the new PIN, the manufacturer codes and the factory switch never reach a
    // core file.
    nx410::keepSecretsOutOfCoreDumps();
    // A file-size limit is a failed write, reported as any other, never the window's death.
    nx410::interruption::ignoreFileSizeSignal();
    if (const auto answered = answeredWithoutWindow(argc, argv))
        return *answered;
    if (displayMissing(argc, argv)) {
        std::fputs("nx410-setup: brak ekranu graficznego (nie ustawiono DISPLAY ani WAYLAND_DISPLAY); "
                   "uruchom program w sesji graficznej pulpitu.\n",
                   stderr);
        return 1;
    }

    // Qt's own English notes in our words; a platform plugin that cannot be loaded ends the
    // program with one Polish line and status 1, not an abort.
    nx410::installQtMessageFilter("nx410-setup");
    nx410::Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(NX410_VERSION));

    // Qt has taken its own options out of the arguments by now.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption traceOption(QStringLiteral("trace"), QString(), QStringLiteral("FILE"));
    parser.addOption(traceOption);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(nx410::polishParserError(parser.errorText()));

    // "--trace FILE" asks for the serial trace. The window sees the program's name and the
    // other arguments (the first of them may be the factory switch).
    std::unique_ptr<nx410::Trace> trace;
    if (parser.isSet(traceOption)) {
        if (parser.value(traceOption).isEmpty())
            return usageError(QStringLiteral("--trace wymaga nazwy pliku."));
        try {
            trace = std::make_unique<nx410::Trace>(parser.value(traceOption));
            // A trace that cannot be written (a full disk) is said at once; the window goes on.
            trace->onFailure([](const QString& failure) {
                std::fprintf(stderr, "nx410-setup: uwaga: nie zapisano śladu łącza: %s\n", qPrintable(failure));
            });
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
    // The window opens the port as it is made; a port message waits until the window is
    // on screen, so it stands over the window it belongs to.
    ui.holdMessages();
    nx410::TForm1 window(link, clock, ui, settings, nx410::dataDirectory(), arguments);
    window.setSerialPorts(ports);
    window.actions().setTrace(trace.get());
    // SIGINT, SIGTERM, SIGHUP or SIGQUIT during an exchange (a logout, a `kill`) stops the flow
    // before anything further is sent; the journal records the action as cancelled, standard
    // error says how far it got, and the program ends as nx410ctl does (128 + the signal).
    // Outside an exchange the window ends as closing it does (config.dat written, so a logout
    // keeps the port and frequency choices), then by the signal, as it always did.
    nx410::interruption::installHandlers();
    window.actions().endOnSignal(
        [](int signal) { QCoreApplication::exit(nx410::interruption::exitStatusFor(signal)); });
    std::unique_ptr<QSocketNotifier> idleEnd;
    if (const int descriptor = nx410::interruption::endIdleThroughLoop(); descriptor >= 0) {
        idleEnd = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(idleEnd.get(), &QSocketNotifier::activated, &window, [&window] {
            const int signal = nx410::interruption::takeIdleEnd();
            if (signal == 0)
                return;
            // As closing the window does, but a failure goes to standard error: nobody may be
            // there to answer a box.
            try {
                window.actions().finish();
            } catch (const nx410::FileError& e) {
                std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            }
            nx410::interruption::endBy(signal);
        });
    }
    window.exceptionHook().setTrace(trace.get());
    ui.attach(&window);
    window.show();
    ui.releaseMessages();
    // Addresses given without the team's check that a colleague gave too: told at once.
    window.actions().tellRegisterAtStart();
    // A factory settings file the program refused (others may read it), or factory settings
    // left in a general settings file: the manufacturer must know why the factory function
    // stays locked. No warning ever holds a code.
    for (const QString& warning : settings.warnings()) {
        std::fprintf(stderr, "%s\n", qPrintable(warning));
        ui.message(warning);
    }
    return QApplication::exec();
}
