#include "systems/system.h"

#include "systems/centurion_multi/centurion_multi.h"
#include "systems/centurion_nr4k3/centurion_nr4k3.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/milcol_d/milcol_d.h"

#include <array>

namespace nx410 {

std::span<const SystemSpec* const> allSystems()
{
    static const std::array<const SystemSpec*, 5> systems = {
        &lars_octal::kSystem, &lars1_decimal::kSystem, &milcol_d::kSystem,
        &centurion_nr4k3::kSystem, &centurion_multi::kSystem,
    };
    return systems;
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
