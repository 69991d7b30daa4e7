#include "systems/milcol_d/milcol_d.h"

// Placeholder until the system's table, record and encoder are written.
namespace nx410::milcol_d {
namespace {
std::vector<BlockStep> programming(const Panel&) { return {}; }
}
const SystemSpec kSystem = {
    "vis", "GroupBox3", "MILCOL D", "", "", "", "", "", {}, {},
    programButton(""), cancelButton(""), loadButton(""), saveButton(""),
    {}, RecordLayout{0, {}}, &programming,
};
} // namespace nx410::milcol_d
