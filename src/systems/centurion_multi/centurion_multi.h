#pragma once
#include "systems/system.h"

namespace nx410::centurion_multi {
extern const SystemSpec kSystem;
}
