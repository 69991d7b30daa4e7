// Start-up of the main window (config.dat, port, factory switch) and config.dat at close,
// byte for byte.

#include "settings/config_file.h"
#include "app/deferred_icon.h"
#include "frequency/factory_fields.h"
#include "app_fixture.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "link/messages.h"

#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QAction>
#include <QFileInfo>
#include <QRadioButton>

namespace nx410::testing {
namespace {

const QString kOpenFailureCom1 = QStringLiteral("Nie można otworzyc portu szeregowego: 'COM1'");

// A config.dat record built by hand: port bytes, four frequency slots, PIN slot.
QByteArray configBytes(std::array<uint8_t, 4> ports, const std::array<QByteArray, 4>& frequencies,
                       const QByteArray& pin = {})
{
    // Layout that the offsets in these tests rely on: port bytes at 0 to 3, frequency slots of
    // nine bytes (length byte plus eight characters) starting at 4, 13, 22 and 31, then the PIN
    // slot at 40 with its length byte and four characters, 45 bytes in all.
    QByteArray bytes;
    for (uint8_t p : ports)
        bytes.append(static_cast<char>(p));
    for (const QByteArray& f : frequencies) {
        // The length is taken before padding, so "16" becomes 02, the two characters and six zero
        // bytes. leftJustified pads but does not cut: a text over eight bytes would lengthen its
        // slot and shift everything after it.
        bytes.append(static_cast<char>(f.size()));
        bytes.append(f.leftJustified(8, '\0'));
    }
    bytes.append(static_cast<char>(pin.size()));
    // With the default empty PIN this slot is five zero bytes, which is also what the window is
    // expected to write.
    bytes.append(pin.leftJustified(4, '\0'));
    return bytes;
}

// The texts the frequency fields hold when nothing was loaded. Each is exactly eight characters
// and so fills its slot.
const std::array<QByteArray, 4> kStartFrequencies{"158.9625", "158.9625", "158.9625", "158.9625"};

// The port buttons as the port panel shows them (made now if it has not been shown yet).
QString checkedPortButton(TForm1& form)
{
    // All checked names are joined, so no button gives an empty text and two would give
    // "COM1,COM3". Comparing with a single name therefore also proves that no other button is
    // checked.
    QStringList checked;
    QGroupBox* panel = form.portPanel();
    for (int port = 1; port <= 4; ++port)
        if (panel->findChild<QRadioButton*>(QStringLiteral("COM%1").arg(port))->isChecked())
            checked << QStringLiteral("COM%1").arg(port);
    return checked.join(QLatin1Char(','));
}

bool frequencyItemEnabled(const TForm1& form)
{
    // This action's enabled state is how the tests see whether start-up accepted the factory
    // switch.
    return form.findChild<QAction*>(QStringLiteral("Programowanie1"))->isEnabled();
}

TEST_F(AppTest, StartsWithoutConfigOnCom1WithNothingShown)
{
    start();
    EXPECT_TRUE(link.isOpen());
    EXPECT_EQ(link.portNumber(), 1);
    EXPECT_EQ(link.openCount(), 1);
    EXPECT_FALSE(frequencyItemEnabled(*form));
    EXPECT_TRUE(shownPanels().isEmpty());
    EXPECT_EQ(checkedPortButton(*form), QStringLiteral("COM1"));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(form->windowTitle(), kPlainTitle);
    EXPECT_EQ(form->factoryModel().plainText(factory_fields::FPIN), kTestDefaultPin);
}

TEST_F(AppTest, FactorySwitchMustBeTheFirstArgumentInTheSameCase)
{
    const struct {
        QStringList arguments;
        bool enabled;
    } cases[] = {
        {{kTestSwitch}, true},
        {{kTestSwitch, QStringLiteral("more")}, true},
        {{kTestSwitch.toLower()}, false},
        {{QStringLiteral("+Qwert")}, false},
        {{QStringLiteral("other"), kTestSwitch}, false},
        {{kTestSwitch + QLatin1Char(' ')}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        start(c.arguments);
        EXPECT_EQ(frequencyItemEnabled(*form), c.enabled);
        // The window goes before the next case builds its own, so an item enabled by one case
        // cannot carry over to another.
        form.reset();
    }
}

TEST_F(AppTest, EmptyFactorySwitchInTheSettingsEnablesNothing)
{
    // Setting and first argument are both empty here, so a plain equality test would match; an
    // empty setting has to count as no switch at all.
    settings.setFactorySwitch(QString());
    start({QString()});
    EXPECT_FALSE(frequencyItemEnabled(*form));
}

TEST_F(AppTest, MissingCom1IsReportedAndTheSwitchIgnored)
{
    // Without a config.dat start-up tries port 1, which this link refuses to open. The switch
    // passed next is the valid one, so the item staying disabled shows that a failed open ends
    // start-up before the switch counts.
    link.setMissingPorts({1});
    start({kTestSwitch});
    EXPECT_EQ(ui.messages, QStringList{kOpenFailureCom1});
    // Stops the test on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(ui.details.size(), 1);
    EXPECT_FALSE(ui.details[0].isEmpty());
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(frequencyItemEnabled(*form));
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(shownPanels().isEmpty());
}

TEST_F(AppTest, NoConfigWritesFullRecordWithEmptyPinSlotAtClose)
{
    start();
    form->close();
    const QByteArray written = readFile(kConfigFileName);
    EXPECT_EQ(written.size(), 45);
    EXPECT_EQ(written.toHex(' '), configBytes({1, 0, 0, 0}, kStartFrequencies).toHex(' '));
    // The fields hold the default PIN at this point, yet the slot from offset 40 is written as a
    // zero length and four zero characters.
    EXPECT_EQ(written.mid(40).toHex(' '), QByteArray(5, '\0').toHex(' '));
}

TEST_F(AppTest, PortBytesChooseTheCheckedButtonAndThePort)
{
    // The button and the port are separate results: four zero bytes leave every button unchecked
    // while port 1 is still opened.
    const struct {
        std::array<uint8_t, 4> ports;
        const char* checked; // radio buttons checked after the load
        int port; // opened
    } cases[] = {
        {{0, 0, 1, 0}, "COM3", 3}, {{0, 0, 0, 0}, "", 1},     {{0, 1, 0, 0}, "COM2", 2},
        {{0, 0, 0, 1}, "COM4", 4}, {{1, 0, 1, 0}, "COM3", 3}, // of several, the last wins
        {{1, 0, 0, 0}, "COM1", 1}, {{0, 7, 0, 0}, "COM2", 2}, // any non-zero byte is true
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checked);
        writeFile(kConfigFileName, configBytes(c.ports, kStartFrequencies));
        // Each case has its own link and window, so the open state and port number checked below
        // come from this case alone.
        ScriptedLink fresh(clock);
        TForm1 window(fresh, clock, ui, settings, dir.path(), {QStringLiteral("nx410-setup")});
        EXPECT_EQ(checkedPortButton(window), QString::fromLatin1(c.checked));
        EXPECT_TRUE(fresh.isOpen());
        EXPECT_EQ(fresh.portNumber(), c.port);
        EXPECT_EQ(fresh.portName(), QStringLiteral("COM%1").arg(c.port));
        // Closing writes the buttons as they are.
        run(window, "FormClose");
        // The buttons are written, not the bytes that were read: ports 1 0 1 0 come back as 0 0 1
        // 0, a 7 comes back as 1, and with no button checked all four stay zero.
        std::array<uint8_t, 4> expected{};
        for (int p = 0; p < 4; ++p)
            expected[p] = QStringLiteral("COM%1").arg(p + 1) == QString::fromLatin1(c.checked) ? 1 : 0;
        EXPECT_EQ(readFile(kConfigFileName).left(4).toHex(' '),
                  QByteArray(reinterpret_cast<const char*>(expected.data()), 4).toHex(' '));
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(AppTest, FrequenciesComeFromTheFileAndGoBackAsPlainTexts)
{
    // Two full texts, one partial and one empty. The full ones return unchanged; the other two
    // gain the field's mask, so "16" with length 2 is written as "16 .    " with length 8, and the
    // empty one as seven blanks around the point.
    const std::array<QByteArray, 4> stored{"150.1234", "175.9999", "16", ""};
    writeFile(kConfigFileName, configBytes({1, 0, 0, 0}, stored));
    start();
    const QString shown[4] = {QStringLiteral("150.1234"), QStringLiteral("175.9999"), QStringLiteral("16_.____"),
                              QStringLiteral("___.____")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->factoryModel().shownText(factory_fields::Fa + i), shown[i]) << i;
    run(*form, "FormClose");
    // Plain texts: the empty positions as blanks, the point kept.
    const std::array<QByteArray, 4> written{"150.1234", "175.9999", "16 .    ", "   .    "};
    EXPECT_EQ(readFile(kConfigFileName).toHex(' '), configBytes({1, 0, 0, 0}, written).toHex(' '));
}

TEST_F(AppTest, LongerFileKeepsItsTail)
{
    const QByteArray tail = QByteArray::fromHex("DEADBEEF42");
    writeFile(kConfigFileName, configBytes({0, 1, 0, 0}, kStartFrequencies) + tail);
    start();
    run(*form, "FormClose");
    const QByteArray written = readFile(kConfigFileName);
    // 45 record bytes plus the five of the tail. The two checks below split the file at that
    // border, so together they cover every byte.
    ASSERT_EQ(written.size(), 50);
    EXPECT_EQ(written.right(5).toHex(' '), tail.toHex(' '));
    EXPECT_EQ(written.left(45).toHex(' '), configBytes({0, 1, 0, 0}, kStartFrequencies).toHex(' '));
}

TEST_F(AppTest, PinLeftByAnOlderFileShowsAndIsWrittenEmpty)
{
    // A stored PIN is still read into the field, but the close replaces its length and characters
    // with zeros.
    writeFile(kConfigFileName, configBytes({1, 0, 0, 0}, kStartFrequencies, "AB12"));
    start();
    EXPECT_EQ(form->factoryModel().plainText(factory_fields::FPIN), QStringLiteral("AB12"));
    run(*form, "FormClose");
    EXPECT_EQ(readFile(kConfigFileName).toHex(' '), configBytes({1, 0, 0, 0}, kStartFrequencies).toHex(' '));
}

TEST_F(AppTest, ShortConfigSetsNothingAndSkipsPortAndSwitch)
{
    // Everything in it differs from the start state, so any field taken from it would show.
    writeFile(kConfigFileName,
              configBytes({0, 0, 0, 1}, {"150.0000", "150.0000", "150.0000", "150.0000"}, "ZZZZ").left(44));
    // The file is 44 bytes, one short of a record. The valid switch is passed to show that it is
    // skipped too.
    start({kTestSwitch});
    EXPECT_EQ(checkedPortButton(*form), QStringLiteral("COM1"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->factoryModel().shownText(factory_fields::Fa + i), QStringLiteral("158.9625"));
    EXPECT_EQ(form->factoryModel().plainText(factory_fields::FPIN), kTestDefaultPin);
    // Unlike a missing file, which opens COM1, a short one leaves the port untried: the open count
    // stays 0 and no message appears.
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.openCount(), 0);
    EXPECT_FALSE(frequencyItemEnabled(*form));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(ui.busy);
}

TEST_F(AppTest, TheWindowDoesNotCloseWhileAnActionRuns)
{
    link.attach(sim::Config{});
    start();
    form->show();
    run(*form, "LarsOkltalny1Click");
    // Tried while the action's PIN dialog is open: the action layer is busy.
    bool closed = true;
    // These flags start at the values the checks below reject, so the test also fails if the
    // dialog hook is not called.
    bool visible = false;
    bool configWritten = true;
    QString said;
    QString progressAfter;
    // Runs nested inside Button1Click, while the action waits for its PIN. It only records what it
    // sees in the locals above; the checks follow once the handler has returned.
    ui.whilePinDialogOpen = [&] {
        closed = form->close();
        visible = form->isVisible();
        configWritten = QFileInfo::exists(path(kConfigFileName));
        said = form->statusBar()->currentMessage();
        form->setStatusText(StatusPanel::Progress, QStringLiteral("Programowanie parametrów..."));
        progressAfter = form->statusText(StatusPanel::Progress);
    };
    run(*form, "Button1Click");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(configWritten);
    // Refused with a word: the status bar says why; its panels keep what the action shows.
    EXPECT_EQ(said, kNoCloseWhileBusy);
    EXPECT_EQ(progressAfter, QStringLiteral("Programowanie parametrów..."));
    // The action over, the window closes; the word goes as the window is enabled again (what the
    // window's own interaction does at the action's end).
    EXPECT_EQ(ui.messages, QStringList{text::kProgrammed});
    EXPECT_FALSE(form->isBusy());
    form->setBusy(false);
    EXPECT_EQ(form->statusBar()->currentMessage(), QString());
    EXPECT_TRUE(form->close());
    // The refused close left no file, so this full record comes from the accepted one.
    EXPECT_EQ(readFile(kConfigFileName).size(), 45);
}

TEST_F(AppTest, FailedConfigWriteAtCloseIsNotReported)
{
    // The window starts before the folder exists, so only the write at close meets it.
    start();
    // A folder where the file should be: it cannot be opened for writing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(kConfigFileName));
    form->close();
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The record code on its own.
// The share of a pixmap's pixels that are not transparent.
double drawnShare(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    // A null image has no pixels, and 0 divided by 0 would give NaN. Otherwise 64 drawn pixels of
    // a 16 by 16 image give 0.25.
    return image.isNull() ? 0 : double(drawn) / (image.width() * image.height());
}

// Start-up reads no image: the program's icon and the menu bar's overflow arrow are made when
// first asked for, once, and then draw as they always did.
TEST_F(AppTest, IconsAreReadWhenFirstDrawnAndStillDraw)
{
    int made = 0;
    const QIcon icon = deferredIcon([&made] {
        ++made;
        return QIcon(QStringLiteral(":/icons/pl.marvek.nx410.svg"));
    });
    // Copied before anything is drawn. Asking isNull must not make the icon, and drawing first the
    // copy and then the original must run the maker once for both.
    const QIcon copy = icon;
    EXPECT_FALSE(copy.isNull());
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(copy.pixmap(32).isNull());
    EXPECT_FALSE(icon.pixmap(16).isNull());
    EXPECT_EQ(made, 1);

    start();
    for (const int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const QPixmap pixmap = QApplication::windowIcon().pixmap(size);
        EXPECT_EQ(pixmap.size(), QSize(size, size));
        EXPECT_GT(drawnShare(pixmap), 0.3);
    }
    EXPECT_TRUE(qobject_cast<DeferredIconStyle*>(QApplication::style()));
    // The menu bar's overflow button is its QToolButton child.
    auto* arrow = form->menuBar()->findChild<QToolButton*>();
    ASSERT_NE(arrow, nullptr);
    EXPECT_GT(drawnShare(arrow->icon().pixmap(16)), 0.0);
}

TEST(ConfigRecordTest, EncodeDecodeRoundTripAndLimits)
{
    // The second case holds the limits: nine characters are cut to eight, an empty text stays
    // empty, and two true ports both survive, because the record code does not reduce them to one
    // as the window does.
    const struct {
        ConfigRecord record;
        std::array<bool, 4> ports;
        std::array<QString, 4> frequencies; // as read back
    } cases[] = {
        {{{true, false, false, false}, {"158.9625", "148.0000", "175.9999", "160.0125"}, "PIN1"},
         {true, false, false, false},
         {"158.9625", "148.0000", "175.9999", "160.0125"}},
        {{{false, false, true, true}, {"123456789", "", "ąęź", "1"}, {}},
         {false, false, true, true},
         {"12345678", "", "ąęź", "1"}},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = encodeConfig(c.record);
        ASSERT_EQ(bytes.size(), kConfigRecordSize);
        EXPECT_EQ(bytes.mid(40).toHex(), QByteArray(5, '\0').toHex()) << "the PIN is never stored";
        const ConfigRecord back = decodeConfig(bytes);
        EXPECT_EQ(back.ports, c.ports);
        EXPECT_EQ(back.frequencies, c.frequencies);
        EXPECT_TRUE(back.operatorPin.isEmpty());
    }
}

TEST(ConfigRecordTest, LengthBytesAboveCapacityReadOnlyTheSlot)
{
    // Every byte is non-zero filler, so reading beyond a slot would show up as extra characters.
    // The offsets below are the five length bytes; 200 must be limited to 8 for a frequency and to
    // 4 for the PIN.
    QByteArray bytes(kConfigRecordSize, 'x');
    for (int offset : {4, 13, 22, 31, 40})
        bytes[offset] = static_cast<char>(200);
    const ConfigRecord record = decodeConfig(bytes);
    for (const QString& f : record.frequencies)
        EXPECT_EQ(f, QStringLiteral("xxxxxxxx"));
    EXPECT_EQ(record.operatorPin, QStringLiteral("xxxx"));
}

TEST(ConfigRecordTest, ShortRecordFails)
{
    // 44 is the longest length that must still fail. The exception stays inside the window's
    // start-up, which shows no message for such a file.
    for (int size : {0, 1, 44})
        EXPECT_THROW(decodeConfig(QByteArray(size, '\0')), FileError) << size;
}

TEST(ConfigRecordTest, CheckedPortIsTheLastTrueOne)
{
    // 0 stands for no port checked; the window then opens port 1. With several true the highest
    // number wins, so true, true, false, false gives 2.
    const struct {
        std::array<bool, 4> ports;
        int port;
    } cases[] = {
        {{false, false, false, false}, 0}, {{true, false, false, false}, 1}, {{true, true, false, false}, 2},
        {{false, false, true, false}, 3},  {{true, true, true, true}, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkedPort(c.ports), c.port);
}

} // namespace
} // namespace nx410::testing
