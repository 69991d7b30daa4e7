/*
 * Gathers the registered systems into one table and answers questions about them. systems.def is
 * included twice with NX410_SYSTEM defined differently: first to declare each folder's kSystem,
 * then to list its address in kSystems. allSystems() hands out that table, and systemIds() and
 * systemForExtension() walk it; the remaining functions work on the single SystemSpec they are
 * given.
 */
#include "systems/system.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace nx410 {

// Each registered folder declares its system as nx410::<folder>::kSystem.
#define NX410_SYSTEM(folder)                                                                                           \
    namespace folder {                                                                                                 \
    extern const SystemSpec kSystem;                                                                                   \
    }
#include "systems/systems.def"
#undef NX410_SYSTEM

namespace {

constexpr std::array kSystems = {
#define NX410_SYSTEM(folder) &folder::kSystem,
#include "systems/systems.def"
#undef NX410_SYSTEM
};

} // namespace

const ButtonSpec& buttonOf(const SystemSpec& system, PanelButton button)
{
    switch (button) {
    case PanelButton::Program:
        return system.program;
    case PanelButton::Cancel:
        return system.cancel;
    case PanelButton::Load:
        return system.load;
    case PanelButton::Save:
        return system.save;
    }
    return system.program;
}

std::vector<const char*> tabOrderOf(const SystemSpec& system)
{
    // A system's own order is used as it stands; controls it leaves out are not added.
    if (!system.tabOrder.empty()) {
        std::vector<const char*> order;
        for (const TabStop& stop : system.tabOrder)
            order.push_back(stop.field >= 0 ? system.fields[static_cast<std::size_t>(stop.field)].name
                                            : buttonOf(system, stop.button).name);
        return order;
    }
    struct Placed {
        const char* name;
        QRect place;
    };
    std::vector<Placed> controls;
    for (const FieldSpec& f : system.fields)
        controls.push_back({f.name, f.place});
    for (const ButtonSpec* b : {&system.program, &system.cancel, &system.load, &system.save})
        controls.push_back({b->name, b->place});
    // Rows are formed by equal top edges. The common helpers put Load and Save at 346 and Program
    // and Cancel at 386, so the first pair comes out ahead although it was added last. Controls at
    // the same place keep the order they were added in, fields before buttons.
    std::stable_sort(controls.begin(), controls.end(), [](const Placed& a, const Placed& b) {
        return a.place.top() != b.place.top() ? a.place.top() < b.place.top() : a.place.left() < b.place.left();
    });
    std::vector<const char*> order;
    order.reserve(controls.size());
    for (const Placed& c : controls)
        order.push_back(c.name);
    return order;
}

std::span<const SystemSpec* const> allSystems() { return kSystems; }

QStringList systemIds()
{
    QStringList ids;
    for (const SystemSpec* s : allSystems())
        ids << QString::fromUtf8(s->id);
    return ids;
}

const SystemSpec* systemForExtension(const QString& extension)
{
    // One leading dot is dropped and case is ignored below, so .OKT finds the id okt.
    const QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
    for (const SystemSpec* s : allSystems())
        if (ext.compare(QLatin1String(s->id), Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

namespace {

int inTable(const SystemSpec& system, int field)
{
    // The sign is tested before the cast, which would turn -1 into a huge number. In a table of 12
    // fields 11 stays 11, and 12 becomes -1.
    return field >= 0 && static_cast<std::size_t>(field) < system.fields.size() ? field : -1;
}

} // namespace

int systemNumberField(const SystemSpec& system) { return inTable(system, system.systemNumberField); }
int transmitterNumberField(const SystemSpec& system) { return inTable(system, system.transmitterNumber.field); }
int groupField(const SystemSpec& system) { return inTable(system, system.groupField); }

} // namespace nx410
