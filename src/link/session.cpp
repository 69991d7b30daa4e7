#include "link/session.h"

#include "link/clock.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "link/interaction.h"
#include "link/interruption.h"
#include "link/link.h"
#include "link/messages.h"
#include "link/timing.h"
#include "link/trace.h"
#include "link/wire.h"

#include <QScopeGuard>

#include <algorithm>

namespace nx410 {

namespace {

// Thrown out of a wait that a signal ended; the flow turns it into its outcome.
struct InterruptedWait {};

QByteArray wireForm(const QByteArray& plain)
{
    QByteArray wire = plain;
    for (auto& c : wire)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return wire;
}

} // namespace

QString ProgramResult::describeEchoFailure() const
{
    if (outcome != Outcome::EchoFailed || byteIndex < 0)
        return {};
    // A byte of a block that carries a PIN could be one of the PIN's, or its echo.
    const auto hex = [this](int b, bool secret = false) {
        return carriesPin || secret ? QStringLiteral("**")
                                    : QString::number(b, 16).rightJustified(2, QChar('0')).toUpper();
    };
    if (received < 0)
        return QStringLiteral("Blok %1, bajt %2: wysłano %3, nie nadeszła odpowiedź.")
            .arg(block + 1)
            .arg(byteIndex)
            .arg(hex(sent));
    return QStringLiteral("Blok %1, bajt %2: wysłano %3, odebrano %4.")
        .arg(block + 1)
        .arg(byteIndex)
        .arg(hex(sent), hex(received, receivedSecret));
}

QString ProgramResult::describeInterruption(std::size_t blockCount) const
{
    if (outcome != Outcome::Interrupted)
        return {};
    const int sentCount = static_cast<int>(blocks.size());
    QString said = verified == 0 ? QStringLiteral("Żaden blok nie został sprawdzony.")
                                 : QStringLiteral("Sprawdzone bloki: %1 z %2.").arg(verified).arg(blockCount);
    if (sentCount > verified)
        said += QStringLiteral(" Blok %1 został wysłany, ale nie sprawdzony.").arg(sentCount);
    return said;
}

QString ProgramResult::interruptionMessage() const
{
    if (outcome != Outcome::Interrupted)
        return {};
    if (blocks.empty())
        return text::kInterruptedBeforeBlocks;
    for (const SentBlock& b : blocks)
        if (b.setsPin)
            return text::kInterruptedAfterNewPin;
    return text::kInterrupted;
}

Session::Session(Link& link, Clock& clock, Interaction& ui, const ManufacturerCodes& settings, QObject* parent)
    : QObject(parent), link_(link), clock_(clock), ui_(ui), settings_(settings)
{
    connect(&link_, &Link::dataAvailable, this, &Session::CiaComPort1DataAvailable);
    connect(&link_, &Link::deviceLost, this, [this](const QString& reason) { lostReason_ = reason; });
}

void Session::CiaComPort1DataAvailable()
{
    const QByteArray chunk = link_.readAll();
    // Masked by what the bytes are: codes and PINs sent in this run, wherever they turn up.
    const std::vector<bool> mask = secretMask_.received(chunk);
    if (trace_)
        trace_->received(chunk, mask);
    receiver_.deliver(chunk);
}

void Session::sendBytes(const QByteArray& bytes, bool secret)
{
    if (bytes.isEmpty())
        return;
    if (secret)
        secretMask_.addSecret(bytes);
    secretMask_.endEcho();
    link_.send(bytes);
    if (trace_)
        trace_->sent(bytes, secretMask_.sent(bytes, std::vector<bool>(static_cast<std::size_t>(bytes.size()), secret)));
}

void Session::wait(int n)
{
    Delay(clock_, n);
    throwIfLost();
    throwIfInterrupted();
}

void Session::throwIfInterrupted()
{
    if (interruption::pending() != 0)
        throw InterruptedWait{};
}

void Session::throwIfLost()
{
    if (!lostReason_.isEmpty()) {
        const QString reason = lostReason_;
        lostReason_.clear();
        throw SerialPortError(text::kDeviceLost, reason);
    }
}

QString Session::versionFromReply() const
{
    // The reply buffer's first four bytes, zeros skipped; fewer than two characters is no reply.
    QString version;
    for (int i = 0; i < 4; ++i)
        if (receiver_.reply(i) != 0)
            version.append(QChar(fromCp1250(QByteArray(1, static_cast<char>(receiver_.reply(i))))[0]));
    return version.size() < 2 ? QStringLiteral("**") : version;
}

void Session::abandon(const QString& message, const QString& detail)
{
    current_.outcome = ProgramResult::Outcome::Abandoned;
    current_.message = message;
    current_.detail = detail;
}

int Session::waitMs(int n) const { return clock_.realMs(delaySlices(n) * timing::kSliceMs); }

int Session::blocksMs(int block, bool withRefresh) const
{
    const int left = std::max(plannedBlocks_ - block, 0);
    const int refreshes = std::max(left - 1, 0) + (withRefresh && left > 0 ? 1 : 0);
    return left * waitMs(timing::kEchoWait) + refreshes * 2 * waitMs(timing::kRefreshWait);
}

void Session::reportStep(int kind, int block, int msLeft)
{
    ExchangeStep step;
    step.kind = static_cast<ExchangeStep::Kind>(kind);
    step.block = block;
    step.blocks = plannedBlocks_;
    step.msLeft = msLeft;
    if (stepListener_)
        stepListener_(step);
    ui_.exchangeStep(step);
}

void Session::askVersion(uint8_t purpose)
{
    receiver_.clearReply();
    echoSecret_ = 0;
    versionText_ = QStringLiteral("XX");
    sendBytes(QByteArray(1, static_cast<char>(purpose)));
    ui_.showProgress(text::kCheckingVersion);
    reportStep(static_cast<int>(ExchangeStep::Kind::Version), 0, 2 * waitMs(timing::kVersionWait) + blocksMs(0, false));
    receiver_.setPending();
    wait(timing::kVersionWait);
}

void Session::sendOperatorPin()
{
    ui_.showProgress({});
    const PinAnswer answer = ui_.askPin();
    // Interrupted while the PIN was asked for: the code is not sent.
    throwIfInterrupted();
    // Closed with the close box: no code is sent and the stored PIN stays as it was.
    if (answer.kind == PinAnswer::Kind::Closed) {
        current_.pinNotGiven = true;
        return;
    }
    if (answer.kind == PinAnswer::Kind::Cancel || answer.text.left(4) == kCancelSentinel) {
        operatorPin_ = kCancelSentinel.toLatin1();
        current_.pinNotGiven = true;
        return;
    }
    ui_.showProgress(text::kVerifyingCode);
    operatorPin_ = wireForm(toCp1250(answer.text.left(4)));
    for (int i = 0; i < operatorPin_.size() && i < 4; ++i)
        sendBuffer_[i] = static_cast<uint8_t>(operatorPin_[i]);
    sendBytes(operatorPin_, true);
}

void Session::sendManufacturerCode()
{
    ui_.showProgress({});
    const QString builtIn = settings_.manufacturerCode(versionText_);
    if (!builtIn.isEmpty())
        manufacturerCode_ = toCp1250(builtIn.left(4));
    if (manufacturerCode_.isEmpty()) {
        // No code for this version: nothing goes out, and no acknowledgement is to be expected.
        ui_.showProgress(text::kVerifyingCode);
        return;
    }
    if (manufacturerCode_ == kCancelSentinel.toLatin1())
        return;
    ui_.showProgress(text::kVerifyingCode);
    const QByteArray wire = wireForm(manufacturerCode_);
    for (int i = 0; i < wire.size() && i < 4; ++i)
        sendBuffer_[i] = static_cast<uint8_t>(wire[i]);
    sendBytes(wire, true);
}

Session::Opening Session::openExchange(uint8_t purpose)
{
    askVersion(purpose);
    if (receiver_.pending()) {
        abandon(text::kNoCommunication, link_.lineProblem());
        return Opening::Abandoned;
    }
    versionText_ = versionFromReply();
    current_.version = versionText_;
    ui_.showVersion(versionText_);

    const QChar first = versionText_[0];
    if (first == '*') {
        abandon(text::kBadReply);
        return Opening::Abandoned;
    }
    if (first != 'D' && first != 'G') {
        abandon(text::kWrongSeries);
        return Opening::Abandoned;
    }
    if (purpose == kPurposeParameters)
        sendOperatorPin();
    else if (purpose == kPurposeFactory)
        sendManufacturerCode();
    reportStep(
        static_cast<int>(purpose == kPurposeFactory ? ExchangeStep::Kind::ManufacturerCode : ExchangeStep::Kind::Pin),
        0, waitMs(timing::kVersionWait) + blocksMs(0, false));
    wait(timing::kVersionWait);
    return receiver_.reply(0) == kAcknowledgement ? Opening::Acknowledged : Opening::Refused;
}

Session::Opening Session::Init(uint8_t purpose)
{
    current_ = ProgramResult{};
    lostReason_.clear();
    if (!link_.ensureOpen()) {
        abandon(text::kNoPort);
        current_.clearVersionAfter = true;
        return Opening::Abandoned;
    }
    const Opening result = openExchange(purpose);
    if (result == Opening::Abandoned) {
        // What the exchange showed stays under the message that says why it was abandoned.
        current_.clearProgressAfter = true;
        current_.clearVersionAfter = true;
        return result;
    }
    ui_.showProgress({});
    ui_.showVersion({});
    return result;
}

void Session::sendBlock(const Block& wire, uint16_t secretBytes)
{
    // All ten bytes are stored before the first leaves; each goes out as a one-byte send.
    sendBuffer_ = wire;
    receiver_.markStale();
    echoSecret_ = secretBytes;
    secretMask_.expectEcho(wire, secretBytes);
    for (uint8_t b : sendBuffer_)
        link_.send(QByteArray(1, static_cast<char>(b)));
    if (trace_) {
        const QByteArray bytes(reinterpret_cast<const char*>(sendBuffer_.data()), qsizetype(sendBuffer_.size()));
        std::vector<bool> mask(sendBuffer_.size());
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = (secretBytes >> i) & 1u;
        trace_->sent(bytes, secretMask_.sent(bytes, mask));
    }
}

bool Session::echoMatches(ProgramResult& result)
{
    Delay(clock_, timing::kEchoWait);
    const bool matched = compareEcho(result);
    // A device that went away after its whole echo had come back and matched programmed the
    // block: the last block of an action is then reported as verified. Before a further block
    // the loss still ends the action, as nothing more can be sent.
    if (matched && lastBlock_)
        lostReason_.clear();
    throwIfLost();
    return matched;
}

bool Session::compareEcho(ProgramResult& result)
{
    // Only bytes that arrived after the block was sent count: a short echo must not pass on
    // what an earlier answer left in the reply buffer.
    const int missing = receiver_.firstStale();
    result.carriesPin = echoSecret_ != 0;
    for (int i = 0; i < 10; ++i) {
        if (i == missing) {
            result.byteIndex = i;
            result.sent = sendBuffer_[i];
            result.received = -1;
            return false;
        }
        const int echoed = InvertByte(receiver_.reply(i));
        if (echoed != sendBuffer_[i]) {
            result.byteIndex = i;
            result.sent = sendBuffer_[i];
            result.received = echoed;
            result.receivedSecret = secretMask_.holdsByte(static_cast<char>(echoed));
            return false;
        }
    }
    return true;
}

void Session::dropReceived()
{
    const QByteArray dropped = link_.readAll();
    const std::vector<bool> mask = secretMask_.received(dropped);
    if (trace_)
        trace_->received(dropped, mask, true);
}

void Session::refresh(uint8_t purpose)
{
    const QByteArray code = purpose == kPurposeFactory ? wireForm(manufacturerCode_) : operatorPin_;
    echoSecret_ = 0;
    sendBytes(QByteArray(1, static_cast<char>(purpose)));
    wait(timing::kRefreshWait);
    dropReceived();
    sendBytes(code, true);
    wait(timing::kRefreshWait);
    dropReceived();
}

ProgramResult Session::finish(ProgramResult::Outcome outcome, const QString& message, const QString& detail)
{
    current_.outcome = outcome;
    current_.message = message;
    current_.detail = detail;
    return current_;
}

ProgramResult Session::program(uint8_t purpose, const std::vector<BlockStep>& blocks, const QString& betweenStatus)
{
    current_ = ProgramResult{};
    try {
        return runProgram(purpose, blocks, betweenStatus);
    } catch (const SerialPortError& e) {
        // The device went away: nothing is in progress any more (cleared once the outcome is told).
        current_.outcome = ProgramResult::Outcome::Abandoned;
        current_.cutShort = true;
        current_.message = e.text();
        current_.clearProgressAfter = true;
        current_.clearVersionAfter = true;
        throw;
    } catch (const InvalidNumber&) {
        // A block that could not be built ends the action: its progress text goes.
        current_.outcome = ProgramResult::Outcome::Abandoned;
        current_.cutShort = true;
        current_.clearProgressAfter = true;
        throw;
    }
}

ProgramResult Session::runProgram(uint8_t purpose, const std::vector<BlockStep>& blocks, const QString& betweenStatus)
{
    try {
        return runBlocks(purpose, blocks, betweenStatus);
    } catch (const InterruptedWait&) {
        return interrupted(blocks.size());
    }
}

ProgramResult Session::interrupted(std::size_t blockCount)
{
    // Nothing more is sent; the user learns how far the transmitter got.
    current_.outcome = ProgramResult::Outcome::Interrupted;
    current_.signal = interruption::pending();
    current_.message = current_.interruptionMessage();
    current_.detail = current_.describeInterruption(blockCount);
    interruption::noteStopped(current_.signal);
    ui_.showProgress({});
    ui_.showVersion({});
    return current_;
}

ProgramResult Session::runBlocks(uint8_t purpose, const std::vector<BlockStep>& blocks, const QString& betweenStatus)
{
    lastBlock_ = true;
    plannedBlocks_ = static_cast<int>(blocks.size());
    const auto planEnds = qScopeGuard([this] { plannedBlocks_ = 0; });
    const Opening opening = Init(purpose);
    if (opening == Opening::Refused)
        return finish(ProgramResult::Outcome::CodeRefused, text::kWrongCode);
    if (opening != Opening::Acknowledged)
        return current_; // abandoned: the user has been told why

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const int index = static_cast<int>(i);
        reportStep(static_cast<int>(ExchangeStep::Kind::Programming), index + 1, blocksMs(index, i > 0));
        if (i > 0)
            refresh(purpose);
        ui_.showProgress(blocks[i].progress);
        const Block block = blocks[i].build();
        current_.blocks.push_back({block, blocks[i].secretBytes, blocks[i].setsPin});
        sendBlock(block, blocks[i].secretBytes);
        current_.block = static_cast<int>(i);
        const bool last = i + 1 == blocks.size();
        lastBlock_ = last;
        const bool matched = echoMatches(current_);
        lastBlock_ = true;
        if (matched)
            ++current_.verified;
        // Stopped now: a block whose echo had come back whole counts as verified.
        if (interruption::pending() != 0 && !(matched && last))
            throw InterruptedWait{};
        if (!last && !betweenStatus.isEmpty())
            ui_.showProgress(betweenStatus);
        if (!matched) {
            // A block that was not programmed ends the action: nothing further is sent.
            ui_.showProgress({});
            current_.outcome = ProgramResult::Outcome::EchoFailed;
            return finish(ProgramResult::Outcome::EchoFailed, text::kProgrammingError, current_.describeEchoFailure());
        }
    }
    ui_.showProgress({});
    current_.block = -1;
    return finish(ProgramResult::Outcome::Programmed, text::kProgrammed);
}

} // namespace nx410
