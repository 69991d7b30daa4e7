// The port panel's device chooser in the window: read again whenever the panel is shown,
// "Wybierz" storing COMn -> device in the user's settings file (its other lines kept) and
// opening that device, the environment deciding instead, config.dat unchanged by it all, and
// the details of the open-failure message when the chosen device is missing.

#include "app/port_chooser.h"
#include "app_fixture.h"
#include "link/clock.h"
#include "link/serial_link.h"
#include "settings/user_settings.h"
#include "support/pty.h"
#include "support/serial_devices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

namespace nx410::testing {
namespace {

const QString kOpenFailureCom1 = QStringLiteral("Nie można otworzyc portu szeregowego: 'COM1'");
const char* const kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const char* const kPlById = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";

const SerialDevice kFtdi = usbAdapter(QStringLiteral("/dev/ttyUSB0"), 0x0403, 0x6001, "FT232R USB UART", kFtdiById);
const SerialDevice kPl2303 = usbAdapter(QStringLiteral("/dev/ttyUSB1"), 0x067B, 0x2303, "USB-Serial Controller", kPlById);

// The window with the user's configuration folder in the test's directory, the environment
// without NX410_COMn, and a fixed device list.
class PortPanelTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        clearEnvironment();
        SerialDevice builtIn;
        builtIn.path = QStringLiteral("/dev/ttyS0");
        ports.setDevices({builtIn, kPl2303, kFtdi});
    }
    void TearDown() override
    {
        clearEnvironment();
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
    }
    static void clearEnvironment()
    {
        for (int port = 1; port <= 4; ++port)
            qunsetenv(qPrintable(QStringLiteral("NX410_COM%1").arg(port)));
        qunsetenv("NX410_SETTINGS");
    }

    TForm1& startWithPorts()
    {
        start();
        form->setSerialPorts(ports);
        return *form;
    }
    PortChooser* chooser() const { return find<PortChooser>(QStringLiteral("PortChooser")); }
    QComboBox* combo() const { return find<QComboBox>(QStringLiteral("PortDevice")); }
    void check(int port) const { find<QRadioButton>(QStringLiteral("COM%1").arg(port))->click(); }
    QByteArray userFile() const
    {
        QFile f(userSettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    FixedSerialPorts ports;
    QByteArray savedConfigHome;
};

TEST_F(PortPanelTest, ShowingThePanelOrRefreshReadsTheDevicesAgain)
{
    startWithPorts();
    form->showPortPanel();
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_EQ(combo()->itemData(0).toString(), QString::fromLatin1(kFtdiById)); // USB adapters first

    // An adapter plugged in while the panel is open appears on "Odśwież".
    ports.setDevices({kPl2303, kFtdi, usbAdapter(QStringLiteral("/dev/ttyUSB2"), 0x1A86, 0x7523, "USB2.0-Serial")});
    EXPECT_EQ(combo()->count(), 3);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("PortRefresh")), Qt::LeftButton);
    EXPECT_EQ(combo()->count(), 3); // ttyS0 gone, ttyUSB2 come
    EXPECT_EQ(combo()->itemData(2).toString(), QStringLiteral("/dev/ttyUSB2"));

    // Pulled out while the panel was closed: gone when it is shown again.
    run(*form, "Button14Click");
    ports.setDevices({kPl2303});
    form->showPortPanel();
    EXPECT_EQ(combo()->count(), 1);
    // The chooser shows the checked port's device as the settings map it.
    EXPECT_EQ(chooser()->device(), settings.deviceForPort(1));
}

TEST_F(PortPanelTest, ChooseStoresTheMappingKeepsTheFilesOtherLinesAndOpensTheDevice)
{
    const QByteArray before = "; my own settings\n[ports]\n; the old adapter\nCOM1=/dev/ttyUSB7\n\n[other]\nx=1\n";
    QDir().mkpath(QFileInfo(userSettingsPath()).absolutePath());
    {
        QFile f(userSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    settings.overlay(userSettingsPath());
    startWithPorts();
    form->showPortPanel();
    check(2);
    EXPECT_EQ(chooser()->device(), ProgramSettings::defaultDevice(2));
    combo()->setCurrentIndex(1); // the PL2303 adapter, by its stable name
    EXPECT_EQ(chooser()->device(), QString::fromLatin1(kPlById));
    EXPECT_EQ(chooser()->warning(), QString());
    run(*form, "Button13Click");

    EXPECT_EQ(userFile(), withIniValue(before, QStringLiteral("ports"), QStringLiteral("COM2"), QString::fromLatin1(kPlById)));
    EXPECT_TRUE(userFile().contains("COM1=/dev/ttyUSB7\nCOM2=" + QByteArray(kPlById) + "\n\n[other]"));
    EXPECT_EQ(settings.deviceForPort(2), QString::fromLatin1(kPlById));
    EXPECT_EQ(link.portNumber(), 2);
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(form->portPanel()->isHidden());
    EXPECT_EQ(find<QLabel>(QStringLiteral("COM2Device"))->text(), QString::fromLatin1(kPlById));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();

    // The choice survives a restart: the settings as the program reads them at start.
    EXPECT_EQ(ProgramSettings::load().deviceForPort(2), QString::fromLatin1(kPlById));
}

// config.dat records the radio buttons only: choosing a device changes none of its bytes.
TEST_F(PortPanelTest, ConfigDatStaysAsTheRadioButtonsAlone)
{
    QByteArray configs[2];
    for (const bool newDevice : {false, true}) {
        QFile::remove(path(QStringLiteral("config.dat")));
        startWithPorts();
        form->showPortPanel();
        check(3);
        if (newDevice)
            chooser()->setDevice(QStringLiteral("/dev/ttyUSB1"));
        run(*form, "Button13Click");
        run(*form, "FormClose");
        configs[newDevice] = readFile(QStringLiteral("config.dat"));
        form.reset();
    }
    EXPECT_FALSE(configs[0].isEmpty());
    EXPECT_EQ(configs[1], configs[0]);
    // Left as the settings map it, the device is not written anywhere.
    EXPECT_EQ(userFile(), QByteArray("[ports]\nCOM3=/dev/ttyUSB1\n"));
}

TEST_F(PortPanelTest, TheEnvironmentDecidesAndThePanelSaysSo)
{
    qputenv("NX410_COM3", "/dev/pts/9");
    startWithPorts();
    form->showPortPanel();
    check(1);
    EXPECT_FALSE(chooser()->isLocked());
    check(3);
    EXPECT_TRUE(chooser()->isLocked());
    EXPECT_EQ(chooser()->device(), QStringLiteral("/dev/pts/9"));
    EXPECT_FALSE(combo()->isEnabled());
    auto* note = find<QLabel>(QStringLiteral("PortLockNote"));
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(),
              QStringLiteral("Urządzenie portu COM3 wskazuje zmienna środowiskowa NX410_COM3; tu nie można go zmienić."));
    run(*form, "Button13Click");
    EXPECT_EQ(link.portNumber(), 3);
    EXPECT_EQ(userFile(), QByteArray("(none)")); // nothing stored
    // Back on a port the environment leaves alone, the chooser takes input again.
    form->showPortPanel();
    check(4);
    EXPECT_FALSE(chooser()->isLocked());
    EXPECT_TRUE(combo()->isEnabled());
}

// The chosen device is missing: the open-failure message keeps its text, its details name the
// device and the reason and list the adapters present; a pseudo-terminal typed as a path in
// "Opcje" then opens.
TEST_F(PortPanelTest, MissingDeviceDetailsListTheAdaptersThenAPathTypedOpens)
{
    const QString missing = path(QStringLiteral("ttyUSB9"));
    settings.setPortDevice(1, missing);
    EventLoopClock realClock;
    SerialLink serial(settings, 1, realClock);
    serial.listAdaptersOnOpenFailure(ports, kWhereToChooseAdapter);
    form = std::make_unique<TForm1>(serial, realClock, ui, settings, dir.path(), QStringList{"nx410-setup"});
    form->setSerialPorts(ports);

    ASSERT_EQ(ui.messages, QStringList{kOpenFailureCom1});
    const QStringList details = ui.details.value(0).split('\n');
    ASSERT_GE(details.size(), 5) << ui.details.value(0).toStdString();
    EXPECT_TRUE(details[0].startsWith(missing + QStringLiteral(": "))) << details[0].toStdString();
    EXPECT_EQ(details.mid(1), (QStringList{
                                  QString(),
                                  QStringLiteral("Podłączone przejściówki USB:"),
                                  QStringLiteral("  /dev/ttyUSB0 — FT232R USB UART, 0403:6001 [nie obsługuje 150 bodów]"),
                                  QStringLiteral("  /dev/ttyUSB1 — USB-Serial Controller, 067b:2303"),
                                  QStringLiteral("Przejściówkę wybierzesz w menu „Opcje”."),
                              }));
    // Under the message, in plain words: the device is not there, plug it in or choose another.
    EXPECT_EQ(ui.reasons.value(0),
              QStringLiteral("Urządzenie %1: nie ma takiego urządzenia (przejściówka odłączona lub błędna nazwa).\n"
                             "Podłącz przejściówkę USB albo sprawdź, które urządzenie jest przypisane do portu. "
                             "Inny port wybierzesz w menu „Opcje”.")
                  .arg(missing));
    EXPECT_FALSE(serial.isOpen());

    Pty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    form->showPortPanel();
    combo()->lineEdit()->clear();
    QTest::keyClicks(combo()->lineEdit(), pty.slave());
    run(*form, "Button13Click");
    EXPECT_EQ(ui.messages, QStringList{kOpenFailureCom1}) << ui.details.join('\n').toStdString();
    EXPECT_TRUE(serial.isOpen());
    EXPECT_EQ(serial.device(), pty.slave());
    EXPECT_EQ(serial.portName(), QStringLiteral("COM1"));
    EXPECT_EQ(userFile(), "[ports]\nCOM1=" + pty.slave().toUtf8() + "\n");
    serial.close();
}

} // namespace
} // namespace nx410::testing
