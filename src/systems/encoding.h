#pragma once
// Pieces every system's encoder uses.

#include "link/messages.h"
#include "link/session.h"
#include "systems/panel.h"

#include <array>
#include <vector>

namespace nx410 {

// Bit k is the item index of the radio group first + k (k = 0..7); a group with no item
// chosen (only a damaged settings file can bring one) counts as 0.
int inputBits(const Panel& panel, int first);

// The wire form of ten logical values, each taken modulo 256.
Block toWire(const std::array<int, 10>& logical);

// The programming of a system that sends one block.
template <Block (*Encoder)(const Panel&)>
std::vector<BlockStep> singleBlock(const Panel& panel)
{
    return {{text::kProgrammingParameters, [&panel] { return Encoder(panel); }}};
}

} // namespace nx410
