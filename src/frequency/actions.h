#pragma once
// The two frequency actions as block lists, which the installer's actions (actions/actions.h)
// run through the journaled exchange: choosing the working frequency ("Ustaw", purpose 224, the
// operator PIN of the PIN dialog) and the factory sequence that writes the new operator PIN and
// frequencies A-D ("Programuj", purpose 252, the manufacturer code, "Weryfikacja..." after each
// check that another block follows; the first failed check ends it). The builders read the
// session when their block is due, because the operator PIN and the version text are only
// known once the exchange has been opened.

#include "frequency/blocks.h"
#include "link/session.h"

#include <QString>
#include <array>
#include <vector>

namespace nx410::frequency {

// The working-frequency block for `slot` with the operator PIN the session stores.
BlockStep SetCzest(const Session& session, FrequencySlot slot);

// What the factory panel holds: the new operator PIN (FPIN) and the texts of Fa-Fd.
struct FactoryValues {
    QString newPin;
    std::array<QString, 4> frequencies; // indexed by slot
};

// The PIN block of the factory sequence.
BlockStep PrgCzest(const QString& newPin);
// The frequency block of one slot, with the version group of the session's version text.
BlockStep frequencyStep(const Session& session, FrequencySlot slot, const QString& frequencyText);
// The frequency blocks of A, B, C and D.
BlockStep PrgCzest2(const Session& session, const QString& frequencyText);
BlockStep PrgCzest3(const Session& session, const QString& frequencyText);
BlockStep PrgCzest4(const Session& session, const QString& frequencyText);
BlockStep PrgCzest5(const Session& session, const QString& frequencyText);

// PIN block, then A, B, C, D.
std::vector<BlockStep> factorySequence(const Session& session, const FactoryValues& values);

} // namespace nx410::frequency
