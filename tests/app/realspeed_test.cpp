// "Programuj" of LARS octal from the window at the real pace of the line: the window's serial
// link on COM1, which the settings map to nx410-sim's pseudo-terminal, every wait at its full
// length.

#include "app/main_window.h"
#include "app_fixture.h"
#include "link/clock.h"
#include "link/serial_link.h"
#include "support/sim_process.h"
#include "systems/lars_octal/lars_octal.h"

#include <QElapsedTimer>

namespace nx410::testing {
namespace {

TEST(AppAtRealSpeed, Button1ClickProgramsLarsOctalThroughAPseudoTerminal)
{
    ensureApplication();
    qunsetenv("NX410_COM1");
    SimProcess sim({});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();

    ProgramSettings settings;
    settings.setPortDevice(1, sim.device());
    EventLoopClock clock;
    SerialLink link(settings, 1, clock);
    ScriptedInteraction ui;
    ui.answerPinOk(QStringLiteral("1234"));
    QTemporaryDir dir;
    TForm1 window(link, clock, ui, settings, dir.path(), {QStringLiteral("nx410-setup")});
    ASSERT_TRUE(link.isOpen()) << ui.details.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(ui.messages.isEmpty());

    window.LarsOkltalny1Click();
    QElapsedTimer elapsed;
    elapsed.start();
    window.Button1Click();

    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!")})
        << ui.details.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.pinDialogs, 1);
    EXPECT_FALSE(ui.busy);
    // 1.5 s for the version, 1.5 s for the acknowledgement, 2.5 s for the echo; none ends early.
    EXPECT_GE(elapsed.elapsed(), 5500);
    EXPECT_LT(elapsed.elapsed(), 9000);
    const Panel& model = window.systemModel(TForm1::systemIndex("okt"));
    EXPECT_EQ(window.session().sendBuffer(), lars_octal::Przepis_okt(model));
}

} // namespace
} // namespace nx410::testing
