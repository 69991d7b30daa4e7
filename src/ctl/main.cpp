// nx410ctl: settings files and programming of the NX410 from the command line.

#include "ctl/commands.h"
#include "ctl/files.h"
#include "ctl/options.h"
#include "ctl/terminal_interaction.h"
#include "link/clock.h"
#include "link/program_settings.h"
#include "link/serial_link.h"

#include <QCoreApplication>
#include <QTextStream>
#include <memory>

int main(int argc, char* argv[])
{
    using namespace nx410;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nx410ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NX410_VERSION));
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

    // The pieces the window also runs on: settings, clock, link and interaction.
    const ProgramSettings settings = ProgramSettings::load();
    EventLoopClock clock(invocation.speedup);
    std::unique_ptr<SerialLink> link;
    if (invocation.usesLink())
        link = ctl::serialLinkFor(invocation.port, settings, clock);
    ctl::TerminalInteraction ui(out, err, in);
    ctl::Context context{out, err, ui, settings, clock, link.get()};
    return ctl::finishOutput(out, err, ctl::execute(invocation, context));
}
