// nx410-setup: the installer's set-up tool for the NX410 radio alarm transmitter.

#include "app/config_file.h"
#include "app/exception_hook.h"
#include "app/main_window.h"
#include "app/qt_interaction.h"
#include "link/clock.h"
#include "link/program_settings.h"
#include "link/serial_link.h"

int main(int argc, char* argv[])
{
    nx410::Application app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("MARVEK - NX410"));

    const nx410::ProgramSettings settings = nx410::ProgramSettings::load();
    nx410::EventLoopClock clock;
    nx410::SerialLink link(settings, 1, clock);
    nx410::QtInteraction ui;
    nx410::TForm1 window(link, clock, ui, settings, nx410::dataDirectory(), QCoreApplication::arguments());
    ui.attach(&window);
    window.show();
    return app.exec();
}
