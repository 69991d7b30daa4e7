/*
 * Simulates the NX410's side of the serial line against a clock that the caller supplies. Received
 * bytes collect in a frame until silence closes it; the closed frame is traced, run through the
 * purpose, code and block states, and answered by queueing bytes that each carry a departure time.
 * The caller hands over bytes, lets time advance, then collects the output that is due, with times
 * that must not run backwards. Traced frames and output pass through the same masking, so the
 * trace depends on the current PIN, the former PINs and the manufacturer codes.
 */
#include "sim/transmitter_model.h"

#include "link/secret_mask.h"
#include "link/wire.h"

#include <algorithm>
#include <utility>

namespace nx410::sim {

namespace {

constexpr uint8_t kPurposeParameters = 0xE0;
constexpr uint8_t kPurposeFactory = 0xFC;
constexpr char kAckWire = static_cast<char>(0x60); // logical 6
constexpr int kBlockSize = 10;
// A logical value, compared after logical(), unlike the purpose bytes and the frequency selectors,
// which are compared exactly as they arrive.
constexpr uint8_t kPinMarker = 0xAA;

struct FaultName {
    Fault fault;
    const char* name;
};

// Serves the lookups in both directions. A Fault missing here could not be chosen by name, and
// faultName() would give an empty string for it.
constexpr FaultName kFaultNames[] = {
    {Fault::None, "none"},
    {Fault::Silent, "silent"},
    {Fault::NoAck, "no-ack"},
    {Fault::WrongEchoByte, "wrong-byte"},
    {Fault::ShortEcho, "short-echo"},
    {Fault::SplitEcho, "split-echo"},
    {Fault::LongAnswer, "long-answer"},
    {Fault::Unasked, "unasked"},
    {Fault::Disappear, "disappear"},
};

QByteArray wireForm(const QByteArray& plain)
{
    QByteArray wire = plain;
    for (char& c : wire)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return wire;
}

// Uses the same mapping as wireForm(), so that mapping has to be its own inverse.
uint8_t logical(const QByteArray& wire, int index) { return InvertByte(static_cast<uint8_t>(wire[index])); }

bool isPurpose(const QByteArray& frame)
{
    if (frame.size() != 1)
        return false;
    const auto b = static_cast<uint8_t>(frame[0]);
    return b == kPurposeParameters || b == kPurposeFactory;
}

// The block that sets a new operator PIN: logical 0 0 0 0 AA 0, then the PIN's characters.
bool isPinBlock(const QByteArray& frame)
{
    if (frame.size() != kBlockSize)
        return false;
    for (int i : {0, 1, 2, 3, 5})
        if (frame[i] != 0)
            return false;
    // The marker at index 4 also separates the two block kinds, since a working-frequency block
    // needs a zero there.
    return logical(frame, 4) == kPinMarker;
}

// The block that chooses the working frequency: five zeros, a frequency selector (wire form
// 00, 08, 04 or 0C), then the operator PIN's characters.
bool isWorkingFrequencyBlock(const QByteArray& frame)
{
    if (frame.size() != kBlockSize)
        return false;
    for (int i = 0; i < 5; ++i)
        if (frame[i] != 0)
            return false;
    const auto selector = static_cast<uint8_t>(frame[5]);
    return selector == 0x00 || selector == 0x08 || selector == 0x04 || selector == 0x0C;
}

// The bytes of a frame that must never appear in a log: the PIN characters of a PIN block and
// of a working-frequency block, wherever such a block sits in the frame (noise before it).
std::vector<bool> pinBlockSecrets(const QByteArray& frame)
{
    // Slides a ten-byte window over the frame. With two noise bytes in front, the block is found
    // at 2 and bytes 8 to 11 are marked. A frame shorter than ten bytes yields no marks.
    std::vector<bool> secret(static_cast<std::size_t>(frame.size()), false);
    for (qsizetype at = 0; at + kBlockSize <= frame.size(); ++at) {
        const QByteArray block = frame.mid(at, kBlockSize);
        if (isPinBlock(block) || isWorkingFrequencyBlock(block))
            std::fill(secret.begin() + at + 6, secret.begin() + at + kBlockSize, true);
    }
    return secret;
}

} // namespace

std::optional<Fault> faultFromName(const QString& name)
{
    for (const auto& f : kFaultNames)
        if (name == QLatin1String(f.name))
            return f.fault;
    return std::nullopt;
}

QString faultName(Fault fault)
{
    for (const auto& f : kFaultNames)
        if (f.fault == fault)
            return QLatin1String(f.name);
    return {};
}

QStringList faultNames()
{
    QStringList names;
    for (const auto& f : kFaultNames)
        if (f.fault != Fault::None)
            names << QLatin1String(f.name);
    return names;
}

QString formatTrace(const TraceEntry& entry)
{
    QStringList hex;
    for (qsizetype i = 0; i < entry.bytes.size(); ++i) {
        // Bytes beyond the end of the flags count as not secret and are printed.
        const bool secret = i < qsizetype(entry.secret.size()) && entry.secret[i];
        hex << (secret ? QStringLiteral("**")
                       : QStringLiteral("%1").arg(static_cast<uint8_t>(entry.bytes[i]), 2, 16, QChar('0')).toUpper());
    }
    return QStringLiteral("%1 ms  %2  %3")
        .arg(entry.atMs, 9, 'f', 1)
        .arg(entry.fromTool ? QStringLiteral("in ") : QStringLiteral("out"))
        .arg(hex.join(QLatin1Char(' ')));
}

TransmitterModel::TransmitterModel(Config config) : config_(std::move(config)) {}

void TransmitterModel::receive(const QByteArray& bytes, double nowMs)
{
    if (gone_ || bytes.isEmpty())
        return;
    // A frame that went quiet before these bytes came is complete, whether or not time was
    // advanced in between.
    advance(nowMs);
    // Closing the earlier frame may have triggered Disappear, in which case the new bytes reach
    // nobody.
    if (gone_)
        return;
    if (frame_.isEmpty())
        frameStartMs_ = nowMs;
    frame_ += bytes;
    lastByteMs_ = nowMs;
}

void TransmitterModel::advance(double nowMs)
{
    if (gone_ || frame_.isEmpty())
        return;
    const double closeMs = lastByteMs_ + config_.frameGapMs;
    // Closes at the moment the silence was long enough, not at nowMs, so answer times don't depend
    // on how often this is called. With the default timings, a last byte at 1000 ms closes the
    // frame at 1100 and the answer starts at 1105, even if the call comes at 1500.
    if (nowMs >= closeMs)
        closeFrame(closeMs);
}

QByteArray TransmitterModel::takeOutput(double nowMs)
{
    QByteArray out;
    std::vector<bool> secret;
    auto it = output_.begin();
    // Stopping at the first byte not yet due works because queue() keeps the times ascending.
    for (; it != output_.end() && it->atMs <= nowMs; ++it) {
        out += it->byte;
        secret.push_back(it->secret);
    }
    // Must come before the erase, as the entry takes its time from the first byte still in the
    // queue.
    if (!out.isEmpty() && config_.trace)
        trace_.push_back({output_.front().atMs, false, out, maskSecrets(out, secret)});
    output_.erase(output_.begin(), it);
    return out;
}

std::optional<double> TransmitterModel::nextEventMs() const
{
    if (gone_)
        return std::nullopt;
    std::optional<double> next;
    if (!frame_.isEmpty())
        next = lastByteMs_ + config_.frameGapMs;
    if (!output_.empty())
        next = next ? std::min(*next, output_.front().atMs) : output_.front().atMs;
    return next;
}

std::vector<TraceEntry> TransmitterModel::takeTrace() { return std::exchange(trace_, {}); }

// Returns the code in wire form, ready to compare with a frame. It is empty when no manufacturer
// code is known for the version, and then no factory code is accepted.
QByteArray TransmitterModel::expectedCode() const
{
    if (purpose_ == kPurposeParameters)
        return wireForm(config_.operatorPin);
    // The manufacturer code goes by the version as the tool reads it: zero bytes skipped.
    QByteArray version = config_.versionReply.left(4);
    // A reply of "D\0" "3" is looked up as "D3".
    version.replace('\0', QByteArray());
    const auto it = config_.manufacturerCodes.constFind(version);
    return it == config_.manufacturerCodes.cend() ? QByteArray() : wireForm(*it);
}

// The first byte leaves at the start time and each later one byteMs after its predecessor. Flags
// are matched by index from 0; missing ones mean not secret and surplus ones are ignored.
double TransmitterModel::queue(const QByteArray& bytes, double startMs, const std::vector<bool>& secret)
{
    // One line: a new answer waits until the previous one has left.
    double at = output_.empty() ? startMs : std::max(startMs, output_.back().atMs + config_.byteMs);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            at += config_.byteMs;
        const bool isSecret = i < qsizetype(secret.size()) && secret[i];
        output_.push_back({at, bytes[i], isSecret});
    }
    return at;
}

void TransmitterModel::traceFrame(const QByteArray& frame, const std::vector<bool>& secret)
{
    if (config_.trace)
        trace_.push_back({frameStartMs_, true, frame, maskSecrets(frame, secret)});
}

std::vector<bool> TransmitterModel::maskSecrets(const QByteArray& bytes, std::vector<bool> secret) const
{
    // By content as well as by place: the operator PIN and every manufacturer code, wherever
    // their wire form turns up, in either direction.
    QList<QByteArray> secrets{wireForm(config_.operatorPin)};
    // Bytes may still carry a PIN that has since been replaced, so content matching has to know
    // the old ones too.
    for (const QByteArray& pin : formerPins_)
        secrets << wireForm(pin);
    for (const QByteArray& code : config_.manufacturerCodes)
        secrets << wireForm(code);
    std::vector<bool> runs;
    markSecretRuns(bytes, secrets, runs);
    secret.resize(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i)
        secret[i] = secret[i] || runs[i];
    return secret;
}

void TransmitterModel::closeFrame(double closeMs)
{
    const QByteArray frame = std::exchange(frame_, {});
    const double answerMs = closeMs + config_.answerDelayMs;

    // Whatever comes while a code is awaited is a code attempt and is kept out of the log.
    const bool codeAttempt = state_ == State::AwaitCode && !isPurpose(frame);
    // Traced before onBlock() can adopt a new PIN, so content matching doesn't know that PIN yet;
    // the marks by place are what hide it here.
    traceFrame(frame, codeAttempt ? std::vector<bool>(frame.size(), true) : pinBlockSecrets(frame));

    if (config_.fault == Fault::Silent)
        return;

    // A purpose byte opens an exchange in any state; after a block it is the exchange refresh.
    if (isPurpose(frame)) {
        purpose_ = static_cast<uint8_t>(frame[0]);
        state_ = State::AwaitCode;
        queue(wireForm(config_.versionReply), answerMs);
        return;
    }

    switch (state_) {
    case State::Idle:
        break;
    case State::AwaitCode: {
        const QByteArray expected = expectedCode();
        // A configured code or PIN that isn't four bytes long can never match.
        const bool right = frame.size() == 4 && !expected.isEmpty() && frame == expected;
        if (right && config_.fault != Fault::NoAck) {
            queue(QByteArray(1, kAckWire), answerMs);
            state_ = State::Authorised;
        } else {
            // A wrong code gets no answer at all.
            state_ = State::Idle;
        }
        break;
    }
    case State::Authorised:
        // A frame of another length is ignored and leaves the exchange authorised.
        if (frame.size() == kBlockSize)
            onBlock(frame, closeMs);
        break;
    }
}

void TransmitterModel::onBlock(const QByteArray& frame, double closeMs)
{
    ++blocksReceived_;
    // Counting first makes faultBlock 1-based. The block that triggers the fault is not recorded
    // in blocks_, and clearing the queue also drops earlier answers still waiting to leave.
    if (config_.fault == Fault::Disappear && blocksReceived_ == config_.faultBlock) {
        gone_ = true;
        output_.clear();
        return;
    }

    Block block{};
    std::copy(frame.begin(), frame.end(), block.begin());
    blocks_.push_back(block);
    // Only a factory exchange may change the PIN. The change takes effect whatever echo fault is
    // set, and the PIN is stored in logical form because expectedCode() converts it again.
    if (purpose_ == kPurposeFactory && isPinBlock(frame)) {
        QByteArray pin;
        for (int i = 6; i < kBlockSize; ++i)
            pin += static_cast<char>(logical(frame, i));
        formerPins_ << config_.operatorPin;
        config_.operatorPin = pin;
    }

    // Taken from the frame as received, so an echo altered by a fault still has its PIN characters
    // masked.
    const std::vector<bool> secret = pinBlockSecrets(frame);
    const double answerMs = closeMs + config_.answerDelayMs;
    QByteArray echo = frame;
    double lastMs = 0;
    switch (config_.fault) {
    case Fault::WrongEchoByte:
        // An index outside 0 to 9 leaves the echo unaltered.
        if (config_.faultByte >= 0 && config_.faultByte < kBlockSize)
            echo[config_.faultByte] = static_cast<char>(echo[config_.faultByte] ^ 0xFF);
        lastMs = queue(echo, answerMs, secret);
        break;
    case Fault::ShortEcho:
        lastMs = queue(echo.left(kBlockSize - 1), answerMs, secret);
        break;
    case Fault::SplitEcho: {
        const double eighthMs = queue(echo.left(8), answerMs, secret);
        // queue() counts flags from 0, so the flags for bytes 8 and 9 are shifted to the front;
        // otherwise the last two PIN characters would lose their marks.
        const std::vector<bool> tailSecret(secret.begin() + 8, secret.end());
        lastMs = queue(echo.mid(8), eighthMs + config_.splitPauseMs, tailSecret);
        break;
    }
    case Fault::LongAnswer:
        lastMs = queue(echo + QByteArray("\x5A\xA5\x3C", 3), answerMs, secret);
        break;
    default:
        lastMs = queue(echo, answerMs, secret);
        break;
    }
    // Counted from the time the last echo byte leaves, which is why each case above sets lastMs.
    if (config_.fault == Fault::Unasked)
        queue(QByteArray("\x55\xAA", 2), lastMs + config_.unaskedDelayMs);
}

} // namespace nx410::sim
