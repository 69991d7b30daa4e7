// Centurion MULTI: its cases for the suite every system passes (shared with the other
// Centurion panel, centurion_cases.h).

#include "systems/centurion_multi/centurion_multi.h"
#include "systems/centurion_cases.h"

namespace nx410::testing::centurion_multi {

const SystemCases kCases = centurion::centurionCases(nx410::centurion_multi::kSystem, true);

} // namespace nx410::testing::centurion_multi
