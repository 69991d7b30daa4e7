#pragma once
// The receive handler and the reply buffer it fills. Every delivery is decoded into logical
// values from index 0; an answer that arrives as exactly eight characters is held back and
// decoded together with the next delivery.

#include <QByteArray>
#include <array>
#include <cstdint>

namespace nx410 {

using Block = std::array<uint8_t, 10>;

class Receiver {
public:
    // One delivery of received characters (the handler of the link's dataAvailable).
    void deliver(const QByteArray& chunk);

    const Block& reply() const { return reply_; }
    uint8_t reply(int index) const { return reply_[index]; }
    // Sets the ten reply bytes to 0 (the exchange does this before each purpose byte).
    void clearReply();

    // Set before a wait; every delivery clears it. Still set after the wait: nothing arrived.
    bool pending() const { return pending_; }
    void setPending() { pending_ = true; }

    // Marks every index as stale; a decode makes the indexes it writes fresh again.
    // The echo check only trusts bytes that arrived after its block was sent.
    void markStale() { fresh_.fill(false); }
    bool allFresh() const { return firstStale() < 0; }
    // The first index not written since markStale(), or -1.
    int firstStale() const;

    // Characters held back (an eight-character delivery waiting for the rest).
    const QByteArray& accumulator() const { return accumulator_; }

private:
    Block reply_{};
    std::array<bool, 10> fresh_{};
    QByteArray accumulator_;
    bool pending_ = false;
};

} // namespace nx410
