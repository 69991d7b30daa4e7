// The transmitter model on a virtual time line: what it answers, when, and how each fault
// changes that. The second half runs the real exchange code against it through a scripted link.

#include "base/errors.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "sim/transmitter_model.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace nx410::sim {
namespace {

// Checks what the transmitter model answers to frames handed to it at chosen times, without real
// waiting. Bench steps the model through the events it names itself and stores each byte with its
// time; the tests send a purpose byte, a code and mostly a block, then compare the bytes heard in
// windows of time. Sends must come in time order, because each one first plays out everything due
// before it. The last part replaces Bench with the program's own Session, talking to a model with
// the same configuration through a scripted link, and checks the result the user would get.
constexpr double kByteMs = 1000.0 * 10 / 150;
// When the tool sends, as Init and the flow do: purpose byte, code after 1.5 s, block after 3 s.
constexpr double kCodeAt = 1500;
constexpr double kBlockAt = 3000;
// A frame closes 100 ms after its last byte; the answer starts 5 ms later.
constexpr double kAnswerAfter = 105;

QByteArray wire(const QByteArray& plain)
{
    // Works on a copy, so the caller keeps the plain text. InvertByte reverses the bit order: 'D'
    // is 0x44 and goes out as 0x22, '4' is 0x34 and goes out as 0x2C.
    QByteArray w = plain;
    for (char& c : w)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return w;
}

const QByteArray kPurposeE0(1, '\xE0');
const QByteArray kPurposeFC(1, '\xFC');
// Already in wire form, as the echo tests compare it with what comes back without converting it.
const QByteArray kBlock = QByteArray::fromHex("123456789ABCDEF00102");

// Logical 0 0 0 0 AA 0, then the new PIN's characters; all in wire form.
QByteArray pinBlock(const QByteArray& pin)
{
    // For "5678" this gives 00 00 00 00 55 00 AC 6C EC 1C: the marker 0xAA becomes 0x55. The zeros
    // are built by count because a zero inside a plain literal would end it.
    return wire(QByteArray(4, '\0') + QByteArray(1, '\xAA') + QByteArray(1, '\0') + pin);
}

// The model reports D4, so WXYZ is the manufacturer code in force. The code for G1 is there so
// that tests can offer one that is known but belongs to another version.
Config baseConfig()
{
    Config c;
    c.versionReply = "D4";
    c.operatorPin = "1234";
    c.manufacturerCodes["D4"] = "WXYZ";
    c.manufacturerCodes["G1"] = "GHJK";
    return c;
}

// One byte said by the model, with the time of the event that released it.
struct Heard {
    double atMs;
    char byte;
};

// Drives the model from event to event, as nx410-sim's loop does, and records what it says.
class Bench {
public:
    explicit Bench(Config config = baseConfig()) : model(std::move(config)) {}

    void send(double atMs, const QByteArray& bytes)
    {
        // Events due up to and including atMs happen before the new bytes arrive, so an answer
        // already on its way is not overtaken by them.
        runUntil(atMs);
        model.receive(bytes, atMs);
    }

    void runUntil(double tMs)
    {
        // The bound turns a model that names the same event for ever into a failed test instead of
        // a hang.
        for (int guard = 0; guard < 100000; ++guard) {
            const auto next = model.nextEventMs();
            // No next event means the model is waiting for input, and time can pass without any
            // further step.
            if (!next || *next > tMs)
                return;
            model.advance(*next);
            // Output is taken at the event's own time, not at tMs, so the recorded times are exact
            // however far one call runs.
            for (char c : model.takeOutput(*next))
                heard.push_back({*next, c});
        }
        FAIL() << "the model keeps naming events without acting on them";
    }

    // The start belongs to the window and the end does not, so neighbouring windows such as 0 to
    // 1500 and 1500 to 3000 never count a byte twice.
    QByteArray heardBetween(double fromMs, double toMs) const
    {
        QByteArray out;
        for (const auto& h : heard)
            if (h.atMs >= fromMs && h.atMs < toMs)
                out += h.byte;
        return out;
    }

    // Uses the same window as heardBetween, so the entry at an index here is the time of the byte
    // at that index there.
    std::vector<double> timesBetween(double fromMs, double toMs) const
    {
        std::vector<double> times;
        for (const auto& h : heard)
            if (h.atMs >= fromMs && h.atMs < toMs)
                times.push_back(h.atMs);
        return times;
    }

    // The purpose byte at 0 and the code 1.5 s later, as Init sends them.
    void openExchange(const QByteArray& purpose, const QByteArray& code)
    {
        send(0, purpose);
        send(kCodeAt, code);
    }

    // Open to the tests, which read blocks(), operatorPin() and the trace from it and in one case
    // hand it bytes directly.
    TransmitterModel model;
    std::vector<Heard> heard;
};

TEST(TransmitterModel, AnswersNothingUntilSpokenTo)
{
    Bench bench;
    // An idle model names no event at all, so a loop driven by events can sleep until input comes.
    EXPECT_FALSE(bench.model.nextEventMs());
    bench.runUntil(10000);
    EXPECT_TRUE(bench.heard.empty());
}

// One version reply in plain form, the purpose byte that asks for it and the bytes expected on the
// line.
struct VersionCase {
    const char* name;
    QByteArray versionReply;
    QByteArray purpose;
    QByteArray expectedWire;
};

class VersionReply : public ::testing::TestWithParam<VersionCase> {};

// Checks both content and pace: the first byte comes at 105 ms and the others follow 66.7 ms
// apart, so the second byte of D4 is heard at about 171.7 ms.
TEST_P(VersionReply, FollowsThePurposeByteInWireFormOneBytePerByteTime)
{
    const VersionCase& c = GetParam();
    Config config = baseConfig();
    config.versionReply = c.versionReply;
    Bench bench(config);
    bench.send(0, c.purpose);

    // At 104 ms the frame has closed, at 100 ms, but the answer is not due for another
    // millisecond.
    bench.runUntil(kAnswerAfter - 1);
    EXPECT_TRUE(bench.heard.empty()) << "answered before the frame had gone quiet";
    bench.runUntil(1500);
    EXPECT_EQ(bench.heardBetween(0, 1500).toHex(' '), c.expectedWire.toHex(' '));
    const auto times = bench.timesBetween(0, 1500);
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_DOUBLE_EQ(times[i], kAnswerAfter + static_cast<double>(i) * kByteMs) << "byte " << i;
}

// Both purpose bytes get the version reply; they differ only in which code is accepted afterwards.
// The reply with a zero needs its explicit length 3, and its literal is split so that "\03" is not
// read as one escape.
INSTANTIATE_TEST_SUITE_P(Cases, VersionReply,
                         ::testing::Values(VersionCase{"D4AfterE0", "D4", kPurposeE0, QByteArray::fromHex("222C")},
                                           VersionCase{"G1AfterFC", "G1", kPurposeFC, QByteArray::fromHex("E28C")},
                                           // Zero bytes go out as given; the tool skips them.
                                           VersionCase{"ZeroInside",
                                                       QByteArray("D\0"
                                                                  "3",
                                                                  3),
                                                       kPurposeE0, QByteArray::fromHex("2200CC")},
                                           VersionCase{"ErrorReply", "*", kPurposeFC, QByteArray::fromHex("54")}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The sends are 500 ms apart, so each closes as a frame of its own. The third is a whole block,
// which also gets no echo while no exchange is open.
TEST(TransmitterModel, IgnoresOtherSingleBytesWhenIdle)
{
    Bench bench;
    bench.send(0, QByteArray(1, '\x07'));
    bench.send(500, QByteArray(1, '\xE1'));
    bench.send(1000, kBlock);
    bench.runUntil(5000);
    EXPECT_TRUE(bench.heard.empty());
}

// One code offered after a purpose byte, and whether it must open the exchange.
struct CodeCase {
    const char* name;
    QByteArray versionReply;
    QByteArray purpose;
    QByteArray code; // as on the line
    bool accepted;
};

class CodeCheck : public ::testing::TestWithParam<CodeCase> {};

// Sends the block even after a refused code: the model must then neither echo it nor store it, so
// silence after the code is not the only sign of a refusal.
TEST_P(CodeCheck, AcknowledgesOnlyTheRightCodeAndOnlyThenEchoesBlocks)
{
    const CodeCase& c = GetParam();
    Config config = baseConfig();
    config.versionReply = c.versionReply;
    Bench bench(config);
    bench.openExchange(c.purpose, c.code);
    bench.send(kBlockAt, kBlock);
    // An echo runs from 3105 to 3705 ms, so 6000 leaves ample room for late bytes to show up.
    bench.runUntil(6000);

    EXPECT_EQ(bench.heardBetween(kCodeAt, kBlockAt).toHex(' '), c.accepted ? QByteArray("60") : QByteArray());
    if (c.accepted) {
        // The acknowledgement is a single byte at 1605 ms; comparing the whole list of times also
        // rules out a second one.
        EXPECT_EQ(bench.timesBetween(kCodeAt, kBlockAt), std::vector<double>{kCodeAt + kAnswerAfter});
    }
    EXPECT_EQ(bench.heardBetween(kBlockAt, 6000).toHex(' '), c.accepted ? kBlock.toHex(' ') : QByteArray());
    EXPECT_EQ(bench.model.blocks().size(), c.accepted ? 1u : 0u);
}

// After E0 only the operator PIN counts, and after FC only the manufacturer code of the version
// reported. A version without a code, such as G2 here, refuses every code. A reply of D, zero, 4
// still finds the code stored under D4, so zero bytes do not count in the lookup.
INSTANTIATE_TEST_SUITE_P(Cases, CodeCheck,
                         ::testing::Values(CodeCase{"OperatorPin", "D4", kPurposeE0, wire("1234"), true},
                                           CodeCase{"WrongPin", "D4", kPurposeE0, wire("1235"), false},
                                           CodeCase{"PinNotInWireForm", "D4", kPurposeE0, "1234", false},
                                           CodeCase{"ManufacturerCodeAfterE0", "D4", kPurposeE0, wire("WXYZ"), false},
                                           CodeCase{"ManufacturerCode", "D4", kPurposeFC, wire("WXYZ"), true},
                                           CodeCase{"OtherVersionsCode", "D4", kPurposeFC, wire("GHJK"), false},
                                           CodeCase{"PinAfterFC", "D4", kPurposeFC, wire("1234"), false},
                                           CodeCase{"VersionWithoutCode", "G2", kPurposeFC, wire("WXYZ"), false},
                                           CodeCase{"VersionWithZeroByte",
                                                    QByteArray("D\0"
                                                               "4",
                                                               3),
                                                    kPurposeFC, wire("WXYZ"), true},
                                           CodeCase{"ThreeBytes", "D4", kPurposeE0, wire("123"), false},
                                           CodeCase{"FiveBytes", "D4", kPurposeE0, wire("12345"), false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The pause between the bytes of one code, and whether they still count as one frame.
struct SpacingCase {
    const char* name;
    double spacingMs;
    bool accepted;
};

class FrameBySilence : public ::testing::TestWithParam<SpacingCase> {};

// On a real 150 baud line the code's bytes come 66.7 ms apart and still form one frame.
TEST_P(FrameBySilence, BytesCloserThanTheGapFormOneFrame)
{
    const SpacingCase& c = GetParam();
    Bench bench;
    bench.send(0, kPurposeE0);
    // Lets the version reply finish first, so the window after kCodeAt can hold only the answer to
    // the code.
    bench.runUntil(kCodeAt);
    // Handed in without letting time pass in between: receive() itself must close a quiet frame.
    const QByteArray code = wire("1234");
    // With a spacing of 99 ms the bytes arrive at 1500, 1599, 1698 and 1797; the frame closes at
    // 1897 and the acknowledgement is due at 1902, well before the window ends.
    for (int i = 0; i < code.size(); ++i)
        bench.model.receive(code.mid(i, 1), kCodeAt + i * c.spacingMs);
    bench.runUntil(kBlockAt);
    EXPECT_EQ(bench.heardBetween(kCodeAt, kBlockAt).toHex(), c.accepted ? QByteArray("60") : QByteArray());
}

// At 150 ms the first byte's frame closes at 1600, before the second byte comes at 1650. The model
// then sees four frames of one byte, and none of them is a code.
INSTANTIATE_TEST_SUITE_P(Cases, FrameBySilence,
                         ::testing::Values(SpacingCase{"AllAtOnce", 0, true}, SpacingCase{"LineSpeed", kByteMs, true},
                                           SpacingCase{"JustUnderGap", 99, true},
                                           SpacingCase{"SlowerThanGap", 150, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The first echo byte is due at 3105 ms and the tenth nine byte times, or 600 ms, later at 3705.
TEST(TransmitterModel, EchoesTheBlockAsReceivedAtLineSpeed)
{
    Bench bench;
    bench.openExchange(kPurposeE0, wire("1234"));
    bench.send(kBlockAt, kBlock);
    bench.runUntil(6000);
    EXPECT_EQ(bench.heardBetween(kBlockAt, 6000).toHex(' '), kBlock.toHex(' '));
    const auto times = bench.timesBetween(kBlockAt, 6000);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_DOUBLE_EQ(times.front(), kBlockAt + kAnswerAfter);
    EXPECT_DOUBLE_EQ(times.back(), kBlockAt + kAnswerAfter + 9 * kByteMs);
    ASSERT_EQ(bench.model.blocks().size(), 1u);
    // The model stores the block as it came over the line, without turning the bits back, so it is
    // compared with the wire bytes directly.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bench.model.blocks()[0].data()), 10), kBlock);
}

// The first echo ends at 3705 ms, long before the refresh at 5500, so each window after that holds
// the answer to one send. Blocks are stored in order of arrival, the new one at index 1.
TEST(TransmitterModel, RefreshReopensTheExchangeForTheNextBlock)
{
    Bench bench;
    const QByteArray second = QByteArray::fromHex("F1E2D3C4B5A697887960");
    bench.openExchange(kPurposeE0, wire("1234"));
    bench.send(kBlockAt, kBlock);
    // The exchange refresh: purpose byte and code again, 1.26 s apart, then the next block.
    bench.send(5500, kPurposeE0);
    bench.send(6760, wire("1234"));
    bench.send(8020, second);
    bench.runUntil(11000);

    EXPECT_EQ(bench.heardBetween(5500, 6760).toHex(), QByteArray("222c"));
    EXPECT_EQ(bench.heardBetween(6760, 8020).toHex(), QByteArray("60"));
    EXPECT_EQ(bench.heardBetween(8020, 11000).toHex(), second.toHex());
    ASSERT_EQ(bench.model.blocks().size(), 2u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bench.model.blocks()[1].data()), 10), second);
}

// The code accepted earlier does not carry over: a new purpose byte asks for a code again, and
// after a wrong one the block is neither echoed nor stored.
TEST(TransmitterModel, RefreshWithAWrongCodeLocksTheNextBlockOut)
{
    Bench bench;
    bench.openExchange(kPurposeE0, wire("1234"));
    bench.send(kBlockAt, kBlock);
    bench.send(5500, kPurposeE0);
    bench.send(6760, wire("9999"));
    bench.send(8020, kBlock);
    bench.runUntil(11000);
    EXPECT_TRUE(bench.heardBetween(6760, 11000).isEmpty());
    EXPECT_EQ(bench.model.blocks().size(), 1u);
}

// A complete exchange with one block, and the operator PIN that must be in force after it.
struct PinCase {
    const char* name;
    QByteArray purpose;
    QByteArray code;
    QByteArray block;
    QByteArray pinAfter;
};

class PinBlock : public ::testing::TestWithParam<PinCase> {};

// Looks at the PIN twice: through operatorPin(), and by trying both PINs in new operator
// exchanges, so the stored value and the one actually checked cannot drift apart.
TEST_P(PinBlock, ChangesTheOperatorPinOnlyAfterAFactoryExchange)
{
    const PinCase& c = GetParam();
    Bench bench;
    bench.openExchange(c.purpose, c.code);
    bench.send(kBlockAt, c.block);
    bench.runUntil(6000);
    ASSERT_EQ(bench.heardBetween(kBlockAt, 6000).toHex(), c.block.toHex()) << "the block is echoed either way";
    EXPECT_EQ(bench.model.operatorPin(), c.pinAfter);

    // The next operator exchange is let in by the PIN now in force, and by no other.
    const QByteArray other = c.pinAfter == "1234" ? QByteArray("5678") : QByteArray("1234");
    // The wrong PIN goes first, which also shows that a refusal does not stop the next exchange
    // from opening.
    bench.send(7000, kPurposeE0);
    bench.send(8500, wire(other));
    bench.send(10000, kPurposeE0);
    bench.send(11500, wire(c.pinAfter));
    bench.runUntil(13000);
    // The purpose byte sent at 10000 is answered only from 10105 on, outside this window, so any
    // byte heard here would be an answer to the wrong PIN.
    EXPECT_TRUE(bench.heardBetween(8500, 10000).isEmpty());
    EXPECT_EQ(bench.heardBetween(11500, 13000).toHex(), QByteArray("60"));
}

// Setting the PIN takes a factory exchange, the marker 0xAA at index 4 and zeros before and after
// it. Each later row breaks one of these conditions and must leave 1234 in force, with the block
// still echoed like an ordinary one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinBlock,
    ::testing::Values(PinCase{"Factory", kPurposeFC, wire("WXYZ"), pinBlock("5678"), "5678"},
                      PinCase{"Operator", kPurposeE0, wire("1234"), pinBlock("5678"), "1234"},
                      // Marker byte not 0xAA: an ordinary block.
                      PinCase{"NoMarker", kPurposeFC, wire("WXYZ"),
                              wire(QByteArray(4, '\0') + QByteArray(1, '\xAB') + QByteArray(1, '\0') + "5678"), "1234"},
                      PinCase{"ByteFiveSet", kPurposeFC, wire("WXYZ"),
                              wire(QByteArray(4, '\0') + QByteArray(1, '\xAA') + QByteArray(1, '\x01') + "5678"),
                              "1234"},
                      PinCase{"ByteZeroSet", kPurposeFC, wire("WXYZ"),
                              wire(QByteArray(1, '\x01') + QByteArray(3, '\0') + QByteArray(1, '\xAA') +
                                   QByteArray(1, '\0') + "5678"),
                              "1234"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One fault and the whole exchange expected with it. The number is a byte index or a block number
// depending on the fault, and 0 where the fault takes none.
struct FaultCase {
    const char* name;
    Fault fault;
    int number;
    bool versionReply;
    bool ack;
    QByteArray afterBlock; // everything said after the block
    double longestPauseMs; // the longest pause between two bytes of that answer
    bool gone;
};

// Inverts all eight bits, so the result always differs from the original: index 3 of kBlock turns
// from 78 into 87. The array is a copy, so kBlock itself stays unchanged.
QByteArray flipped(QByteArray b, int index)
{
    b[index] = static_cast<char>(b[index] ^ 0xFF);
    return b;
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ChangeTheAnswersAsNamed)
{
    const FaultCase& c = GetParam();
    Config config = baseConfig();
    config.fault = c.fault;
    // Both fields get the same number, so one column of the table serves the faults that need a
    // byte and the one that needs a block.
    config.faultByte = c.number;
    config.faultBlock = c.number;
    Bench bench(config);
    bench.openExchange(kPurposeE0, wire("1234"));
    bench.send(kBlockAt, kBlock);
    bench.runUntil(8000);

    EXPECT_EQ(bench.heardBetween(0, kCodeAt).toHex(), c.versionReply ? QByteArray("222c") : QByteArray());
    EXPECT_EQ(bench.heardBetween(kCodeAt, kBlockAt).toHex(), c.ack ? QByteArray("60") : QByteArray());
    EXPECT_EQ(bench.heardBetween(kBlockAt, 8000).toHex(' '), c.afterBlock.toHex(' '));
    const auto times = bench.timesBetween(kBlockAt, 8000);
    // Stays 0 when fewer than two bytes are heard, which is why the rows with no answer to the
    // block expect a pause of 0.
    double longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
        longest = std::max(longest, times[i] - times[i - 1]);
    // The pauses are differences of computed times, so they carry rounding errors and are not
    // compared exactly.
    EXPECT_NEAR(longest, c.longestPauseMs, 1e-6);
    EXPECT_EQ(bench.model.gone(), c.gone);
    if (c.gone) {
        // A model that has gone must not name any more events, or a loop following them would keep
        // running for a device that is no longer there.
        EXPECT_FALSE(bench.model.nextEventMs());
    }
}

// Ordinary echoes show a longest pause of one byte time; 400 and 500 stand out where the answer is
// interrupted or extra bytes follow late. Disappear at block 2 behaves normally here, since only
// one block is sent and the fault never strikes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Faults,
    ::testing::Values(
        FaultCase{"None", Fault::None, 0, true, true, kBlock, kByteMs, false},
        FaultCase{"Silent", Fault::Silent, 0, false, false, {}, 0, false},
        FaultCase{"NoAck", Fault::NoAck, 0, true, false, {}, 0, false},
        FaultCase{"WrongByte", Fault::WrongEchoByte, 3, true, true, flipped(kBlock, 3), kByteMs, false},
        FaultCase{"WrongLastByte", Fault::WrongEchoByte, 9, true, true, flipped(kBlock, 9), kByteMs, false},
        FaultCase{"ShortEcho", Fault::ShortEcho, 0, true, true, kBlock.left(9), kByteMs, false},
        FaultCase{"SplitEcho", Fault::SplitEcho, 0, true, true, kBlock, 400, false},
        FaultCase{"LongAnswer", Fault::LongAnswer, 0, true, true, kBlock + QByteArray::fromHex("5AA53C"), kByteMs,
                  false},
        FaultCase{"Unasked", Fault::Unasked, 0, true, true, kBlock + QByteArray::fromHex("55AA"), 500, false},
        FaultCase{"DisappearAtFirstBlock", Fault::Disappear, 1, true, true, {}, 0, true},
        FaultCase{"DisappearAtSecondBlock", Fault::Disappear, 2, true, true, kBlock, kByteMs, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Names and values must map both ways, or a fault chosen by name could run as another. None is not
// among the names, and the count of eight makes a newly added fault fail here until the test is
// looked at again.
TEST(FaultNames, ReadBackAsWritten)
{
    for (const QString& name : faultNames()) {
        const auto fault = faultFromName(name);
        ASSERT_TRUE(fault) << name.toStdString();
        EXPECT_NE(*fault, Fault::None);
        EXPECT_EQ(faultName(*fault), name);
    }
    EXPECT_EQ(faultNames().size(), 8);
    // Names are matched with their case, so a capital letter is enough to be refused.
    EXPECT_FALSE(faultFromName(QStringLiteral("Silent")));
}

TEST(Trace, MasksCodesAndPinsAndShowsTheRest)
{
    Config config = baseConfig();
    config.trace = true;
    Bench bench(config);
    // A factory exchange is used because it carries two kinds of secret: the manufacturer code
    // and, inside the block, the new PIN.
    bench.openExchange(kPurposeFC, wire("WXYZ"));
    bench.send(kBlockAt, pinBlock("5678"));
    bench.runUntil(6000);

    QStringList lines;
    for (const auto& entry : bench.model.takeTrace())
        lines << formatTrace(entry);
    const QString all = lines.join('\n');
    // The time is padded to nine characters and the direction to a fixed width, so these
    // comparisons depend on the exact spacing.
    EXPECT_TRUE(lines.contains(QStringLiteral("      0.0 ms  in   FC"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("   1500.0 ms  in   ** ** ** **"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("   1605.0 ms  out  60"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("   3000.0 ms  in   00 00 00 00 55 00 ** ** ** **")))
        << all.toStdString();
    // The echo leaves byte by byte and each byte has a line of its own, so the four PIN bytes give
    // four masked lines, while the incoming block is one line.
    EXPECT_EQ(all.count(QStringLiteral("out  **")), 4) << "the echoed PIN is masked too";
    // Neither the code's nor the new PIN's wire bytes appear anywhere.
    for (const char* secret : {"EA", "1A", "9A", "5A", "AC", "6C", "EC", "1C"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret << " in\n" << all.toStdString();
    EXPECT_TRUE(bench.model.takeTrace().empty()) << "taken once";
}

// A refused code is often a mistyped real one, so it must not be readable in the log either. Being
// the last entry also shows that nothing was sent in answer to it.
TEST(Trace, MasksAWrongCodeAsWell)
{
    Config config = baseConfig();
    config.trace = true;
    Bench bench(config);
    bench.openExchange(kPurposeE0, wire("9876"));
    bench.runUntil(kBlockAt);
    const auto trace = bench.model.takeTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(formatTrace(trace.back()), QStringLiteral("   1500.0 ms  in   ** ** ** **"));
}

// The log masks by content too: a PIN or code the tool sends where no code is awaited (with
// the purpose byte in one frame, again after the acknowledgement), and the PIN of a block
// with a noise byte before it.
TEST(Trace, MasksSecretsWhereverTheToolSendsThem)
{
    const struct {
        const char* name;
        QByteArray purpose;
        QByteArray code;
        QByteArray later; // sent at 2500 ms, after the acknowledgement
        const char* line; // the log line of that frame
    } cases[] = {
        {"operator PIN again after the acknowledgement", kPurposeE0, wire("1234"), wire("1234"),
         "   2500.0 ms  in   ** ** ** **"},
        {"manufacturer code amid noise", kPurposeFC, wire("WXYZ"), QByteArray("\x01", 1) + wire("WXYZ"),
         "   2500.0 ms  in   01 ** ** ** **"},
        {"a code of another version", kPurposeFC, wire("WXYZ"), wire("GHJK"), "   2500.0 ms  in   ** ** ** **"},
        {"noise before a PIN block", kPurposeFC, wire("WXYZ"), QByteArray(1, '\xFF') + pinBlock("5678"),
         "   2500.0 ms  in   FF 00 00 00 00 55 00 ** ** ** **"},
    };
    // The noise rows show that the mask follows the secret and not a fixed position: in "01 ** **
    // ** **" the stray byte stays readable and only the code after it is hidden.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = baseConfig();
        config.trace = true;
        Bench bench(config);
        bench.openExchange(c.purpose, c.code);
        // The acknowledgement went out at 1605 ms, so at 2500 the model is no longer waiting for a
        // code and must recognise the secret by its bytes.
        bench.send(2500, c.later);
        bench.runUntil(6000);
        QStringList lines;
        for (const auto& entry : bench.model.takeTrace())
            lines << formatTrace(entry);
        EXPECT_TRUE(lines.contains(QLatin1String(c.line))) << lines.join('\n').toStdString();
    }
}

// The exchange code of the program against the model: what each fault means to the user.
struct FlowCase {
    const char* name;
    Fault fault;
    int number;
    std::optional<ProgramResult::Outcome> outcome; // none: the action ends in a lost device
    QString message;
    // The first block byte that the program must report as wrong, counted from 0.
    int byteIndex; // -1: not looked at
};

class FlowAgainstFaults : public ::testing::TestWithParam<FlowCase> {};

// Runs one block through Session::program with a faulty model at the other end, and checks the
// outcome and the message instead of the bytes on the line.
TEST_P(FlowAgainstFaults, EndsAsTheFaultDemands)
{
    const FlowCase& c = GetParam();
    testing::VirtualClock clock;
    testing::ScriptedLink link(clock);
    Config config = baseConfig();
    config.fault = c.fault;
    config.faultByte = c.number;
    config.faultBlock = c.number;
    link.attach(config);
    testing::ScriptedInteraction ui;
    // Must match the PIN in baseConfig. With another one the model would refuse the code and the
    // echo faults would never be reached.
    ui.setDefaultPin(QStringLiteral("1234"));
    ProgramSettings settings;
    Session session(link, clock, ui, settings);
    // The block is built when the step asks for it. The lambda needs no capture because kBlock
    // lives at namespace scope.
    const std::vector<BlockStep> blocks{{text::kProgrammingParameters, [] {
                                             Block b{};
                                             std::copy(kBlock.begin(), kBlock.end(), b.begin());
                                             return b;
                                         }}};

    // A lost device ends program() with an exception, so there is no result to compare. FAIL
    // returns from the test if the call comes back normally.
    if (!c.outcome) {
        try {
            session.program(kPurposeParameters, blocks);
            FAIL() << "the action went on without the device";
        } catch (const SerialPortError& e) {
            EXPECT_EQ(e.text(), text::kDeviceLost);
        }
        // The session must remember that the action was broken off, even though the caller only
        // saw an exception.
        EXPECT_TRUE(session.current().cutShort);
        return;
    }
    const ProgramResult result = session.program(kPurposeParameters, blocks);
    EXPECT_EQ(result.outcome, *c.outcome);
    EXPECT_EQ(result.message, c.message);
    if (c.byteIndex >= 0) {
        EXPECT_EQ(result.byteIndex, c.byteIndex);
    }
}

using Outcome = ProgramResult::Outcome;
// NoAck ends as a wrong code although the PIN is right, since the tool sees the same silence in
// both cases. A short echo is reported at index 9, the first byte that never came, and a wrong
// byte at its own index, 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowAgainstFaults,
    ::testing::Values(FlowCase{"None", Fault::None, 0, Outcome::Programmed, text::kProgrammed, -1},
                      FlowCase{"Silent", Fault::Silent, 0, Outcome::Abandoned, text::kNoCommunication, -1},
                      FlowCase{"NoAck", Fault::NoAck, 0, Outcome::CodeRefused, text::kWrongCode, -1},
                      FlowCase{"WrongByte", Fault::WrongEchoByte, 6, Outcome::EchoFailed, text::kProgrammingError, 6},
                      FlowCase{"ShortEcho", Fault::ShortEcho, 0, Outcome::EchoFailed, text::kProgrammingError, 9},
                      // Eight bytes are held back and decoded with the last two: the check passes.
                      FlowCase{"SplitEcho", Fault::SplitEcho, 0, Outcome::Programmed, text::kProgrammed, -1},
                      // Only ten bytes are looked at.
                      FlowCase{"LongAnswer", Fault::LongAnswer, 0, Outcome::Programmed, text::kProgrammed, -1},
                      // Arrives within the echo wait and overwrites the start of the reply.
                      FlowCase{"Unasked", Fault::Unasked, 0, Outcome::EchoFailed, text::kProgrammingError, 0},
                      FlowCase{"Disappear", Fault::Disappear, 1, std::nullopt, {}, -1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
} // namespace nx410::sim
