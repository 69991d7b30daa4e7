#include "systems/system.h"

#include <QStringList>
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

} // namespace nx410
