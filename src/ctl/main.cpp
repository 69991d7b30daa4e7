// nx410ctl: settings files and programming of the NX410 from the command line.

#include "cmdline/qt_messages.h"
#include "ctl/commands.h"
#include "ctl/files.h"
#include "ctl/options.h"
#include "ctl/terminal_interaction.h"
#include "journal/journal.h"
#include "link/clock.h"
#include "base/core_dumps.h"
#include "link/interruption.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "ports/serial_ports.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>
#include <unistd.h>

int main(int argc, char* argv[])
{
    using namespace nx410;
    // The PIN read, the new PIN, the manufacturer codes and the factory switch never reach a
    // core file.
    keepSecretsOutOfCoreDumps();
    // A file-size limit is a failed write, reported as any other; a signal during an exchange
    // stops the action cleanly (the user is told how far it got, the journal records it).
    interruption::ignoreFileSizeSignal();
    interruption::installHandlers();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);

    // The arguments as the system gave them, so that a file name that is not UTF-8 still
    // names its file.
    const ctl::ParseOutcome parsed = ctl::parseArguments(ctl::argumentsFromNative(argc, argv));
    if (!parsed.invocation) {
        out << parsed.out;
        err << parsed.err;
        return ctl::finishOutput(out, err, parsed.exitCode);
    }
    const ctl::Invocation& invocation = *parsed.invocation;

    // Qt's own English notes in our words (the sheet's QGuiApplication would print one about
    // the runtime folder in a plain shell).
    installQtMessageFilter("nx410ctl");
    // The sheet is drawn with QtGui's fonts, off any screen; everything else needs no GUI.
    std::unique_ptr<QCoreApplication> app;
    if (invocation.draws()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("nx410ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NX410_VERSION));

    // The pieces the window also runs on: settings, clock, link, interaction and journal.
    const ProgramSettings settings = ProgramSettings::load();
    // A factory settings file refused (others may read it) says why the factory codes are
    // missing; no warning holds a code.
    for (const QString& warning : settings.warnings())
        err << warning << '\n';
    EventLoopClock clock(invocation.speedup);
    const SystemSerialPorts ports;
    std::unique_ptr<SerialLink> link;
    if (invocation.usesLink()) {
        link = ctl::serialLinkFor(invocation.port, settings, clock);
        // A port that cannot be opened names where another one is chosen.
        link->listAdaptersOnOpenFailure(ports, QStringLiteral("poleceniu 'nx410ctl ports --map COMn URZĄDZENIE'"));
    }
    ctl::TerminalInteraction ui(out, err, in);
    // One progress line on standard error, only where a person watches it.
    ui.setProgressLine(::isatty(STDERR_FILENO) == 1);
    const Journal journal;
    ctl::Context context{out, err, ui, settings, clock, link.get(), &journal, &ports, {}, ::isatty(STDOUT_FILENO) == 1};
    return ctl::finishOutput(out, err, ctl::execute(invocation, context));
}
