#include "base/errors.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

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
    EXPECT_EQ(session.Init(kPurposeParameters), Session::Opening::Acknowledged);
    EXPECT_EQ(link.sentBytes(), QByteArray(1, char(0xE0)) + wire("1234"));
    EXPECT_EQ(session.operatorPin(), wire("1234"));
    EXPECT_EQ(session.versionText(), "D2");
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.statusHistory.contains("progress:Program sprawdza numer wersji nadajnika..."));
    EXPECT_TRUE(ui.statusHistory.contains("version:D2"));
    EXPECT_TRUE(ui.statusHistory.contains("progress:Weryfikacja kodu..."));
    EXPECT_EQ(ui.progress, "");
    EXPECT_EQ(ui.version, "");
    EXPECT_EQ(clock.now(), 3000);
}

struct Outcome {
    const char* what;
    QByteArray reply; // empty: nothing arrives
    PinAnswer pin;
    Session::Opening result;
    const QString* message; // nullptr: none
    const char* version;
    bool codeSent;
};

TEST_F(Exchange, Outcomes)
{
    using enum Session::Opening;
    const Outcome cases[] = {
        {"cancelled dialog", "D4", {PinAnswer::Kind::Cancel, {}}, Refused, nullptr, "D4", false},
        {"four asterisks count as cancelled", "D4", {PinAnswer::Kind::Ok, "****"}, Refused, nullptr, "D4", false},
        {"closed with the close box", "D4", {PinAnswer::Kind::Closed, {}}, Refused, nullptr, "D4", false},
        {"zero byte inside the reply",
         QByteArray("D\0"
                    "3",
                    3),
         {PinAnswer::Kind::Ok, "1234"},
         Refused,
         nullptr,
         "D3",
         true},
        {"one-character reply", "D", {}, Abandoned, &text::kBadReply, "**", false},
        {"reply beginning with *", "*1", {}, Abandoned, &text::kBadReply, "*1", false},
        {"reply beginning with X", "X1", {}, Abandoned, &text::kWrongSeries, "X1", false},
        {"no reply", {}, {}, Abandoned, &text::kNoCommunication, "XX", false},
    };
    for (const Outcome& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock caseClock;
        ScriptedLink caseLink{caseClock};
        ScriptedInteraction caseUi;
        Session caseSession{caseLink, caseClock, caseUi, settings};
        if (!c.reply.isEmpty())
            caseLink.arriveAt(300, wire(c.reply));
        caseUi.answerPin(c.pin);
        EXPECT_EQ(caseSession.Init(kPurposeParameters), c.result);
        // The exchange shows no message itself: an abandoned one says why in its outcome.
        EXPECT_TRUE(caseUi.messages.isEmpty());
        EXPECT_EQ(caseSession.current().message, c.message ? *c.message : QString());
        EXPECT_EQ(caseSession.versionText(), c.version);
        EXPECT_EQ(caseLink.sentBytes().size(), c.codeSent ? 5 : 1);
        if (c.result == Abandoned) {
            // What it showed stays under that message, cleared once the message is told.
            EXPECT_TRUE(caseSession.current().clearProgressAfter);
            EXPECT_TRUE(caseSession.current().clearVersionAfter);
        } else {
            EXPECT_EQ(caseUi.progress, "");
            EXPECT_EQ(caseUi.version, "");
        }
    }
}

TEST_F(Exchange, ClosedPortThatCannotBeOpened)
{
    link.setOpenable(false);
    EXPECT_EQ(session.Init(kPurposeParameters), Session::Opening::Abandoned);
    EXPECT_EQ(session.current().message, text::kNoPort);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(link.sentBytes().isEmpty());
    EXPECT_EQ(ui.pinDialogs, 0);
}

TEST_F(Exchange, FactoryPurposeSendsTheManufacturerCodeOfTheVersion)
{
    settings.setManufacturerCode("D4", "WXYZ");
    versionReply("D4");
    acknowledge();
    EXPECT_EQ(session.Init(kPurposeFactory), Session::Opening::Acknowledged);
    EXPECT_EQ(link.sentBytes(), QByteArray(1, char(0xFC)) + wire("WXYZ"));
    EXPECT_EQ(ui.pinDialogs, 0);
}

TEST_F(Exchange, FactoryPurposeWithUnknownVersionSendsNothingInAFreshRun)
{
    settings.setManufacturerCode("D4", "WXYZ");
    versionReply("G2");
    EXPECT_EQ(session.Init(kPurposeFactory), Session::Opening::Refused);
    EXPECT_EQ(link.sentBytes(), QByteArray(1, char(0xFC)));
    EXPECT_TRUE(ui.statusHistory.contains("progress:Weryfikacja kodu..."));
}

// A block whose last byte is 00: a nine-byte echo must not pass on the zero the exchange
// left in the reply buffer.
TEST_F(Exchange, ShortEchoFailsEvenWhenTheOldBufferWouldMatch)
{
    const Block block{0x01, 0xFF, 0x1C, 0xCA, 0xA0, 0x0C, 0x50, 0x10, 0x03, 0x00};
    versionReply("D4");
    acknowledge();
    ASSERT_EQ(session.Init(kPurposeParameters), Session::Opening::Acknowledged);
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
    ASSERT_EQ(session.Init(kPurposeParameters), Session::Opening::Acknowledged);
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

TEST_F(Exchange, EncoderThatFailsEndsTheActionCutShort)
{
    versionReply("D4");
    acknowledge();
    const std::vector<BlockStep> blocks{
        {text::kProgrammingParameters, []() -> Block { throw InvalidNumber("Czas_testh_okt"); }}};
    EXPECT_THROW(session.program(kPurposeParameters, blocks), InvalidNumber);
    EXPECT_EQ(link.sentBytes().size(), 5); // purpose byte and code; no block
    // The outcome so far, for the journal; the progress text does not stay once it is told.
    EXPECT_TRUE(session.current().cutShort);
    EXPECT_TRUE(session.current().clearProgressAfter);
    EXPECT_EQ(ui.busyChanges, 0) << "the action layer disables the window, not the exchange";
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
    EXPECT_EQ(result.message, text::kProgrammed);
    EXPECT_TRUE(ui.messages.isEmpty()) << "the action layer tells the outcome";
    ASSERT_EQ(link.transmitter()->blocks().size(), 1u);
    EXPECT_EQ(link.transmitter()->blocks()[0], block);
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
    EXPECT_TRUE(session.current().cutShort);
    EXPECT_EQ(session.current().message, text::kDeviceLost);
}

// The device goes away once the echo of a block has come back whole. After the action's last
// block that echo decides: a matching one was programmed, a wrong one is reported as the
// device lost (as any loss before the end); before a further block the action cannot go on.
TEST(DeviceLostAfterTheEcho, TheLastMatchingEchoIsTheResult)
{
    const struct {
        const char* name;
        int blocks;
        int lostAfter; // the echo of this block (1-based)
        sim::Fault fault;
        bool lostBeforeEchoComplete;
        std::optional<ProgramResult::Outcome> outcome; // nothing: the device lost is reported
    } cases[] = {
        {"last block echoed whole and matching", 1, 1, sim::Fault::None, false, ProgramResult::Outcome::Programmed},
        {"last of three blocks echoed whole and matching", 3, 3, sim::Fault::None, false,
         ProgramResult::Outcome::Programmed},
        {"echo of the first of two blocks, then gone", 2, 1, sim::Fault::None, false, std::nullopt},
        {"last block echoed wrong", 1, 1, sim::Fault::WrongEchoByte, false, std::nullopt},
        {"gone before the echo came", 1, 1, sim::Fault::None, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        ScriptedLink link{clock};
        ScriptedInteraction ui;
        ProgramSettings settings;
        Session session{link, clock, ui, settings};
        sim::Config config;
        config.fault = c.fault;
        config.faultByte = 3;
        link.attach(config);
        ui.setDefaultPin("1234");
        // The link reports the device gone once the last block's echo has come (or before it).
        bool gone = false;
        clock.onAdvance([&](double) {
            if (gone || link.transmitter()->blocks().size() != std::size_t(c.lostAfter))
                return;
            const Receiver& r = session.receiver();
            const bool echoIn = c.lostBeforeEchoComplete ? r.firstStale() == 0 : r.allFresh();
            if (!echoIn)
                return;
            gone = true;
            link.close();
            emit link.deviceLost(QStringLiteral("scripted: unplugged"));
        });
        std::vector<BlockStep> blocks;
        for (int i = 0; i < c.blocks; ++i)
            blocks.push_back(
                {text::kProgrammingParameters, [i] { return Block{uint8_t(0x10 + i), 1, 2, 3, 4, 5, 6, 7, 8, 9}; }});
        std::optional<ProgramResult::Outcome> outcome;
        QString message;
        try {
            const ProgramResult result = session.program(kPurposeParameters, blocks);
            outcome = result.outcome;
            message = result.message;
        } catch (const SerialPortError& e) {
            EXPECT_EQ(e.text(), text::kDeviceLost);
        }
        EXPECT_TRUE(gone);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(message, c.outcome ? text::kProgrammed : QString());
    }
}

void writeSettings(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
}

constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kReadable = kPrivate | QFile::ReadGroup | QFile::ReadOther;

TEST(ProgramSettingsTest, SettingsFilesAreLayered)
{
    QTemporaryDir dir;
    const QString installed = dir.filePath("installed.conf");
    const QString user = dir.filePath("user.conf");
    const QString factory = dir.filePath("nx410-factory.conf");
    writeSettings(installed, "[ports]\nCOM1=/dev/ttyS9\nCOM3=/dev/ttyS8\n", kReadable);
    writeSettings(user, "[ports]\nCOM1=/dev/ttyUSB0\n", kReadable);
    writeSettings(factory, "[manufacturer-codes]\nD4=ABCD\n[factory]\nswitch=+ABCDE\ndefault-pin=QQ11\n", kPrivate);
    ProgramSettings s = ProgramSettings::fromFile(installed);
    s.overlay(user);
    EXPECT_TRUE(s.overlayFactory(factory));
    EXPECT_EQ(s.deviceForPort(1), "/dev/ttyUSB0"); // the user's mapping wins
    EXPECT_EQ(s.deviceForPort(3), "/dev/ttyS8"); // the installed one stays where the user set none
    EXPECT_EQ(s.manufacturerCode("D4"), "ABCD");
    EXPECT_EQ(s.factorySwitch(), "+ABCDE");
    EXPECT_EQ(s.defaultOperatorPin(), "QQ11");
    EXPECT_EQ(s.warnings(), QStringList{});
    EXPECT_EQ(s.deviceForPort(2), ProgramSettings::defaultDevice(2));
    qputenv("NX410_COM2", "/dev/pts/7");
    EXPECT_EQ(s.deviceForPort(2), "/dev/pts/7"); // the environment wins over every file
    qunsetenv("NX410_COM2");
}

// Factory settings come only from a factory file private to its owner. Found in the general
// settings file (readable by anyone) or in a factory file others may read, they are not taken,
// and the warning says where the file must be and with what mode, never what it holds.
TEST(ProgramSettingsTest, FactorySecretsAreTakenOnlyFromAPrivateFactoryFile)
{
    QTemporaryDir dir;
    const QByteArray secrets = "[manufacturer-codes]\nD4=ZQXW\n[factory]\nswitch=+ZQXWV\ndefault-pin=ZQ19\n";
    const struct {
        const char* name;
        bool factoryFile;
        QFile::Permissions permissions;
        bool taken;
        const char* warningHas;
    } cases[] = {
        {"private factory file", true, kPrivate, true, nullptr},
        {"owner read only", true, QFile::ReadOwner, true, nullptr},
        {"others may read", true, kPrivate | QFile::ReadOther, false, "0604"},
        {"group may read", true, kPrivate | QFile::ReadGroup, false, "0640"},
        {"others may write", true, kPrivate | QFile::WriteOther, false, "0602"},
        {"in the general file", false, kReadable, false, "[manufacturer-codes]"},
        {"in a private general file", false, kPrivate, false, "[manufacturer-codes]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            dir.filePath(QStringLiteral("settings-%1.conf").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        writeSettings(path, secrets, c.permissions);
        ProgramSettings s;
        if (c.factoryFile)
            EXPECT_EQ(s.overlayFactory(path), c.taken);
        else
            s.overlay(path);
        EXPECT_EQ(s.manufacturerCode("D4"), c.taken ? "ZQXW" : "");
        EXPECT_EQ(s.factorySwitch(), c.taken ? "+ZQXWV" : "");
        EXPECT_EQ(s.defaultOperatorPin(), c.taken ? "ZQ19" : "");
        if (c.taken) {
            EXPECT_EQ(s.warnings(), QStringList{});
            continue;
        }
        ASSERT_EQ(s.warnings().size(), 1);
        const QString warning = s.warnings().first();
        EXPECT_TRUE(warning.contains(path)) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QLatin1String(c.warningHas))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(QStringLiteral("0600"))) << warning.toStdString();
        EXPECT_TRUE(warning.contains(kFactorySettingsName)) << warning.toStdString();
        for (const char* secret : {"ZQXW", "ZQ19"})
            EXPECT_FALSE(warning.contains(QLatin1String(secret))) << warning.toStdString();
    }
}

// A factory settings file larger than a settings file can be is refused whole, with a message
// that names it and holds no secret; before, its first 64 KiB were read without a word (the
// codes at its start taken, anything after the cut lost).
TEST(ProgramSettingsTest, AFactoryFileLargerThanTheReaderTakesIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx410-factory.conf"));
    const QByteArray secrets = "[manufacturer-codes]\nD4=ZQXW\n[factory]\nswitch=+ZQXWV\ndefault-pin=ZQ19\n";
    writeSettings(path, secrets + "; " + QByteArray(70 * 1024, 'x') + "\n", kPrivate);
    ProgramSettings s;
    EXPECT_FALSE(s.overlayFactory(path));
    EXPECT_EQ(s.manufacturerCode("D4"), "");
    EXPECT_EQ(s.factorySwitch(), "");
    ASSERT_EQ(s.warnings().size(), 1);
    const QString warning = s.warnings().first();
    EXPECT_TRUE(warning.contains(path)) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("64 KiB"))) << warning.toStdString();
    for (const char* secret : {"ZQXW", "ZQ19", "+ZQXWV"})
        EXPECT_FALSE(warning.contains(QLatin1String(secret))) << warning.toStdString();

    // A file just within the limit is read.
    writeSettings(path, secrets + "; " + QByteArray(1024, 'x') + "\n", kPrivate);
    ProgramSettings within;
    EXPECT_TRUE(within.overlayFactory(path));
    EXPECT_EQ(within.manufacturerCode("D4"), "ZQXW");
}

// A FIFO, a folder or a missing file in a settings file's place is no settings file: nothing is
// read, and nothing waits for a writer that never comes.
TEST(ProgramSettingsTest, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.conf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.conf");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : {fifo, folder, dir.filePath("missing.conf")}) {
        SCOPED_TRACE(path.toStdString());
        ProgramSettings s = ProgramSettings::fromFile(path);
        EXPECT_EQ(s.sources(), QStringList{});
        EXPECT_FALSE(s.overlayFactory(path));
        EXPECT_EQ(s.factorySwitch(), "");
    }
}

} // namespace
