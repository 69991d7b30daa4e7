#include "link/errors.h"
#include "link/messages.h"
#include "link/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nx410;
using nx410::testing::ScriptedInteraction;
using nx410::testing::ScriptedLink;
using nx410::testing::VirtualClock;

namespace {

QByteArray wire(const QByteArray& plain)
{
    QByteArray b = plain;
    for (auto& c : b)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return b;
}

const QByteArray kAck = wire(QByteArray(1, 6));

struct Exchange : ::testing::Test {
    VirtualClock clock;
    ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    Session session{link, clock, ui, settings};

    // The transmitter's answers, as characters on the line at the given times (ms after the
    // purpose byte left). The exchange waits 1.5 s for each.
    void versionReply(const QByteArray& plain, double at = 300) { link.arriveAt(at, wire(plain)); }
    void acknowledge(double at = 1800) { link.arriveAt(at, kAck); }
};

TEST_F(Exchange, AcceptedPinSendsItsWireFormAndGivesOne)
{
    versionReply("D2");
    acknowledge();
    ui.answerPinOk("1234");
    EXPECT_EQ(session.Init(kPurposeParameters), 1);
    EXPECT_EQ(link.sentBytes(), QByteArray(1, char(0xE0)) + wire("1234"));
    EXPECT_EQ(session.operatorPin(), wire("1234"));
    EXPECT_EQ(session.versionText(), "D2");
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.statusHistory.contains("0:Program sprawdza numer wersji nadajnika..."));
    EXPECT_TRUE(ui.statusHistory.contains("2:D2"));
    EXPECT_TRUE(ui.statusHistory.contains("0:Weryfikacja kodu..."));
    EXPECT_EQ(ui.status[0], "");
    EXPECT_EQ(ui.status[2], "");
    EXPECT_EQ(clock.now(), 3000);
}

struct Outcome {
    const char* what;
    QByteArray reply; // empty: nothing arrives
    PinAnswer pin;
    int result;
    const QString* message; // nullptr: none
    const char* version;
    bool codeSent;
};

TEST_F(Exchange, Outcomes)
{
    const Outcome cases[] = {
        {"cancelled dialog", "D4", {PinAnswer::Kind::Cancel, {}}, 2, nullptr, "D4", false},
        {"four asterisks count as cancelled", "D4", {PinAnswer::Kind::Ok, "****"}, 2, nullptr, "D4", false},
        {"closed with the close box", "D4", {PinAnswer::Kind::Closed, {}}, 2, nullptr, "D4", false},
        {"zero byte inside the reply", QByteArray("D\0" "3", 3), {PinAnswer::Kind::Ok, "1234"}, 2, nullptr, "D3", true},
        {"one-character reply", "D", {}, 0, &text::kBadReply, "**", false},
        {"reply beginning with *", "*1", {}, 0, &text::kBadReply, "*1", false},
        {"reply beginning with X", "X1", {}, 0, &text::kWrongSeries, "X1", false},
        {"no reply", {}, {}, 0, &text::kNoCommunication, "XX", false},
    };
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        ScriptedLink link{clock};
        ScriptedInteraction ui;
        Session session{link, clock, ui, settings};
        if (!c.reply.isEmpty())
            link.arriveAt(300, wire(c.reply));
        ui.answerPin(c.pin);
        EXPECT_EQ(session.Init(kPurposeParameters), c.result);
        EXPECT_EQ(ui.messages, c.message ? QStringList{*c.message} : QStringList{});
        EXPECT_EQ(session.versionText(), c.version);
        EXPECT_EQ(link.sentBytes().size(), c.codeSent ? 5 : 1);
        EXPECT_EQ(ui.status[0], "");
        EXPECT_EQ(ui.status[2], "");
    }
}

TEST_F(Exchange, ClosedPortThatCannotBeOpened)
{
    link.setOpenable(false);
    EXPECT_EQ(session.Init(kPurposeParameters), 0);
    EXPECT_EQ(ui.messages, QStringList{text::kNoPort});
    EXPECT_TRUE(link.sentBytes().isEmpty());
    EXPECT_EQ(ui.pinDialogs, 0);
}

TEST_F(Exchange, FactoryPurposeSendsTheManufacturerCodeOfTheVersion)
{
    settings.setManufacturerCode("D4", "WXYZ");
    versionReply("D4");
    acknowledge();
    EXPECT_EQ(session.Init(kPurposeFactory), 1);
    EXPECT_EQ(link.sentBytes(), QByteArray(1, char(0xFC)) + wire("WXYZ"));
    EXPECT_EQ(ui.pinDialogs, 0);
}

TEST_F(Exchange, FactoryPurposeWithUnknownVersionSendsNothingInAFreshRun)
{
    settings.setManufacturerCode("D4", "WXYZ");
    versionReply("G2");
    EXPECT_EQ(session.Init(kPurposeFactory), 2);
    EXPECT_EQ(link.sentBytes(), QByteArray(1, char(0xFC)));
    EXPECT_TRUE(ui.statusHistory.contains("0:Weryfikacja kodu..."));
}

// A block whose last byte is 00: a nine-byte echo must not pass on the zero the exchange
// left in the reply buffer.
TEST_F(Exchange, ShortEchoFailsEvenWhenTheOldBufferWouldMatch)
{
    const Block block{0x01, 0xFF, 0x1C, 0xCA, 0xA0, 0x0C, 0x50, 0x10, 0x03, 0x00};
    versionReply("D4");
    acknowledge();
    ASSERT_EQ(session.Init(kPurposeParameters), 1);
    link.arriveAt(clock.now() + 700, QByteArray(reinterpret_cast<const char*>(block.data()), 9));
    session.sendBlock(block);
    ProgramResult r;
    EXPECT_FALSE(session.echoMatches(r));
    EXPECT_EQ(r.byteIndex, 9);
    EXPECT_EQ(r.received, -1);
}

TEST_F(Exchange, EchoCheckStopsAtTheFirstDifference)
{
    const Block block{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QByteArray echo(reinterpret_cast<const char*>(block.data()), 10);
    echo[3] = 0x55;
    echo[6] = 0x55;
    versionReply("D4");
    acknowledge();
    ASSERT_EQ(session.Init(kPurposeParameters), 1);
    link.arriveAt(clock.now() + 700, echo);
    session.sendBlock(block);
    ProgramResult r;
    r.block = 0;
    r.outcome = ProgramResult::Outcome::EchoFailed;
    EXPECT_FALSE(session.echoMatches(r));
    EXPECT_EQ(r.byteIndex, 3);
    EXPECT_EQ(r.sent, 4);
    EXPECT_EQ(r.received, 0x55);
    EXPECT_EQ(r.describeEchoFailure(), "Blok 1, bajt 3: wysłano 04, odebrano 55.");
}

TEST_F(Exchange, WindowIsEnabledAgainWhenTheEncoderFails)
{
    versionReply("D4");
    acknowledge();
    const std::vector<BlockStep> blocks{
        {text::kProgrammingParameters, []() -> Block { throw InvalidNumber("Czas_testh_okt"); }}};
    EXPECT_THROW(session.program(kPurposeParameters, blocks), InvalidNumber);
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(ui.busyChanges, 2);
    EXPECT_EQ(link.sentBytes().size(), 5); // purpose byte and code; no block
    EXPECT_EQ(ui.status[0], QString()); // the progress text does not stay
}

TEST_F(Exchange, WholeFlowAgainstTheTransmitterModel)
{
    sim::Config config;
    config.operatorPin = "7391";
    link.attach(config);
    ui.answerPinOk("7391");
    const Block block{0x01, 0xFF, 0x1C, 0xCA, 0xA0, 0x0C, 0x50, 0x10, 0x03, 0x00};
    const auto result = session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return block; }}});
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(ui.messages, QStringList{text::kProgrammed});
    ASSERT_EQ(link.transmitter()->blocks().size(), 1u);
    EXPECT_EQ(link.transmitter()->blocks()[0], block);
    EXPECT_FALSE(ui.busy);
}

TEST_F(Exchange, DeviceLostDuringAnActionIsReported)
{
    sim::Config config;
    config.fault = sim::Fault::Disappear;
    config.faultBlock = 1;
    link.attach(config);
    const Block block{};
    try {
        session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return block; }}});
        FAIL() << "expected SerialPortError";
    } catch (const SerialPortError& e) {
        EXPECT_EQ(e.text(), text::kDeviceLost);
    }
    EXPECT_FALSE(ui.busy);
}

TEST(ProgramSettingsTest, SettingsFilesAreLayered)
{
    QTemporaryDir dir;
    const QString installed = dir.filePath("installed.conf");
    const QString user = dir.filePath("user.conf");
    QFile a(installed);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("[manufacturer-codes]\nD4=ABCD\n[factory]\nswitch=+ABCDE\n[ports]\nCOM1=/dev/ttyS9\n");
    a.close();
    QFile b(user);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("[ports]\nCOM1=/dev/ttyUSB0\n");
    b.close();
    ProgramSettings s = ProgramSettings::fromFile(installed);
    s.overlay(user);
    EXPECT_EQ(s.deviceForPort(1), "/dev/ttyUSB0"); // the user's mapping wins
    EXPECT_EQ(s.manufacturerCode("D4"), "ABCD");  // the installed code stays
    EXPECT_EQ(s.factorySwitch(), "+ABCDE");
    EXPECT_EQ(s.deviceForPort(2), ProgramSettings::defaultDevice(2));
    qputenv("NX410_COM2", "/dev/pts/7");
    EXPECT_EQ(s.deviceForPort(2), "/dev/pts/7"); // the environment wins over every file
    qunsetenv("NX410_COM2");
}

} // namespace
