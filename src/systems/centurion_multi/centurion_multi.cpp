#include "systems/centurion_multi/centurion_multi.h"

// Placeholder until the system's table, record and encoder are written.
namespace nx410::centurion_multi {
namespace {
std::vector<BlockStep> programming(const Panel&) { return {}; }
}
const SystemSpec kSystem = {
    "mul", "GroupBox6", "Centurion MULTI", "", "", "", "", "", {}, {},
    programButton(""), cancelButton(""), loadButton(""), saveButton(""),
    {}, RecordLayout{0, {}}, &programming,
};
} // namespace nx410::centurion_multi
