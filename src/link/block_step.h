#pragma once
// What a system or a frequency action hands the exchange: its blocks, one step each. The
// builders need nothing of the session that sends them.

#include "link/receiver.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace nx410 {

// One block of a programming action: the status text shown while it is built and sent, and
// the builder that returns its ten bytes in wire form (it may raise InvalidNumber).
struct BlockStep {
    QString progress;
    std::function<Block()> build;
    // Bit i set: byte i carries a PIN; the serial trace masks it, in the block and in its echo.
    uint16_t secretBytes = 0;
    // The block writes a new operator PIN: an action stopped once it has gone out says so.
    bool setsPin = false;
};

} // namespace nx410
