#include "link/secret_mask.h"

#include <algorithm>

namespace nx410 {

namespace {

constexpr qsizetype kMaxSecrets = 16;
constexpr qsizetype kBlockSize = 10;
// After this many bytes an echo is long over; what still comes is masked by content alone.
constexpr qsizetype kMaxEcho = 256;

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

void SecretMask::addSecret(const QByteArray& wire)
{
    if (wire.isEmpty() || secrets_.contains(wire))
        return;
    secrets_.append(wire);
    if (secrets_.size() > kMaxSecrets)
        secrets_.removeFirst();
}

void SecretMask::expectEcho(const Block& block, uint16_t secretBytes)
{
    block_ = block;
    blockSecret_ = secretBytes;
    echo_.clear();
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
    for (const QByteArray& secret : secrets_) {
        longest = std::max(longest, secret.size());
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
    const qsizetype first = echo_.size();
    echo_ += chunk;
    bool anyStart = false;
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
        anyStart = true;
        for (int i = 0; i < kBlockSize; ++i)
            if ((blockSecret_ >> i) & 1u)
                mark(mask, start + i - first, start + i - first + 1);
    }
    if (!anyStart)
        mark(mask, firstSecret - first, chunk.size());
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
