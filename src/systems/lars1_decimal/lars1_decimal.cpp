#include "systems/lars1_decimal/lars1_decimal.h"

// Placeholder until the system's table, record and encoder are written.
namespace nx410::lars1_decimal {
namespace {
std::vector<BlockStep> programming(const Panel&) { return {}; }
}
const SystemSpec kSystem = {
    "dec", "GroupBox2", "LARS1 Dziesiętny", "", "", "", "", "", {}, {},
    programButton(""), cancelButton(""), loadButton(""), saveButton(""),
    {}, RecordLayout{0, {}}, &programming,
};
} // namespace nx410::lars1_decimal
