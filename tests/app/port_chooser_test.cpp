// The port panel's device chooser on fixed device lists, offscreen: the list as shown, picking
// and typing, the warning for adapters that cannot run the line, refresh, the read-only state.

#include "app/port_chooser.h"
#include "app_fixture.h"
#include "ports/adapters.h"
#include "support/serial_devices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410::testing {
namespace {

const char* const kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
const char* const kPlById = "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";

QList<SerialDevice> linuxDevices()
{
    return {builtInPort(QStringLiteral("/dev/ttyS0")),
            usbAdapter(QStringLiteral("/dev/ttyUSB1"), 0x067B, 0x2303, "USB-Serial Controller", kPlById),
            usbAdapter(QStringLiteral("/dev/ttyUSB0"), 0x0403, 0x6001, "FT232R USB UART", kFtdiById)};
}

class PortChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ports.setDevices(linuxDevices());
        chooser = std::make_unique<PortChooser>(ports);
        chooser->resize(420, 120);
        chooser->show();
        combo = chooser->findChild<QComboBox*>(QStringLiteral("PortDevice"));
        ASSERT_NE(combo, nullptr);
    }

    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    QLabel* label(const char* name) const { return chooser->findChild<QLabel*>(QString::fromLatin1(name)); }

    FixedSerialPorts ports;
    std::unique_ptr<PortChooser> chooser;
    QComboBox* combo = nullptr;
};

TEST_F(PortChooserTest, ListsUsbAdaptersFirstWithDescriptionsAndMarks)
{
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(items(),
              (QStringList{
                  QStringLiteral("/dev/ttyUSB0 — FT232R USB UART, 0403:6001 [nie obsługuje 150 bodów]"),
                  QStringLiteral("/dev/ttyUSB1 — USB-Serial Controller, 067b:2303"),
                  QStringLiteral("/dev/ttyS0"),
              }));
    // Nothing is chosen until the panel sets the port's device or the user picks one.
    EXPECT_EQ(chooser->device(), QString());
}

// Picking an item with the keyboard puts the name it is stored by into the field; an adapter
// that cannot run the line is warned about at once, before "Wybierz".
TEST_F(PortChooserTest, PickingAnItemTakesItsStableNameAndWarnsForSlowChips)
{
    struct Case {
        int index;
        QString stored;
        bool warned;
        QString about;
    };
    const Case cases[] = {
        {0, QString::fromLatin1(kFtdiById), true, QStringLiteral("FT232R USB UART, USB 0403:6001, /dev/ttyUSB0")},
        {1, QString::fromLatin1(kPlById), false, QStringLiteral("USB-Serial Controller, USB 067b:2303, /dev/ttyUSB1")},
        {2, QStringLiteral("/dev/ttyS0"), false, QString()},
    };
    QStringList signalled;
    QObject::connect(chooser.get(), &PortChooser::deviceChanged, [&](const QString& d) { signalled << d; });
    for (const Case& c : cases) {
        combo->setFocus();
        combo->setCurrentIndex(c.index);
        EXPECT_EQ(chooser->device(), c.stored);
        EXPECT_EQ(combo->lineEdit()->text(), c.stored);
        ASSERT_NE(chooser->chosenDevice(), nullptr);
        EXPECT_EQ(chooser->about(), c.about);
        EXPECT_EQ(label("PortWarning")->isVisible(), c.warned) << c.stored.toStdString();
        EXPECT_EQ(!chooser->warning().isEmpty(), c.warned);
        if (c.warned) {
            EXPECT_EQ(chooser->warning(), tooSlowWarning(*chooser->chosenDevice()));
        }
        EXPECT_EQ(signalled.value(signalled.size() - 1), c.stored);
    }
    // The arrow keys walk the list the same way.
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(chooser->device(), QString::fromLatin1(kFtdiById));
    EXPECT_TRUE(label("PortWarning")->isVisible());
}

TEST_F(PortChooserTest, AnyPathMayBeTyped)
{
    combo->setFocus();
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("/dev/pts/3"));
    EXPECT_EQ(chooser->device(), QStringLiteral("/dev/pts/3"));
    EXPECT_EQ(chooser->chosenDevice(), nullptr);
    EXPECT_EQ(chooser->warning(), QString());
    EXPECT_EQ(chooser->about(), QStringLiteral("Tego urządzenia nie ma wśród wykrytych."));
    // Enter keeps the list as it is: a typed path is no new item.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(chooser->device(), QStringLiteral("/dev/pts/3"));

    // The by-id name of a present adapter, typed by hand, is that adapter: it is warned about.
    chooser->setDevice(QString::fromLatin1(kFtdiById));
    ASSERT_NE(chooser->chosenDevice(), nullptr);
    EXPECT_EQ(chooser->chosenDevice()->path, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_FALSE(chooser->warning().isEmpty());
}

TEST_F(PortChooserTest, RefreshShowsAnAdapterPluggedInMeanwhileAndKeepsTheChoice)
{
    chooser->setDevice(QStringLiteral("/dev/pts/3"));
    QList<SerialDevice> now = linuxDevices();
    now << usbAdapter(QStringLiteral("/dev/ttyUSB2"), 0x1A86, 0x7523, "USB2.0-Serial");
    now.removeAt(0); // ttyS0 gone
    ports.setDevices(now);
    EXPECT_EQ(combo->count(), 3); // nothing changes until asked

    auto* refresh = chooser->findChild<QToolButton*>(QStringLiteral("PortRefresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), QStringLiteral("Odśwież"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(items(),
              (QStringList{
                  QStringLiteral("/dev/ttyUSB0 — FT232R USB UART, 0403:6001 [nie obsługuje 150 bodów]"),
                  QStringLiteral("/dev/ttyUSB1 — USB-Serial Controller, 067b:2303"),
                  QStringLiteral("/dev/ttyUSB2 — USB2.0-Serial, 1a86:7523"),
              }));
    EXPECT_EQ(chooser->device(), QStringLiteral("/dev/pts/3"));

    // Everything unplugged: the list is empty and says so; a path can still be typed.
    ports.setDevices({});
    chooser->setDevice(QString());
    chooser->refresh();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(chooser->about(),
              QStringLiteral("Nie wykryto żadnego urządzenia szeregowego; można wpisać ścieżkę urządzenia."));
    EXPECT_TRUE(combo->isEnabled());
}

TEST_F(PortChooserTest, LockedWhenTheEnvironmentDecides)
{
    const QString note =
        QStringLiteral("Urządzenie portu COM1 wskazuje zmienna środowiskowa NX410_COM1; tu nie można go zmienić.");
    chooser->setDevice(QStringLiteral("/dev/pts/7"));
    chooser->setLocked(note);
    EXPECT_TRUE(chooser->isLocked());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(chooser->findChild<QToolButton*>(QStringLiteral("PortRefresh"))->isEnabled());
    EXPECT_TRUE(label("PortLockNote")->isVisible());
    EXPECT_EQ(label("PortLockNote")->text(), note);
    EXPECT_EQ(chooser->device(), QStringLiteral("/dev/pts/7"));

    chooser->setLocked(QString());
    EXPECT_FALSE(chooser->isLocked());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(label("PortLockNote")->isVisible());
}

} // namespace
} // namespace nx410::testing
