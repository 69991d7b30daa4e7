// Centurion NR4-K3: its cases for the suite every system passes (shared with the other
// Centurion panel, centurion_cases.h).

#include "systems/centurion_nr4k3/centurion_nr4k3.h"
#include "systems/centurion_cases.h"

namespace nx410::testing::centurion_nr4k3 {

const SystemCases kCases = centurion::centurionCases(nx410::centurion_nr4k3::kSystem, false);

} // namespace nx410::testing::centurion_nr4k3
