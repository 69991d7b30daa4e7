#include "systems/centurion_nr4k3/centurion_nr4k3.h"

// Placeholder until the system's table, record and encoder are written.
namespace nx410::centurion_nr4k3 {
namespace {
std::vector<BlockStep> programming(const Panel&) { return {}; }
}
const SystemSpec kSystem = {
    "nok", "GroupBox5", "Centurion NR4-k3", "", "", "", "", "", {}, {},
    programButton(""), cancelButton(""), loadButton(""), saveButton(""),
    {}, RecordLayout{0, {}}, &programming,
};
} // namespace nx410::centurion_nr4k3
