// Any bytes as a settings file of every system: loading, listing and encoding must never crash,
// never read outside the record, and a load must leave every field well formed.
#include "link/errors.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const nx410::SystemSpec* sys : nx410::allSystems()) {
        if (bytes.size() < sys->record.size)
            continue; // a short file is refused before anything is set
        nx410::Panel panel(sys->fields, nullptr);
        // An exact-size copy, so the sanitizer sees any read past the record.
        const QByteArray record = bytes.left(sys->record.size);
        nx410::applyRecord(sys->record, record, panel);
        nx410::storedValues(sys->record, sys->fields, record);
        for (int f = 0; f < panel.count(); ++f) {
            if (sys->fields[f].kind == nx410::FieldKind::Masked &&
                panel.shownText(f).size() != panel.masked(f).length())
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
    }
    return 0;
}
