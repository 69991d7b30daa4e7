/*
 * Checks how delivered line characters become a ten-byte reply and how a wait is cut into slices.
 * Receiver tests pass inverted bytes to deliver(), then read back decoded values, leftovers and
 * freshness. Delay tests check the arithmetic on a virtual clock, then one real wait through Qt's
 * event loop.
 */
#include "link/clock.h"
#include "link/receiver.h"
#include "link/wire.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <ctime>
#include <gtest/gtest.h>

using namespace nx410;

namespace {

// Characters as they come over the line for these logical values.
QByteArray onLine(std::initializer_list<int> logical)
{
    QByteArray b;
    for (int v : logical)
        b.append(static_cast<char>(InvertByte(v)));
    return b;
}

TEST(Receiver, TenCharactersFillTheBuffer)
{
    Receiver r;
    // Set first, so that the false below shows deliver() cleared it.
    r.setPending();
    r.deliver(onLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(r.pending());
    EXPECT_EQ(r.reply(0), 1);
    EXPECT_EQ(r.reply(9), 10);
    EXPECT_TRUE(r.accumulator().isEmpty());
}

TEST(Receiver, ExactlyEightAreHeldUntilTheNextDelivery)
{
    Receiver r;
    r.setPending();
    r.deliver(onLine({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(r.pending()); // cleared on every delivery
    EXPECT_EQ(r.reply(0), 0); // nothing decoded yet
    EXPECT_EQ(r.accumulator().size(), 8);
    // Two more characters release the eight held: index 0 comes from the first delivery, index 9
    // from the second.
    r.deliver(onLine({9, 10}));
    EXPECT_EQ(r.reply(0), 1);
    EXPECT_EQ(r.reply(9), 10);
    EXPECT_TRUE(r.accumulator().isEmpty());
}

TEST(Receiver, AShortDeliveryOverwritesOnlyItsIndexes)
{
    Receiver r;
    r.deliver(onLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Marking stale keeps the old bytes, so index 3 still reads 4; only firstStale() tells old
    // from new.
    r.markStale();
    r.deliver(onLine({0x41, 0x42, 0x43}));
    EXPECT_EQ(r.reply(2), 0x43);
    EXPECT_EQ(r.reply(3), 4);
    EXPECT_EQ(r.firstStale(), 3);
}

TEST(Receiver, CharactersPastTheTenthAreDropped)
{
    Receiver r;
    // 11 to 13 neither replace the tenth nor stay in the accumulator.
    r.deliver(onLine({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(r.reply(9), 10);
    EXPECT_TRUE(r.allFresh());
    EXPECT_TRUE(r.accumulator().isEmpty());
}

TEST(Delay, SliceArithmetic)
{
    // The table fits 20 units to a millisecond and 20 ms to a slice, a begun slice counting whole:
    // 420 is 21 ms, so 2 slices; 10 is under a millisecond, so none.
    const std::pair<int, int> cases[] = {{0, 0},   {10, 0},     {30, 1},     {50, 1},      {400, 1},
                                         {420, 2}, {25000, 63}, {30000, 75}, {50000, 125}, {-5, 0}};
    for (auto [n, slices] : cases)
        EXPECT_EQ(delaySlices(n), slices) << n;

    nx410::testing::VirtualClock clock;
    Delay(clock, 30000);
    EXPECT_EQ(clock.slicesSlept(), 75);
    EXPECT_DOUBLE_EQ(clock.now(), 1500);
}

TEST(Delay, RealWaitIsNeverEarlyAndDoesNotSpin)
{
    // QCoreApplication keeps a reference to argc, so it must outlive app.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    EventLoopClock clock;
    QElapsedTimer wall;
    const std::clock_t cpuStart = std::clock();
    wall.start();
    Delay(clock, 6000); // 15 slices, 300 ms
    const qint64 elapsed = wall.elapsed();
    // std::clock() counts processor time, so time spent asleep hardly adds to it.
    const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // Never early; how late a loaded machine wakes it is not the wait's doing. A wait that spins
    // shows in the CPU time it burns, however long it lasts.
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(cpuMs, 60.0) << "the wait burns CPU";
}

} // namespace
