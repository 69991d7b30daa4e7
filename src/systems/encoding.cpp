/*
 * Packs eight radio groups into one byte and passes ten logical values through InvertByte, index
 * for index.
 */
#include "systems/encoding.h"

#include "link/wire.h"

namespace nx410 {

int inputBits(const Panel& panel, int first)
{
    // Item 1 chosen at k = 0 and k = 7 gives 1 + 128 = 129.
    int value = 0;
    for (int k = 0; k < 8; ++k)
        value |= (panel.item(first + k) == 1 ? 1 : 0) << k;
    return value;
}

Block toWire(const std::array<int, 10>& logical)
{
    Block wire{};
    for (int i = 0; i < 10; ++i)
        wire[i] = InvertByte(static_cast<unsigned>(logical[i]));
    return wire;
}

} // namespace nx410
