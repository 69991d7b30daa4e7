#pragma once
// The cases each system brings to the suite that every system must pass. A system's cases file
// (tests/systems/<folder>_cases.cpp, one per line of the registry) defines
// nx410::testing::<folder>::kCases; the shared runners in system_suite_test.cpp walk them.

#include "systems/panel.h"
#include "systems/series.h"
#include "systems/system.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace nx410::testing {

// A change to a panel made before the panel is read (nullptr: the start values).
using PanelChange = void (*)(Panel&);

// A field rule: the text is typed into the field from its first position and the field is
// left (a blank empties its position), or set by the program as a load would set it.
enum class Entry { Typed, Set };
struct RuleCase {
    const char* what;
    int field;
    Entry entry;
    const char* text;
    const char* message; // nullptr: no message
    const char* shownAfter;
};

// One byte (or two, read as one word with the first byte high) of a block after `set`.
enum class Form { Wire, Logical }; // Logical: the wire form reversed back, byte by byte
struct ByteCase {
    const char* what;
    PanelChange set;
    int index;
    int expected;
    Form form = Form::Wire;
    int width = 1;
    int mask = 0xFFFF;
    int block = 0; // which block of one "Programuj"
    bool onlyThisByte = false; // the other bytes of the block stay as they were before `set`
};

// Every block of one "Programuj" after `set`, in hex ("01 FF ..."), in wire form and, where
// given, in logical form.
struct WorkedCase {
    const char* what;
    PanelChange set;
    QStringList wire;
    QStringList logical = {};
};

// A field that holds no number stops the encoder, naming the field; read before the exchange,
// it gives one message naming the field by its label, and nothing is to be sent.
struct UnreadableCase {
    const char* what;
    PanelChange set;
    int field;
    const char* label;
};

// The panel after `set` is saved and loaded again into a fresh panel: every field, the record
// and the blocks come back unchanged, without a message. Where `stored` is given, the record
// holds those bytes (hex) at `offset`.
struct RoundTripCase {
    const char* what;
    PanelChange set;
    int offset = -1;
    const char* stored = nullptr;
};

// A record as a file may bring it: saved from the panel after `before`, then changed at the
// given offsets, then loaded into a fresh panel.
struct Patch {
    int offset;
    const char* bytes; // hex
};
struct FieldAfterLoad {
    int field;
    const char* shown = nullptr;
    const char* plain = nullptr;
    int item = -2; // -2: not checked
    int checked = -1; // -1: not checked
};
struct LoadCase {
    const char* what;
    PanelChange before;
    std::vector<Patch> patches;
    QStringList messages; // shown during the load, in order
    std::vector<FieldAfterLoad> fields;
    PanelChange sameBlocksAs = nullptr; // the loaded panel encodes as a start panel after this
    int resavedOffset = -1; // saving the loaded panel again gives these bytes here
    const char* resaved = nullptr;
};

// Series numbering: the transmitter number set to `before`, advanced once.
struct SeriesCase {
    const char* before;
    NextNumber::Outcome outcome;
    const char* shownAfter;
};

struct SystemCases {
    const SystemSpec& system;
    const char* startRecord; // hex
    std::vector<WorkedCase> worked;
    std::vector<ByteCase> bytes;
    std::vector<RuleCase> rules;
    std::vector<UnreadableCase> unreadable;
    std::vector<RoundTripCase> roundTrips;
    std::vector<LoadCase> loads;
    std::vector<SeriesCase> series;
};

// Every registered system's cases, in registry order.
#define NX410_SYSTEM(folder)                                                                                           \
    namespace folder {                                                                                                 \
    extern const SystemCases kCases;                                                                                   \
    }
#include "systems/systems.def"
#undef NX410_SYSTEM

inline std::vector<const SystemCases*> allCases()
{
    return {
#define NX410_SYSTEM(folder) &folder::kCases,
#include "systems/systems.def"
#undef NX410_SYSTEM
    };
}

// Helpers for cases and runners.
Block logicalOf(const Block& wire);
std::vector<Block> buildBlocks(const SystemSpec& system, const Panel& panel);
// Types `text` into the field from its first position (a blank empties its position) and
// leaves it; false when the field may not be left.
bool typeAndLeave(Panel& panel, int field, const QString& text);

} // namespace nx410::testing
