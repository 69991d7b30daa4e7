#pragma once
// Which bytes of the line's traffic a trace must never show. A code or PIN is masked by what
// it is, not by where it was expected: every run of bytes equal to the wire form of a code or
// PIN sent during the run is masked, wherever it turns up (a transmitter that repeats the code
// after its acknowledgement, line noise around or between its bytes, a run split over two
// bursts). The PIN bytes
// of a block's echo are counted from where the echo really starts, found by the block's other,
// known bytes, so a noise byte before the echo cannot shift the mask off the PIN.

#include "link/receiver.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <vector>

namespace nx410 {

// Marks in `mask` (one flag per byte of `bytes`) every byte of every run equal to one of `secrets`.
void markSecretRuns(const QByteArray& bytes, const QList<QByteArray>& secrets, std::vector<bool>& mask);
// Marks the bytes of every secret that arrives with line noise between its bytes (a few noise
// bytes between each two), and of one cut off by the end of `bytes` that way.
void markInterleavedSecrets(const QByteArray& bytes, const QList<QByteArray>& secrets, std::vector<bool>& mask);

class SecretMask {
public:
    // A code or PIN as it went on the line (its wire form); remembered for the rest of the run.
    void addSecret(const QByteArray& wire);
    const QList<QByteArray>& secrets() const { return secrets_; }
    // `wire` is a byte of one of the secrets: a lone byte that must not be shown either.
    bool holdsByte(char wire) const;

    // The block just sent: bit i of `secretBytes` set, byte i carries a PIN. Its PIN bytes are
    // remembered as a secret, and what arrives from now on is read as its echo.
    void expectEcho(const Block& block, uint16_t secretBytes);
    // Anything else was sent: what arrives now is no echo of a block.
    void endEcho();

    // One burst of received bytes, in the order they came: which of them to mask.
    std::vector<bool> received(const QByteArray& chunk);
    // Bytes sent: the sender's own mask (may be empty) widened to every run equal to a secret.
    std::vector<bool> sent(const QByteArray& bytes, std::vector<bool> mask = {}) const;

private:
    QList<QByteArray> secrets_;
    // The last bytes received, so that a run split over two bursts is still found.
    QByteArray recent_;
    // The block whose echo is awaited, its PIN bytes, and what has arrived since it was sent.
    Block block_{};
    uint16_t blockSecret_ = 0;
    QByteArray echo_;
    // The echo's PIN part came back wrong: the rest of the echo is masked whole.
    bool pinPartWrong_ = false;
};

} // namespace nx410
