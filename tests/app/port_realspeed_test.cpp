// An installer's first run with an adapter: the window starts on a port whose device is not
// there, the installer types the device in "Opcje" (here nx410-sim's pseudo-terminal), presses
// "Wybierz", and programs a transmitter over it at the line's own pace. The choice is in the
// user's settings file afterwards, so the next start opens it.

#include "app/port_chooser.h"
#include "app_fixture.h"
#include "link/clock.h"
#include "ports/serial_link.h"
#include "settings/user_settings.h"
#include "support/sim_process.h"
#include "systems/system.h"
#include "window_interaction.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410::testing {
namespace {

TEST(PortChoiceAtRealSpeed, DeviceTypedInOptionsThenProgrammedOverIt)
{
    ensureApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OwnDataHome dataHome(dir);
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    for (const char* name : {"NX410_COM1", "NX410_COM2", "NX410_SETTINGS"})
        qunsetenv(name);

    SimProcess sim({});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();

    ProgramSettings settings;
    settings.setPortDevice(1, dir.filePath(QStringLiteral("ttyUSB0"))); // not plugged in
    EventLoopClock clock;
    SerialLink link(settings, 1, clock);
    FixedSerialPorts ports;
    link.listAdaptersOnOpenFailure(ports, kWhereToChooseAdapter);
    WindowInteraction ui;
    TForm1 window(link, clock, ui, settings, dir.path(), {QStringLiteral("nx410-setup")});
    window.setSerialPorts(ports);
    ui.attach(&window);
    ASSERT_EQ(ui.messages, QStringList{QStringLiteral("Nie można otworzyc portu szeregowego: 'COM1'")});
    ASSERT_FALSE(link.isOpen());

    run(window, "Opcje2Click");
    window.findChild<QRadioButton*>(QStringLiteral("COM2"))->click();
    auto* field = window.findChild<QComboBox*>(QStringLiteral("PortDevice"))->lineEdit();
    field->clear();
    QTest::keyClicks(field, sim.device());
    run(window, "Button13Click");
    ASSERT_TRUE(link.isOpen()) << ui.details.join('\n').toStdString();
    EXPECT_EQ(link.portName(), QStringLiteral("COM2"));
    EXPECT_EQ(link.device(), sim.device());
    EXPECT_EQ(ui.messages.size(), 1);

    // LARS octal with the panel's start values, PIN 1234 (the simulator's).
    run(window, allSystems()[0]->menuHandler);
    run(window, QString::fromUtf8(allSystems()[0]->program.name) + QStringLiteral("Click"));
    EXPECT_EQ(ui.messages.value(1), QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"))
        << ui.details.join('\n').toStdString() << sim.diagnostics().toStdString();
    EXPECT_EQ(ui.details.value(1), QString()); // a pseudo-terminal runs the line at 150 baud

    // The next start opens the same device: the settings as the program reads them.
    EXPECT_EQ(ProgramSettings::load().deviceForPort(2), sim.device());
    link.close();
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

} // namespace
} // namespace nx410::testing
