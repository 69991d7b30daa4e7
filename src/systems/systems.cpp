#include "systems/system.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace nx410 {

// Each registered folder declares its system as nx410::<folder>::kSystem.
#define NX410_SYSTEM(folder) \
    namespace folder {       \
    extern const SystemSpec kSystem; \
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

std::vector<const char*> tabOrderOf(const SystemSpec& system)
{
    if (!system.tabOrder.empty())
        return {system.tabOrder.begin(), system.tabOrder.end()};
    struct Placed {
        const char* name;
        QRect place;
    };
    std::vector<Placed> controls;
    for (const FieldSpec& f : system.fields)
        controls.push_back({f.name, f.place});
    for (const ButtonSpec* b : {&system.program, &system.cancel, &system.load, &system.save})
        controls.push_back({b->name, b->place});
    std::stable_sort(controls.begin(), controls.end(), [](const Placed& a, const Placed& b) {
        return a.place.top() != b.place.top() ? a.place.top() < b.place.top() : a.place.left() < b.place.left();
    });
    std::vector<const char*> order;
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
    const QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
    for (const SystemSpec* s : allSystems())
        if (ext.compare(QLatin1String(s->id), Qt::CaseInsensitive) == 0)
            return s;
    return nullptr;
}

namespace {

int fieldNamed(const SystemSpec& system, const char* name)
{
    if (!name)
        return -1;
    for (std::size_t i = 0; i < system.fields.size(); ++i)
        if (qstrcmp(system.fields[i].name, name) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

int systemNumberField(const SystemSpec& system) { return fieldNamed(system, system.systemNumberField); }
int transmitterNumberField(const SystemSpec& system) { return fieldNamed(system, system.transmitterNumber.field); }

} // namespace nx410
