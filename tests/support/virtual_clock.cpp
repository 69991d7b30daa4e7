/*
 * Advances virtual time, runs the hooks in registration order, then processes pending Qt events.
 */
#include "support/virtual_clock.h"

#include <QCoreApplication>

namespace nx410::testing {

void VirtualClock::sleepSlice(int ms)
{
    now_ += ms;
    ++slices_;
    for (auto& hook : hooks_)
        hook(now_);
    QCoreApplication::processEvents();
}

} // namespace nx410::testing
