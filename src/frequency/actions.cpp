/*
 * Builds the steps of the frequency exchanges without sending anything: each step pairs a status
 * with a function that makes its block later. Those functions hold the session by reference, so it
 * must outlive the steps, while the PIN and frequency texts passed in are copied. The four slot
 * builders differ only in the slot they hand to frequencyStep.
 */
#include "frequency/actions.h"

#include "frequency/texts.h"

namespace nx410::frequency {

namespace {
// The working-frequency block and the PIN block carry a PIN in bytes 6-9.
constexpr uint16_t kPinBytes = 0x3C0;
} // namespace

BlockStep SetCzest(const Session& session, FrequencySlot slot)
{
    // Bytes 6-9 carry the operator PIN.
    return {kSettingFrequencyStatus, [&session, slot] { return workingFrequencyBlock(slot, session.operatorPin()); },
            kPinBytes};
}

// The PIN is fixed when the step is built, whereas SetCzest reads the session's PIN when its block
// is made. The mask 0x3C0 has bits 6 to 9 set, one per PIN byte.
BlockStep PrgCzest(const QString& newPin)
{
    return {kProgrammingPinStatus, [newPin] { return pinBlock(newPin); }, kPinBytes, true};
}

BlockStep frequencyStep(const Session& session, FrequencySlot slot, const QString& frequencyText)
{
    return {kProgrammingFrequencyStatus[slotIndex(slot)],
            [&session, slot, frequencyText] { return frequencyBlock(slot, frequencyText, session.versionText()); }};
}

BlockStep PrgCzest2(const Session& session, const QString& frequencyText)
{
    return frequencyStep(session, FrequencySlot::A, frequencyText);
}

BlockStep PrgCzest3(const Session& session, const QString& frequencyText)
{
    return frequencyStep(session, FrequencySlot::B, frequencyText);
}

BlockStep PrgCzest4(const Session& session, const QString& frequencyText)
{
    return frequencyStep(session, FrequencySlot::C, frequencyText);
}

BlockStep PrgCzest5(const Session& session, const QString& frequencyText)
{
    return frequencyStep(session, FrequencySlot::D, frequencyText);
}

// Entry 0 must hold the text for A and entry 3 the one for D. The values may go once this returns,
// since the steps keep copies.
std::vector<BlockStep> factorySequence(const Session& session, const FactoryValues& values)
{
    return {
        PrgCzest(values.newPin),
        PrgCzest2(session, values.frequencies[0]),
        PrgCzest3(session, values.frequencies[1]),
        PrgCzest4(session, values.frequencies[2]),
        PrgCzest5(session, values.frequencies[3]),
    };
}

} // namespace nx410::frequency
