#pragma once
#include "systems/system.h"

namespace nx410::centurion_nr4k3 {
extern const SystemSpec kSystem;
}
