/*
 * Fills blocks in wire form, each starting zeroed so that unset positions go out as 0. Logical
 * values pass through InvertByte here; group bytes, byte 5 and the stored PIN are copied
 * unchanged.
 */
#include "frequency/blocks.h"

#include "frequency/tuning.h"
#include "base/codepage.h"
#include "link/wire.h"

namespace nx410::frequency {

uint8_t selectorWire(FrequencySlot slot) { return InvertByte(kFrequencySelectors[slotIndex(slot)]); }

Block pinBlock(const QString& newPin)
{
    Block block{};
    block[4] = InvertByte(kPinBlockMarker);
    const QByteArray pin = toCp1250(newPin.left(4).leftJustified(4, QLatin1Char(' ')));
    for (int i = 0; i < 4; ++i)
        block[6 + i] = InvertByte(static_cast<uint8_t>(pin[i]));
    return block;
}

Block frequencyBlock(FrequencySlot slot, const QString& frequencyText, const QString& versionText)
{
    Block block{};
    // "158.9625" gives the word 0x18CB40, so the logical bytes are 0x18, 0xCB, 0x40.
    const TuningBytes tuning = ObliczF(frequencyText);
    for (int i = 0; i < 3; ++i)
        block[i] = InvertByte(tuning[i]);
    // Any leading G counts here, while SetPotVal wants exactly G1 or G2: "G3" gets the group G
    // bytes with a standard pot value.
    const uint8_t* group = versionText.startsWith(QLatin1Char('G')) ? kGroupGBytes : kGroupStandardBytes;
    block[3] = group[0];
    block[4] = group[1];
    block[5] = kFrequencyBlockByte5;
    block[8] = InvertByte(SetPotVal(frequencyText, versionText));
    block[9] = selectorWire(slot);
    return block;
}

Block workingFrequencyBlock(FrequencySlot slot, const QByteArray& storedOperatorPin)
{
    Block block{};
    // The selector goes in byte 5 here, in byte 9 of a frequency block.
    block[5] = selectorWire(slot);
    for (int i = 0; i < 4 && i < storedOperatorPin.size(); ++i)
        block[6 + i] = static_cast<uint8_t>(storedOperatorPin[i]);
    return block;
}

} // namespace nx410::frequency
