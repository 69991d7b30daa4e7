#include "link/clock.h"

#include "link/interruption.h"
#include "link/timing.h"

#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace nx410 {

void EventLoopClock::sleepSlice(int ms)
{
    // A local event loop, not a sleep: the port's notifier and the silence timer run meanwhile,
    // and the process uses no CPU while nothing happens.
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(realMs(ms));
    loop.exec();
}

int EventLoopClock::realMs(int ms) const { return std::max(1, static_cast<int>(std::lround(ms / speedup_))); }

bool isSaneSpeedup(double factor) { return std::isfinite(factor) && factor >= kMinSpeedup && factor <= kMaxSpeedup; }

std::optional<double> parseSpeedup(const QString& text)
{
    bool ok = false;
    const double factor = text.trimmed().toDouble(&ok);
    if (!ok || !isSaneSpeedup(factor))
        return std::nullopt;
    return factor;
}

int delaySlices(int n)
{
    // Round half to even, as the protocol's timing was defined.
    const int k = static_cast<int>(std::nearbyint(n / 20.0));
    if (k <= 0)
        return 0;
    return (k + timing::kSliceMs - 1) / timing::kSliceMs;
}

void Delay(Clock& clock, int n)
{
    const int slices = delaySlices(n);
    // An interruption ends the wait at the next slice; the flow then stops (Session).
    for (int i = 0; i < slices && interruption::pending() == 0; ++i)
        clock.sleepSlice(timing::kSliceMs);
}

} // namespace nx410
