#include "link/secret_mask.h"

#include <algorithm>

namespace nx410 {

namespace {

constexpr qsizetype kMaxSecrets = 16;
constexpr qsizetype kBlockSize = 10;
// After this many bytes an echo is long over; what still comes is masked by content alone.
constexpr qsizetype kMaxEcho = 256;
// Line noise may put up to this many bytes between two bytes of a secret: the secret's bytes
// in order with such gaps are still the secret.
constexpr qsizetype kMaxGap = 3;

void mark(std::vector<bool>& mask, qsizetype from, qsizetype to)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to && i < qsizetype(mask.size()); ++i)
        mask[static_cast<std::size_t>(i)] = true;
}

} // namespace

void markSecretRuns(const QByteArray& bytes, const QList<QByteArray>& secrets, std::vector<bool>& mask)
{
    mask.resize(static_cast<std::size_t>(bytes.size()), false);
    for (const QByteArray& secret : secrets) {
        if (secret.isEmpty())
            continue;
        for (qsizetype at = bytes.indexOf(secret); at >= 0; at = bytes.indexOf(secret, at + 1))
            mark(mask, at, at + secret.size());
    }
}

void markInterleavedSecrets(const QByteArray& bytes, const QList<QByteArray>& secrets, std::vector<bool>& mask)
{
    mask.resize(static_cast<std::size_t>(bytes.size()), false);
    for (const QByteArray& secret : secrets) {
        if (secret.size() < 2)
            continue;
        for (qsizetype start = 0; start < bytes.size(); ++start) {
            if (bytes[start] != secret[0])
                continue;
            // The secret's bytes in order, each within kMaxGap of the one before. A match cut
            // off by the end of what has come so far is marked too: its rest may follow.
            std::vector<qsizetype> at{start};
            bool cutOff = false;
            for (qsizetype k = 1; k < secret.size(); ++k) {
                qsizetype found = -1;
                const qsizetype from = at.back() + 1;
                for (qsizetype i = from; i <= from + kMaxGap; ++i) {
                    if (i >= bytes.size()) {
                        cutOff = true;
                        break;
                    }
                    if (bytes[i] == secret[k]) {
                        found = i;
                        break;
                    }
                }
                if (found < 0)
                    break;
                at.push_back(found);
            }
            if (qsizetype(at.size()) == secret.size() || cutOff)
                for (qsizetype i : at)
                    mark(mask, i, i + 1);
        }
    }
}

void SecretMask::addSecret(const QByteArray& wire)
{
    if (wire.isEmpty() || secrets_.contains(wire))
        return;
    secrets_.append(wire);
    if (secrets_.size() > kMaxSecrets)
        secrets_.removeFirst();
}

bool SecretMask::holdsByte(char wire) const
{
    return std::any_of(secrets_.begin(), secrets_.end(), [wire](const QByteArray& s) { return s.contains(wire); });
}

void SecretMask::expectEcho(const Block& block, uint16_t secretBytes)
{
    block_ = block;
    blockSecret_ = secretBytes;
    echo_.clear();
    pinPartWrong_ = false;
    // Each run of PIN bytes in the block is a secret of its own (a new PIN, the operator PIN).
    QByteArray run;
    for (int i = 0; i <= kBlockSize; ++i) {
        if (i < kBlockSize && (secretBytes >> i) & 1u) {
            run.append(static_cast<char>(block[static_cast<std::size_t>(i)]));
        } else if (!run.isEmpty()) {
            addSecret(run);
            run.clear();
        }
    }
}

void SecretMask::endEcho()
{
    blockSecret_ = 0;
    echo_.clear();
    pinPartWrong_ = false;
}

std::vector<bool> SecretMask::received(const QByteArray& chunk)
{
    std::vector<bool> mask(static_cast<std::size_t>(chunk.size()), false);

    // By content: whole runs anywhere in what came lately, and a run cut off at the end of
    // this burst (its rest may come in the next one; better a byte too many masked).
    const QByteArray window = recent_ + chunk;
    const qsizetype offset = recent_.size();
    std::vector<bool> windowMask;
    markSecretRuns(window, secrets_, windowMask);
    qsizetype longest = 0;
    std::vector<bool> interleaved;
    markInterleavedSecrets(window, secrets_, interleaved);
    for (std::size_t i = 0; i < windowMask.size(); ++i)
        windowMask[i] = windowMask[i] || interleaved[i];
    for (const QByteArray& secret : secrets_) {
        longest = std::max(longest, secret.size() * (1 + kMaxGap));
        for (qsizetype k = std::min(secret.size() - 1, window.size()); k >= 1; --k) {
            if (window.endsWith(secret.left(k))) {
                mark(windowMask, window.size() - k, window.size());
                break;
            }
        }
    }
    for (qsizetype i = 0; i < chunk.size(); ++i)
        mask[static_cast<std::size_t>(i)] = windowMask[static_cast<std::size_t>(offset + i)];
    recent_ = window.right(std::max<qsizetype>(longest, 1));

    // By place in the echo of a block that carries a PIN: every start at which the block's
    // known bytes agree with what arrived puts its PIN bytes somewhere; mask them all. When
    // no start agrees (a known byte came back wrong), mask everything from the first PIN place.
    if (blockSecret_ == 0 || echo_.size() >= kMaxEcho)
        return mask;
    // Once the PIN part of the echo came back wrong, nothing more of it is shown.
    if (pinPartWrong_) {
        mark(mask, 0, chunk.size());
        echo_ += chunk;
        return mask;
    }
    const qsizetype first = echo_.size();
    echo_ += chunk;
    // The earliest start whose known bytes before the PIN have all arrived and agree. A start
    // that agrees only because few of its bytes have come (a trailing byte like the block's
    // first) places nothing: it cannot tell where the PIN of an echo with a wrong known byte is.
    qsizetype placed = -1;
    int firstSecret = kBlockSize;
    for (int i = 0; i < kBlockSize; ++i)
        if ((blockSecret_ >> i) & 1u) {
            firstSecret = i;
            break;
        }
    for (qsizetype start = 0; start < echo_.size(); ++start) {
        bool agrees = true;
        bool seen = false;
        for (int i = 0; i < kBlockSize && start + i < echo_.size(); ++i) {
            if ((blockSecret_ >> i) & 1u)
                continue;
            seen = true;
            if (static_cast<uint8_t>(echo_[start + i]) != block_[static_cast<std::size_t>(i)]) {
                agrees = false;
                break;
            }
        }
        if (!agrees || !seen)
            continue;
        if (placed < 0 && start + firstSecret <= echo_.size())
            placed = start;
        bool pinWrong = false;
        for (int i = 0; i < kBlockSize; ++i)
            if ((blockSecret_ >> i) & 1u) {
                mark(mask, start + i - first, start + i - first + 1);
                if (start + i < echo_.size() &&
                    static_cast<uint8_t>(echo_[start + i]) != block_[static_cast<std::size_t>(i)])
                    pinWrong = true;
            }
        // A PIN part that came back different (a noise byte inside it shifts the rest of the
        // PIN to places read as known bytes): everything from its first PIN place on is masked.
        if (pinWrong) {
            mark(mask, start + firstSecret - first, chunk.size());
            pinPartWrong_ = true;
        }
    }
    // Before the earliest start that places the echo, a byte at or after the first PIN place may
    // be a PIN byte of an echo whose known bytes came back wrong; with no such start at all,
    // everything from the first PIN place on is masked.
    mark(mask, firstSecret - first, (placed >= 0 ? placed : echo_.size()) - first);
    return mask;
}

std::vector<bool> SecretMask::sent(const QByteArray& bytes, std::vector<bool> mask) const
{
    std::vector<bool> runs;
    markSecretRuns(bytes, secrets_, runs);
    mask.resize(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i)
        mask[i] = mask[i] || runs[i];
    return mask;
}

} // namespace nx410
