#pragma once
// How one programming action ended, as the exchange knows it: the result, the final message
// for the user and its details, the version reply, the blocks sent and how many of them were
// verified. The exchange returns it and shows no final message itself: the action layer
// journals it as it is, then tells the user. The front ends decide nothing from message texts.

#include "link/receiver.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nx410 {

// A block as sent, with the bytes that carry a PIN or code (bit i: byte i).
struct SentBlock {
    Block bytes{};
    uint16_t secretBytes = 0;
    // The block writes a new operator PIN (the factory programming's first).
    bool setsPin = false;
};

struct ProgramResult {
    enum class Outcome { Programmed, EchoFailed, CodeRefused, Abandoned, Interrupted };
    Outcome outcome = Outcome::Abandoned;
    // With EchoFailed: which block, which byte, what was sent and what came back (wire form);
    // `received` is -1 when that byte never arrived.
    int block = -1;
    int byteIndex = -1;
    int sent = -1;
    int received = -1;
    // The block carries a PIN: its bytes are left out of the description.
    bool carriesPin = false;
    // The byte that came back is a byte of a code or PIN sent in this run (a transmitter that
    // repeats the PIN where the echo belongs): left out of the description too.
    bool receivedSecret = false;

    // The message that ends the action (empty when it ends without one, e.g. on a field that
    // holds no number); for a lost device, the error's text. Journaled as it is.
    QString message;
    // The details shown with the message (which byte of which block differed, which blocks
    // were verified, what the line reported); never journaled.
    QString detail;
    // The exchange ended with the progress text or the version reply still shown: they stay
    // under the final message and are cleared once it has been told.
    bool clearProgressAfter = false;
    bool clearVersionAfter = false;
    // The transmitter's version reply; empty when none came.
    QString version;
    // The action was cut short by an error (a lost device, a field that holds no number).
    bool cutShort = false;
    // With Interrupted: the signal that stopped it (SIGINT, SIGTERM, SIGHUP).
    int signal = 0;
    // The PIN dialog was cancelled or closed: the user chose not to program.
    bool pinNotGiven = false;
    // Every block built and sent, in order, and how many of them came back verified.
    std::vector<SentBlock> blocks;
    int verified = 0;

    bool ok() const { return outcome == Outcome::Programmed; }
    QString describeEchoFailure() const;
    // With Interrupted: which blocks were verified and which went out unverified, in Polish.
    QString describeInterruption(std::size_t blockCount) const;
    // With Interrupted: the message, by what had gone out (no block; the new operator PIN;
    // other blocks).
    QString interruptionMessage() const;
};

} // namespace nx410
