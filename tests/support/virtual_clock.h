#pragma once
// A clock whose time moves only when the code under test waits. Each slice advances the
// virtual time and lets the scripted link deliver what has arrived by then, so a whole
// programming action runs in microseconds and always the same way.

#include "link/clock.h"

#include <functional>
#include <vector>

namespace nx410::testing {

class VirtualClock : public Clock {
public:
    void sleepSlice(int ms) override;
    int realMs(int ms) const override { return ms; }

    double now() const { return now_; }
    int slicesSlept() const { return slices_; }
    // Called after every advance with the new time.
    void onAdvance(std::function<void(double)> hook) { hooks_.push_back(std::move(hook)); }

private:
    double now_ = 0;
    int slices_ = 0;
    std::vector<std::function<void(double)>> hooks_;
};

} // namespace nx410::testing
