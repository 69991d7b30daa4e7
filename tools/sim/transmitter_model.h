#pragma once
// The NX410 as seen from the serial line, as a pure state machine driven by time.
// nx410-sim runs it on a pseudo-terminal in real time; the tests run it on a virtual clock
// inside a scripted link. It answers only what the set-up tool relies on:
//   purpose byte (0xE0 or 0xFC, sent unreversed)  -> the version reply, in wire form
//   four code bytes (wire form)                   -> the acknowledgement (logical 6, wire 0x60) when right
//   a ten-byte block after an acknowledged code   -> an echo of the ten bytes as received
//   an exchange refresh (purpose byte, code)      -> version reply and acknowledgement again
// After a factory exchange (0xFC, manufacturer code) a PIN block (logical 0 0 0 0 AA 0 and the
// four PIN characters) changes the operator PIN that later 0xE0 exchanges must present.
// The program's bytes are grouped into frames by silence: a frame ends when no byte has come
// for `frameGapMs`. Output leaves one byte every `byteMs` (10 bit times at 150 baud), the
// first `answerDelayMs` after the frame that asked for it closed.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace nx410::sim {

enum class Fault {
    None,
    Silent, // never answers anything
    NoAck, // answers the purpose byte but never acknowledges a code
    WrongEchoByte, // echoes byte `faultByte` of every block altered (XOR 0xFF)
    ShortEcho, // echoes only the first nine bytes of a block
    SplitEcho, // echoes eight bytes, pauses `splitPauseMs`, then the last two
    LongAnswer, // echoes the block followed by three extra bytes in the same burst
    Unasked, // sends two unasked bytes 0x55 0xAA `unaskedDelayMs` after every echo
    Disappear, // the device goes away when block number `faultBlock` (1-based) arrives
};

// Names as given on nx410-sim's command line ("no-ack", "split-echo", ...; "none").
std::optional<Fault> faultFromName(const QString& name);
QString faultName(Fault fault);
// Every fault's name, None excluded.
QStringList faultNames();

struct Config {
    // The version reply's characters, logical values (zero bytes allowed: "D\0" "3").
    QByteArray versionReply = QByteArrayLiteral("D4");
    // The operator PIN accepted after purpose byte 224 (plain characters, Windows-1250).
    QByteArray operatorPin = QByteArrayLiteral("1234");
    // Manufacturer codes accepted after 252, by version reply ("D4" -> its four letters).
    QMap<QByteArray, QByteArray> manufacturerCodes;
    Fault fault = Fault::None;
    int faultByte = 0; // WrongEchoByte: 0..9
    int faultBlock = 1; // Disappear: 1-based count of blocks received
    double byteMs = 1000.0 * 10 / 150;
    double frameGapMs = 100;
    double answerDelayMs = 5;
    double splitPauseMs = 400;
    double unaskedDelayMs = 500;
    // Keep a trace of the traffic for takeTrace() (nx410-sim's --log).
    bool trace = false;
};

using Block = std::array<uint8_t, 10>;

// What crossed the line: a frame the set-up tool sent, or bytes the transmitter sent.
struct TraceEntry {
    double atMs = 0; // the frame's first byte, or when the bytes left
    bool fromTool = true;
    QByteArray bytes; // as on the line
    std::vector<bool> secret; // per byte: a code or PIN character, never shown
};

// "  1500.0 ms  in   ** ** ** **": time, direction (in: from the tool), hex with secrets masked.
QString formatTrace(const TraceEntry& entry);

class TransmitterModel {
public:
    explicit TransmitterModel(Config config);

    // Bytes from the set-up tool arriving at time `nowMs`.
    void receive(const QByteArray& bytes, double nowMs);
    // Lets time pass to `nowMs`: closes frames that have gone quiet and schedules answers.
    void advance(double nowMs);
    // Bytes whose time on the line has come by `nowMs` (removed from the queue), in order.
    QByteArray takeOutput(double nowMs);
    // The earliest time at which something will happen (a frame closes, a byte leaves), if any.
    std::optional<double> nextEventMs() const;

    // The Disappear fault has struck: the device is gone.
    bool gone() const { return gone_; }

    // What the transmitter took in: every block it echoed, in order.
    const std::vector<Block>& blocks() const { return blocks_; }
    // The operator PIN it now accepts (the factory PIN block changes it).
    const QByteArray& operatorPin() const { return config_.operatorPin; }
    const Config& config() const { return config_; }

    // The traffic traced since the last call (only with Config::trace).
    std::vector<TraceEntry> takeTrace();

private:
    enum class State { Idle, AwaitCode, Authorised };
    struct Pending {
        double atMs;
        char byte;
        bool secret;
    };

    void closeFrame(double closeMs);
    void onBlock(const QByteArray& frame, double closeMs);
    QByteArray expectedCode() const;
    // Queues bytes to leave one per byteMs, not before `startMs`; returns the last byte's time.
    double queue(const QByteArray& bytes, double startMs, const std::vector<bool>& secret = {});
    void traceFrame(const QByteArray& frame, const std::vector<bool>& secret);
    std::vector<bool> maskSecrets(const QByteArray& bytes, std::vector<bool> secret) const;
    // Operator PINs the factory sequence replaced: still never shown.
    QList<QByteArray> formerPins_;

    Config config_;
    QByteArray frame_;
    double frameStartMs_ = 0;
    double lastByteMs_ = 0;
    State state_ = State::Idle;
    uint8_t purpose_ = 0;
    std::vector<Pending> output_;
    std::vector<Block> blocks_;
    std::vector<TraceEntry> trace_;
    int blocksReceived_ = 0;
    bool gone_ = false;
};

} // namespace nx410::sim
