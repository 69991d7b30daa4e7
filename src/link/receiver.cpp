/*
 * Turns deliveries into reply bytes and tracks which indexes are fresh. Eight characters followed
 * by two decode as one ten-byte reply; three followed by five decode separately, the second
 * overwriting indexes 0 to 4.
 */
#include "link/receiver.h"

#include "link/wire.h"

#include <algorithm>

namespace nx410 {

void Receiver::deliver(const QByteArray& chunk)
{
    pending_ = true;
    accumulator_.append(chunk);
    if (accumulator_.size() != 8) {
        // Only ten bytes are ever evaluated; characters past the tenth are dropped.
        const int n = static_cast<int>(std::min<qsizetype>(accumulator_.size(), reply_.size()));
        // After a short decode, the indexes from n on keep their earlier value and freshness.
        for (int i = 0; i < n; ++i) {
            reply_[i] = InvertByte(static_cast<uint8_t>(accumulator_[i]));
            fresh_[i] = true;
        }
        accumulator_.clear();
    }
    pending_ = false;
}

void Receiver::clearReply() { reply_.fill(0); }

int Receiver::firstStale() const
{
    const auto* const it = std::find(fresh_.begin(), fresh_.end(), false);
    return it == fresh_.end() ? -1 : static_cast<int>(it - fresh_.begin());
}

} // namespace nx410
