// Renders the main window and the LARS octal panel offscreen into PNG files, for the
// documentation: nx410-app-screenshots OUTPUT_DIR.

#include "app/exception_hook.h"
#include "app/main_window.h"
#include "link/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    nx410::Application app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("MARVEK - NX410"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    QTemporaryDir data;
    nx410::ProgramSettings settings;
    settings.setDefaultOperatorPin(QStringLiteral("NX41"));
    nx410::testing::VirtualClock clock;
    nx410::testing::ScriptedLink link(clock);
    nx410::testing::ScriptedInteraction ui;
    nx410::TForm1 window(link, clock, ui, settings, data.path(), {QStringLiteral("nx410-setup")});
    window.show();
    app.processEvents();

    bool ok = window.grab().save(QDir(out).filePath(QStringLiteral("main-window.png")));
    window.LarsOkltalny1Click();
    app.processEvents();
    ok = window.grab().save(QDir(out).filePath(QStringLiteral("lars-octal.png"))) && ok;
    if (argc > 2) {
        // Further panels by their menu handler, for a look at their layout.
        window.Wybr1Click();
        app.processEvents();
        window.grab().save(QDir(out).filePath(QStringLiteral("working-frequency.png")));
        window.Programowanie1Click();
        app.processEvents();
        window.grab().save(QDir(out).filePath(QStringLiteral("factory.png")));
        window.Opcje2Click();
        app.processEvents();
        window.grab().save(QDir(out).filePath(QStringLiteral("port.png")));
        for (int i = 1; i < 5; ++i) {
            window.selectSystem(i);
            app.processEvents();
            window.grab().save(QDir(out).filePath(QStringLiteral("system%1.png").arg(i)));
        }
    }
    std::printf("%s\n", ok ? "saved" : "failed");
    return ok ? 0 : 1;
}
