// Any bytes as a settings file of any system: loading, listing and encoding must never crash,
// never read outside the record, and a load must leave every field well formed.
#include "base/errors.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QByteArray>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte chooses the system, the rest is its file. One system per input, not all
    // five: a run of every reader, rule and encoder touched thousands of coverage points, and
    // the fuzzer's bookkeeping for them cost more than the code itself (about 300 runs a second).
    const auto systems = nx410::allSystems();
    if (size == 0 || systems.empty())
        return 0;
    const std::size_t which = data[0] % systems.size();
    const nx410::SystemSpec* sys = systems[which];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (bytes.size() < sys->record.size)
        return 0; // a short file is refused before anything is set
    // One panel per system for the whole run, back at its start values for every input: building
    // a panel (every mask parsed) cost as much as the load itself.
    static std::vector<std::unique_ptr<nx410::Panel>> panels;
    if (panels.empty())
        for (const nx410::SystemSpec* each : systems)
            panels.push_back(std::make_unique<nx410::Panel>(each->fields, nullptr));
    nx410::Panel& panel = *panels[which];
    panel.resetToStart();
    // An exact-size copy, so the sanitizer sees any read past the record.
    const QByteArray record = bytes.left(sys->record.size);
    nx410::applyRecord(sys->record, record, panel);
    nx410::storedValues(sys->record, sys->fields, record);
    for (int f = 0; f < panel.count(); ++f) {
        if (sys->fields[f].kind == nx410::FieldKind::Masked && panel.shownText(f).size() != panel.masked(f).length())
            std::abort();
        if (sys->fields[f].kind == nx410::FieldKind::Radio && (panel.item(f) < -1 || panel.item(f) > 1))
            std::abort();
    }
    // Saving what was loaded gives a record of the right size.
    if (nx410::encodeRecord(sys->record, panel).size() != sys->record.size)
        std::abort();
    try {
        for (const nx410::BlockStep& step : sys->programming(panel))
            step.build();
    } catch (const nx410::InvalidNumber&) {
        // a damaged file may hold a field that is not a number: the action stops
    }
    return 0;
}
