// The port panel's device chooser in the window: read again whenever the panel is shown,
// "Wybierz" storing COMn -> device in the user's settings file (its other lines kept) and
// opening that device, the environment deciding instead, config.dat unchanged by it all, and
// the details of the open-failure message when the chosen device is missing.

#include "app/field_widgets.h"
#include "app/port_chooser.h"
#include "app/system_panel.h"
#include "app_fixture.h"
#include "link/clock.h"
#include "ports/serial_link.h"
#include "settings/user_settings.h"
#include "support/pty.h"
#include "support/serial_devices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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
const SerialDevice kPl2303 =
    usbAdapter(QStringLiteral("/dev/ttyUSB1"), 0x067B, 0x2303, "USB-Serial Controller", kPlById);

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

    EXPECT_EQ(userFile(),
              withIniValue(before, QStringLiteral("ports"), QStringLiteral("COM2"), QString::fromLatin1(kPlById)));
    EXPECT_TRUE(userFile().contains("COM1=/dev/ttyUSB7\nCOM2=" + QByteArray(kPlById) + "\n\n[other]"));
    EXPECT_EQ(settings.deviceForPort(2), QString::fromLatin1(kPlById));
    EXPECT_EQ(link.portNumber(), 2);
    EXPECT_TRUE(link.isOpen());
    EXPECT_TRUE(form->portPanel()->isHidden());
    // Shown again, the panel names what the port now means, as stored.
    form->showPortPanel();
    EXPECT_EQ(chooser()->device(), QString::fromLatin1(kPlById));
    run(*form, "Button14Click");
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();

    // The choice survives a restart: the settings as the program reads them at start.
    EXPECT_EQ(ProgramSettings::load().deviceForPort(2), QString::fromLatin1(kPlById));
}

// config.dat records the radio buttons only: choosing a device changes none of its bytes.
// A name typed in "Opcje" that is no device (a folder, a regular file, a name with "..") is
// refused with the reason, as nx410ctl ports --map refuses it: nothing stored, the port as it
// was, the panel still open.
TEST_F(PortPanelTest, ANameThatIsNoDeviceIsRefusedAndNothingStored)
{
    writeFile(QStringLiteral("zwykly.txt"), "no device\n");
    startWithPorts();
    form->showPortPanel();
    check(2);
    const QByteArray before = userFile();
    const struct {
        QString typed;
        const char* says;
    } cases[] = {
        {dir.path(), "jest folderem"},
        {path(QStringLiteral("zwykly.txt")), "jest zwykłym plikiem"},
        {QStringLiteral("../../etc"), "\"..\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        chooser()->setDevice(c.typed);
        ui.messages.clear();
        run(*form, "Button13Click");
        ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join('|').toStdString();
        EXPECT_TRUE(ui.messages[0].contains(QString::fromUtf8(c.says))) << ui.messages[0].toStdString();
        EXPECT_EQ(userFile(), before);
        EXPECT_EQ(settings.deviceForPort(2), ProgramSettings::defaultDevice(2));
        EXPECT_TRUE(form->portPanel()->isVisibleTo(form.get()));
    }
}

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
    EXPECT_EQ(
        note->text(),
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

// "Opcje" keeps its shape: the group box, its four port buttons and its two buttons at their
// places and nothing else in it; what the program adds (device, "Odśwież", the adapter warning,
// series numbering) is in a box of its own below it, shown and hidden with it.
TEST_F(PortPanelTest, OptionsPanelKeepsItsShapeWithTheAdditionsBelow)
{
    startWithPorts();
    form->showPortPanel();
    auto* panel = find<QGroupBox>(QStringLiteral("GroupBox7"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(48, 40, 473, 165));
    EXPECT_EQ(panel->title(), QStringLiteral("Wybór numeru portu szeregowego"));
    const struct {
        const char* name;
        const char* text;
        QRect place;
    } controls[] = {
        {"COM1", "COM1", {40, 44, 80, 17}},          {"COM2", "COM2", {144, 44, 80, 17}},
        {"COM3", "COM3", {248, 44, 80, 17}},         {"COM4", "COM4", {352, 44, 80, 17}},
        {"Button13", "Wybierz", {280, 124, 75, 25}}, {"Button14", "Anuluj", {376, 124, 75, 25}},
    };
    QStringList expected, inside;
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        auto* w = panel->findChild<QAbstractButton*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.place);
        EXPECT_EQ(w->text(), QString::fromUtf8(c.text));
        expected << QString::fromLatin1(c.name);
    }
    for (QWidget* w : panel->findChildren<QWidget*>())
        inside << w->objectName();
    inside.sort();
    expected.sort();
    EXPECT_EQ(inside, expected) << "nothing but the port buttons and the two buttons";

    auto* additions = find<QGroupBox>(QStringLiteral("GroupBoxPortAdditions"));
    ASSERT_NE(additions, nullptr);
    EXPECT_EQ(additions->parentWidget(), panel->parentWidget());
    EXPECT_GT(additions->y(), panel->geometry().bottom());
    EXPECT_EQ(additions->x(), panel->x());
    EXPECT_EQ(additions->width(), panel->width());
    EXPECT_LE(additions->geometry().bottom(), additions->parentWidget()->height() - 3) << "inside the work area";
    for (const char* name :
         {"PortChooser", "PortDevice", "PortRefresh", "PortWarning", "PortChooserLabel", "SeriesNumbering"})
        EXPECT_TRUE(additions->isAncestorOf(find<QWidget>(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(overflowingCaptions(additions).join(", ").toStdString(), "");
    for (QWidget* w : additions->findChildren<QWidget*>()) {
        if (w->isHidden() || w->window() != form.get())
            continue; // the device list's popup is a window of its own
        const QRect place = w->geometry().translated(w->parentWidget()->mapTo(additions, QPoint()));
        EXPECT_TRUE(additions->rect().contains(place)) << w->objectName().toStdString();
    }

    // The series box carries its caption to the left of the box, as a system panel's does.
    form->systemPanel(0);
    auto* series = find<QCheckBox>(QStringLiteral("SeriesNumbering"));
    auto* systemBox = form->systemPanel(0)->findChild<QCheckBox*>();
    ASSERT_NE(systemBox, nullptr);
    EXPECT_EQ(series->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(series->height(), systemBox->height());

    // Shown and hidden with the panel, whichever way it goes.
    EXPECT_FALSE(additions->isHidden());
    run(*form, "Button14Click");
    EXPECT_TRUE(additions->isHidden());
    form->showPortPanel();
    EXPECT_FALSE(additions->isHidden());
    run(*form, "LarsOkltalny1Click");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(additions->isHidden());
}

// Tab goes down the screen: the checked port (never an unchecked one), "Wybierz", "Anuluj",
// the device, "Odśwież", series numbering, and round again; real key events.
TEST_F(PortPanelTest, TabFollowsTheScreenFromTopToBottom)
{
    startWithPorts();
    form->show();
    QApplication::setActiveWindow(form.get());
    form->showPortPanel();
    for (const int port : {1, 3}) {
        SCOPED_TRACE(port);
        check(port);
        const QString checked = QStringLiteral("COM%1").arg(port);
        find<QWidget>(QStringLiteral("Button14"))->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            if (qobject_cast<QComboBox*>(w->parentWidget()))
                w = w->parentWidget(); // the device field's editor
            visited << w->objectName();
        }
        EXPECT_EQ(visited,
                  (QStringList{QStringLiteral("PortDevice"), QStringLiteral("PortRefresh"),
                               QStringLiteral("SeriesNumbering"), checked, QStringLiteral("Button13"),
                               QStringLiteral("Button14"), QStringLiteral("PortDevice")}));
        // Space on the port Tab reached changes nothing.
        find<QWidget>(checked)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(find<QWidget>(checked), Qt::Key_Space);
        EXPECT_TRUE(find<QRadioButton>(checked)->isChecked());
    }
}

// Every choice in the panel takes effect on "Wybierz" and "Anuluj" drops it: the port stays
// open as it was, nothing is stored, and the panel shown again shows what is stored.
TEST_F(PortPanelTest, CancelDropsEveryChoiceAndChooseTakesThemAll)
{
    startWithPorts();
    ASSERT_FALSE(form->seriesNumbering());
    const int opened = link.openCount();
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "Wybierz" : "Anuluj");
        form->showPortPanel();
        check(2);
        combo()->setCurrentIndex(1); // the PL2303 adapter
        auto* series = find<QCheckBox>(QStringLiteral("SeriesNumbering"));
        series->click();
        ASSERT_TRUE(series->isChecked());
        EXPECT_FALSE(form->seriesNumbering()) << "nothing takes effect before \"Wybierz\"";
        EXPECT_EQ(userFile(), QByteArray("(none)"));
        run(*form, choose ? "Button13Click" : "Button14Click");
        EXPECT_TRUE(form->portPanel()->isHidden());
        EXPECT_TRUE(link.isOpen());
        if (!choose) {
            EXPECT_EQ(link.portNumber(), 1);
            EXPECT_EQ(link.openCount(), opened);
            EXPECT_FALSE(form->seriesNumbering());
            EXPECT_EQ(settings.deviceForPort(2), ProgramSettings::defaultDevice(2));
            EXPECT_EQ(userFile(), QByteArray("(none)"));
            form->showPortPanel();
            EXPECT_FALSE(series->isChecked());
            EXPECT_EQ(chooser()->device(), ProgramSettings::defaultDevice(2));
            run(*form, "Button14Click");
        } else {
            EXPECT_EQ(link.portNumber(), 2);
            EXPECT_TRUE(form->seriesNumbering());
            EXPECT_EQ(settings.deviceForPort(2), QString::fromLatin1(kPlById));
            EXPECT_EQ(userFile(), "[options]\nseries_numbering=1\n\n[ports]\nCOM2=" + QByteArray(kPlById) + "\n");
            form->showPortPanel();
            EXPECT_TRUE(series->isChecked());
            EXPECT_EQ(chooser()->device(), QString::fromLatin1(kPlById));
        }
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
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
    EXPECT_EQ(details.mid(1),
              (QStringList{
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
