// The serial trace masks codes and PINs by what they are: a transmitter (or line noise) that
// repeats a code after its acknowledgement, a noise byte before the echo of a block that carries
// a PIN, a secret split over two bursts. For the operator PIN, the new PIN of the factory
// sequence and the manufacturer code.

#include "link/messages.h"
#include "settings/program_settings.h"
#include "link/secret_mask.h"
#include "link/session.h"
#include "link/trace.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nx410 {
namespace {

using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

QByteArray wire(const QByteArray& plain)
{
    QByteArray b = plain;
    for (auto& c : b)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return b;
}

Block toBlock(const QByteArray& wireBytes)
{
    Block b{};
    for (int i = 0; i < 10; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(wireBytes[i]);
    return b;
}

// Secrets whose wire bytes appear nowhere else in the traffic of these cases.
const QByteArray kOperatorPin = "5678"; // wire AC 6C EC 1C
const QByteArray kCode = "WXYZ"; // wire EA 1A 9A 5A
const QByteArray kNewPin = "QRST"; // wire 8A 4A CA 2A
const QByteArray kAck = wire(QByteArray(1, 6));
const QByteArray kNoise(1, '\xFF');

// Blocks in wire form: one without secrets, the factory PIN block (new PIN in bytes 6-9) and
// the working-frequency block for B (operator PIN in bytes 6-9).
const QByteArray kPlainBlock = QByteArray::fromHex("70717273747576777879");
const QByteArray kPinBlock = QByteArray::fromHex("000000005500") + wire(kNewPin);
const QByteArray kFrequencyBlock = QByteArray::fromHex("000000000008") + wire(kOperatorPin);

// A noise byte that is no byte of any secret, and a secret with it between each two bytes.
const QByteArray kBetween(1, '\x7E');
QByteArray interleaved(const QByteArray& secret, const QByteArray& noise)
{
    QByteArray out;
    for (qsizetype i = 0; i < secret.size(); ++i)
        out += (i > 0 ? noise : QByteArray()) + secret.mid(i, 1);
    return out;
}

struct Arrival {
    double atMs;
    QByteArray bytes;
};

struct MaskCase {
    const char* name;
    uint8_t purpose;
    QByteArray block;
    uint16_t secretBytes;
    std::vector<Arrival> answers; // after the version reply at 300 ms
    QStringList lines; // received lines the trace must hold, exactly
};

// The exchange: purpose byte at 0, code at 1500, block at 3000, echo check until 5500.
std::vector<MaskCase> cases()
{
    return {
        {"operator PIN repeated after the acknowledgement",
         kPurposeParameters,
         kPlainBlock,
         0,
         {{1800, kAck + wire(kOperatorPin)}, {3300, kPlainBlock}},
         {"< 60 ** ** ** **", "< 70 71 72 73 74 75 76 77 78 79"}},
        {"manufacturer code repeated after the acknowledgement",
         kPurposeFactory,
         kPlainBlock,
         0,
         {{1800, kAck + wire(kCode)}, {3300, kPlainBlock}},
         {"< 60 ** ** ** **"}},
        {"code repeated in two bursts",
         kPurposeParameters,
         kPlainBlock,
         0,
         {{1800, kAck + wire(kOperatorPin).left(2)}, {2200, wire(kOperatorPin).mid(2)}},
         {"< 60 ** **", "< ** **"}},
        {"code amid noise",
         kPurposeFactory,
         kPlainBlock,
         0,
         {{1800, kAck}, {2300, kNoise + wire(kCode) + kNoise}},
         {"< 60", "< FF ** ** ** ** FF"}},
        {"noise byte before the echo of the new PIN",
         kPurposeFactory,
         kPinBlock,
         0x3C0,
         {{1800, kAck}, {3300, kNoise + kPinBlock}},
         {"< FF 00 00 00 00 55 00 ** ** ** **"}},
        {"noise byte before the echo of the operator PIN",
         kPurposeParameters,
         kFrequencyBlock,
         0x3C0,
         {{1800, kAck}, {3300, kNoise + kFrequencyBlock}},
         {"< FF 00 00 00 00 00 08 ** ** ** **"}},
        {"noise before an echo split eight and three",
         kPurposeParameters,
         kFrequencyBlock,
         0x3C0,
         {{1800, kAck}, {3300, kNoise + kFrequencyBlock.left(7)}, {3800, kFrequencyBlock.mid(7)}},
         {"< FF 00 00 00 00 00 08 **", "< ** ** **"}},
        {"echo with a wrong PIN byte and noise",
         kPurposeFactory,
         kPinBlock,
         0x3C0,
         {{1800, kAck}, {3300, kNoise + kNoise + kPinBlock.left(7) + '\x01' + kPinBlock.mid(8)}},
         {"< FF FF 00 00 00 00 55 00 ** ** ** **"}},
        {"echo with a wrong known byte and a wrong PIN byte",
         kPurposeFactory,
         kPinBlock,
         0x3C0,
         {{1800, kAck}, {3300, kNoise + QByteArray(1, '\x11') + kPinBlock.mid(1, 7) + '\x01' + kPinBlock.mid(9)}},
         {"< FF 11 00 00 00 55 ** ** ** ** **"}},
        {"code with a noise byte between each two of its bytes",
         kPurposeFactory,
         kPlainBlock,
         0,
         {{1800, kAck}, {2300, interleaved(wire(kCode), kBetween)}},
         {"< 60", "< ** 7E ** 7E ** 7E **"}},
        {"operator PIN interleaved with noise, split over two bursts",
         kPurposeParameters,
         kPlainBlock,
         0,
         {{1800, kAck},
          {2300, interleaved(wire(kOperatorPin), kBetween).left(4)},
          {2700, interleaved(wire(kOperatorPin), kBetween).mid(4)}},
         {"< 60", "< ** 7E ** 7E", "< ** 7E **"}},
        {"noise byte inside the PIN part of a frequency echo",
         kPurposeParameters,
         kFrequencyBlock,
         0x3C0,
         {{1800, kAck}, {3300, kFrequencyBlock.left(8) + kBetween + kFrequencyBlock.mid(8)}},
         {"< 00 00 00 00 00 08 ** ** ** ** **"}},
        {"wrong PIN part, the rest of the echo in a later burst",
         kPurposeFactory,
         kPinBlock,
         0x3C0,
         {{1800, kAck}, {3300, kPinBlock.left(7) + kBetween}, {3700, kPinBlock.mid(7)}},
         {"< 00 00 00 00 55 00 ** **", "< ** ** **"}},
        {"wrong known byte, wrong PIN byte, then a byte like the block's first",
         kPurposeParameters,
         kFrequencyBlock,
         0x3C0,
         {{1800, kAck}, {3300, QByteArray(1, '\x11') + kFrequencyBlock.mid(1, 8) + '\x01' + QByteArray(4, '\0')}},
         {"< 11 00 00 00 00 08 ** ** ** ** ** ** ** **"}},
        {"wrong known byte, wrong PIN byte, then the block's known bytes again",
         kPurposeParameters,
         kFrequencyBlock,
         0x3C0,
         {{1800, kAck}, {3300, QByteArray(1, '\x11') + kFrequencyBlock.mid(1, 8) + '\x01' + kFrequencyBlock.left(6)}},
         {"< 11 00 00 00 00 08 ** ** ** ** 00 00 00 00 00 08"}},
        {"new PIN sent back unasked after its echo",
         kPurposeFactory,
         kPinBlock,
         0x3C0,
         {{1800, kAck}, {3300, kPinBlock}, {4500, wire(kNewPin)}},
         {"< 00 00 00 00 55 00 ** ** ** **", "< ** ** ** **"}},
    };
}

QStringList receivedLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no trace)")};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf(' ');
        if (at > 0 && line.mid(at + 1).startsWith('<'))
            lines << QString::fromLatin1(line.mid(at + 1));
    }
    return lines;
}

TEST(TraceMask, SecretsAreMaskedWhereverTheyTurnUp)
{
    QStringList secretBytes;
    for (const QByteArray& secret : {wire(kOperatorPin), wire(kCode), wire(kNewPin)})
        for (char c : secret)
            secretBytes << QStringLiteral("%1").arg(static_cast<uint8_t>(c), 2, 16, QChar('0')).toUpper();

    for (const MaskCase& c : cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString tracePath = dir.filePath(QStringLiteral("trace.txt"));
        VirtualClock clock;
        ScriptedLink link{clock};
        ScriptedInteraction ui;
        ProgramSettings settings;
        settings.setManufacturerCode(QStringLiteral("D2"), QString::fromLatin1(kCode));
        Session session{link, clock, ui, settings};
        ui.answerPinOk(QString::fromLatin1(kOperatorPin));
        link.arriveAt(300, wire("D2"));
        for (const Arrival& a : c.answers)
            link.arriveAt(a.atMs, a.bytes);
        {
            Trace trace(tracePath);
            session.setTrace(&trace);
            const Block block = toBlock(c.block);
            session.program(c.purpose, {{text::kProgrammingParameters, [&] { return block; }, c.secretBytes}});
            session.setTrace(nullptr);
        }
        const QStringList lines = receivedLines(tracePath);
        for (const QString& expected : c.lines)
            EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " not in\n"
                                                  << lines.join('\n').toStdString();
        QFile file(tracePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString all = QString::fromLatin1(file.readAll());
        for (const QString& line : all.split('\n'))
            for (const QString& token : line.section(' ', 1).split(' '))
                EXPECT_FALSE(secretBytes.contains(token)) << "a secret byte in: " << line.toStdString();
    }
}

// The mask itself, without an exchange: runs found by content in sent bytes as well, and the
// sender's own mask kept.
TEST(TraceMask, SentBytesAreMaskedByContentToo)
{
    SecretMask mask;
    mask.addSecret(wire(kOperatorPin));
    const QByteArray bytes = QByteArray::fromHex("01") + wire(kOperatorPin) + QByteArray::fromHex("02");
    EXPECT_EQ(Trace::formatBurst('>', bytes, mask.sent(bytes)), QStringLiteral("> 01 ** ** ** ** 02"));
    EXPECT_EQ(Trace::formatBurst('>', bytes, mask.sent(bytes, {true})), QStringLiteral("> ** ** ** ** ** 02"));
}

} // namespace
} // namespace nx410

namespace nx410 {
namespace {

// The echo check's message names the byte that came back wrong: when that byte is one of a
// code's or PIN's sent in this run (a transmitter repeating the PIN where the echo of a block
// without one belongs), it is written "**" there as in the trace; any other stays readable.
TEST(TraceMask, TheEchoMessageNeverShowsASecretsByte)
{
    struct Case {
        const char* name;
        QByteArray echo;
        const char* said;
    };
    const Case cases[] = {
        {"operator PIN where the echo belongs", wire(kOperatorPin) + kPlainBlock, "wysłano 70, odebrano **."},
        {"a plain wrong byte", QByteArray::fromHex("11") + kPlainBlock.mid(1), "wysłano 70, odebrano 11."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        ScriptedLink link{clock};
        ScriptedInteraction ui;
        ProgramSettings settings;
        Session session{link, clock, ui, settings};
        ui.answerPinOk(QString::fromLatin1(kOperatorPin));
        link.arriveAt(300, wire("D2"));
        link.arriveAt(1800, kAck);
        link.arriveAt(3300, c.echo);
        const Block block = toBlock(kPlainBlock);
        const ProgramResult result =
            session.program(kPurposeParameters, {{text::kProgrammingParameters, [&] { return block; }, 0}});
        const QString all = QStringList{result.message, result.detail, result.describeEchoFailure()}.join('\n');
        EXPECT_TRUE(all.contains(QString::fromUtf8(c.said))) << all.toStdString();
        for (char pinByte : wire(kOperatorPin))
            EXPECT_FALSE(all.contains(
                QStringLiteral("odebrano %1").arg(static_cast<uint8_t>(pinByte), 2, 16, QChar('0')).toUpper()))
                << all.toStdString();
    }
}

} // namespace
} // namespace nx410
