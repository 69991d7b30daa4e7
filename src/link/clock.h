#pragma once
// Time for the link. Delay waits in 20 ms slices and keeps the event loop running between them,
// so the receive handler fills the reply buffer while a programming action waits.
// Tests hand in a faster or a virtual clock; the program runs on the real one.

#include <QString>
#include <QtGlobal>
#include <optional>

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

// The hidden speed-up factor of the link's clock (tests and the simulator run the line faster).
// A sane factor is a finite number from 1 (the real line) to 1000; anything else (nan, inf,
// 0, a slow-down such as 1e-7 that would stretch a 1.5 s wait to days) is refused.
inline constexpr double kMinSpeedup = 1.0;
inline constexpr double kMaxSpeedup = 1000.0;
std::optional<double> parseSpeedup(const QString& text);
bool isSaneSpeedup(double factor);

// Number of 20 ms slices that Delay(n) sleeps: k = n / 20 rounded half to even, then ceil(k / 20).
int delaySlices(int n);

// Waits about n / 20 milliseconds in slices, processing events between them. An interruption
// noted meanwhile (link/interruption.h) ends the wait at the next slice.
void Delay(Clock& clock, int n);

} // namespace nx410
