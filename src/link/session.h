#pragma once
// The programming exchange and the program-and-verify flow. A Session owns the state that
// lives for the whole run (send buffer, reply buffer, version text, operator PIN, manufacturer
// code) and runs every programming action through one routine.

#include "link/block_step.h"
#include "link/manufacturer_codes.h"
#include "link/program_result.h"
#include "link/receiver.h"
#include "link/secret_mask.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace nx410 {

class Clock;
class Interaction;
class Link;
class Trace;
struct ExchangeStep;

inline constexpr uint8_t kPurposeParameters = 224; // before a parameter block or a frequency change
inline constexpr uint8_t kPurposeFactory = 252; // before frequency and operator-PIN programming
inline constexpr uint8_t kAcknowledgement = 6;
inline const QString kCancelSentinel = QStringLiteral("****");

class Session : public QObject {
    Q_OBJECT
public:
    Session(Link& link, Clock& clock, Interaction& ui, const ManufacturerCodes& settings, QObject* parent = nullptr);

    Link& link() { return link_; }
    Clock& clock() { return clock_; }
    Interaction& ui() { return ui_; }

    // How an opening exchange ended.
    enum class Opening {
        Abandoned, // no port, no reply or a wrong one: current() holds the message that says why
        Acknowledged, // the transmitter took the code
        Refused, // no acknowledgement of the code
    };
    // Opens an exchange with the purpose byte: version query, code, acknowledgement.
    Opening Init(uint8_t purpose);

    // The program-and-verify flow: runs Init, then each block in turn: build, send, wait,
    // compare the echo byte by byte. Between blocks the exchange is refreshed; the first failed
    // check ends the action. `betweenStatus`, when given, is shown after each check of a block
    // that is followed by another. Blocks are built as their turn comes (a frequency block
    // needs the version reply); a panel's blocks are read beforehand (readProgramming).
    // The flow shows no final message: it returns the outcome with the message and its details
    // for the caller (the action layer) to journal and then tell. InvalidNumber and
    // SerialPortError propagate to the caller, the outcome so far in current(). The caller
    // disables the window and marks the exchange (interruption::ExchangeScope) around it.
    ProgramResult program(uint8_t purpose, const std::vector<BlockStep>& blocks, const QString& betweenStatus = {});

    // The result being built by the action now running (or the last one), for the journal
    // when the action ends by an exception.
    const ProgramResult& current() const { return current_; }

    // Told each step of an action as it begins, before the interaction is (null: nobody).
    void setStepListener(std::function<void(const ExchangeStep&)> listener) { stepListener_ = std::move(listener); }

    // Every burst sent and received goes to the trace from now on (null: none).
    void setTrace(Trace* trace) { trace_ = trace; }

    // Pieces of the flow, for the front ends' tests and tools.
    void sendBlock(const Block& wire, uint16_t secretBytes = 0);
    // Waits for the echo and compares it; fills result's byte details on failure. A device
    // lost after a complete, matching echo of an action's last block does not count as lost.
    bool echoMatches(ProgramResult& result);
    void refresh(uint8_t purpose);
    void CiaComPort1DataAvailable();

    // State shared by the actions.
    const Block& sendBuffer() const { return sendBuffer_; }
    const Receiver& receiver() const { return receiver_; }
    Receiver& receiver() { return receiver_; }
    const QString& versionText() const { return versionText_; }
    // The operator PIN as last sent: the wire form of its four characters.
    const QByteArray& operatorPin() const { return operatorPin_; }
    // The manufacturer code chosen by the last factory exchange (its plain characters).
    const QByteArray& manufacturerCode() const { return manufacturerCode_; }

private:
    void sendBytes(const QByteArray& bytes, bool secret = false);
    ProgramResult runProgram(uint8_t purpose, const std::vector<BlockStep>& blocks, const QString& betweenStatus);
    void wait(int n);
    bool compareEcho(ProgramResult& result);
    void dropReceived();
    void throwIfLost();
    static void throwIfInterrupted();
    // The flow's blocks; a signal during them ends the action through interrupted().
    ProgramResult runBlocks(uint8_t purpose, const std::vector<BlockStep>& blocks, const QString& betweenStatus);
    ProgramResult interrupted(std::size_t blockCount);
    // Ends the action with its final message and details, for the caller to journal and tell.
    ProgramResult finish(ProgramResult::Outcome outcome, const QString& message, const QString& detail = {});
    // Init's steps: the version query, the code for each purpose, the two together.
    void askVersion(uint8_t purpose);
    Opening openExchange(uint8_t purpose);
    void abandon(const QString& message, const QString& detail = {});
    void sendOperatorPin();
    void sendManufacturerCode();
    // The version text made of the reply buffer's first four bytes.
    QString versionFromReply() const;
    // Tells the interaction which step begins and how long the known waits still ahead last.
    void reportStep(int kind, int block, int msLeft);
    // Real milliseconds that Delay(n) waits.
    int waitMs(int n) const;
    // The waits of the planned blocks from `block` (0-based) on: each one's echo, and the
    // refresh before every block but the first (before `block` itself when `withRefresh`).
    int blocksMs(int block, bool withRefresh) const;

    Link& link_;
    Clock& clock_;
    Interaction& ui_;
    const ManufacturerCodes& settings_;
    Receiver receiver_;
    Block sendBuffer_{};
    QString versionText_;
    QByteArray operatorPin_;
    QByteArray manufacturerCode_;
    QString lostReason_;
    Trace* trace_ = nullptr;
    ProgramResult current_;
    std::function<void(const ExchangeStep&)> stepListener_;
    // Bytes of the block now awaited that carry a PIN (bit per byte).
    uint16_t echoSecret_ = 0;
    // The block whose echo is awaited is the action's last (direct callers: always).
    bool lastBlock_ = true;
    // The blocks of the action now running (0 outside program()), for the steps' waits.
    int plannedBlocks_ = 0;
    // What the trace must not show: the codes and PINs sent in this run.
    SecretMask secretMask_;
};

} // namespace nx410
