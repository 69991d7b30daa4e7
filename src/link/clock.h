#pragma once
// Time for the link. Delay waits in 20 ms slices and keeps the event loop running between them,
// so the receive handler fills the reply buffer while a programming action waits.
// Tests hand in a faster or a virtual clock; the program runs on the real one.

#include <QtGlobal>

namespace nx410 {

class Clock {
public:
    virtual ~Clock() = default;
    // Waits `ms` milliseconds of protocol time while processing events. Never returns early.
    virtual void sleepSlice(int ms) = 0;
    // Converts protocol milliseconds to the real milliseconds a timer should run for.
    virtual int realMs(int ms) const = 0;
};

// The real clock, optionally sped up (tests run the link `speedup` times faster).
class EventLoopClock : public Clock {
public:
    explicit EventLoopClock(double speedup = 1.0) : speedup_(speedup) {}
    void sleepSlice(int ms) override;
    int realMs(int ms) const override;

private:
    double speedup_;
};

// Number of 20 ms slices that Delay(n) sleeps: k = n / 20 rounded half to even, then ceil(k / 20).
int delaySlices(int n);

// Waits about n / 20 milliseconds in slices, processing events between them.
void Delay(Clock& clock, int n);

} // namespace nx410
