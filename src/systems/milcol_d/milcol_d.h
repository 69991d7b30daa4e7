#pragma once
#include "systems/system.h"

namespace nx410::milcol_d {
extern const SystemSpec kSystem;
}
