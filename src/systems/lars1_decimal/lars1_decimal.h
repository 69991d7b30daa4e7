#pragma once
#include "systems/system.h"

namespace nx410::lars1_decimal {
extern const SystemSpec kSystem;
}
