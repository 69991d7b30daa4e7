#pragma once
// What one transmission system contributes: its panel as a table, its settings record, and
// the blocks it sends. Everything else (widgets, files, the flow, nx410ctl) is shared.

#include "link/block_step.h"
#include "systems/field_table.h"
#include "systems/settings_record.h"

#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace nx410 {

class Interaction;
class Panel;

// The transmitter number of a system: its field (the system's field enumerator), the base it
// is written in (8: octal digits, 10: decimal) and the highest number it may hold. The field's
// length is its width.
struct TransmitterNumberSpec {
    int field = -1;
    int base = 10;
    int highest = 0;
    // The address word holds the number only modulo highest + 1 (a loaded file may bring a
    // larger one): the encoder sends it so, and the address is taken so.
    bool wraps = false;
};

// The four buttons every system panel has.
enum class PanelButton { Program, Cancel, Load, Save };

// One stop of a panel's tab order: a field (given by the system's field enumerator) or one of
// the four buttons.
struct TabStop {
    int field = -1; // -1: the button
    PanelButton button = PanelButton::Program;

    constexpr TabStop(int f) : field(f) {}
    constexpr TabStop(PanelButton b) : button(b) {}
};

struct SystemSpec {
    const char* id; // the settings file's extension and nx410ctl's name: "okt"
    const char* groupBox; // "GroupBox1"
    const char* caption; // "LARS Oktalny"
    const char* menuItem; // "NX410 - LARS Oktalny"
    const char* menuHandler; // "LarsOkltalny1Click" (the menu action's objectName)
    const char* filter; // "oktalny|*.okt"
    std::span<const FieldSpec> fields;
    std::span<const LabelSpec> labels;
    // The four buttons every system panel has: "Programuj", "Anuluj", "Załaduj", "Zapisz".
    ButtonSpec program;
    ButtonSpec cancel;
    ButtonSpec load;
    ButtonSpec save;
    // Tab order (fields and buttons) where the system gives one; empty: reading order
    // (tabOrderOf()).
    std::span<const TabStop> tabOrder;
    RecordLayout record;
    // The blocks of one "Programuj", in the order they are sent; each reads the panel when
    // it is built and raises InvalidNumber for a field that does not hold a number.
    std::vector<BlockStep> (*programming)(const Panel& panel);
    // The field of the system (or network) number (the system's field enumerator; -1: none),
    // and the transmitter number.
    int systemNumberField = -1;
    TransmitterNumberSpec transmitterNumber;
    // The group's field where the system's address has one (-1: none).
    int groupField = -1;
};

// The four common buttons at their places (75x25). Names and hints differ by system.
constexpr ButtonSpec programButton(const char* name)
{
    return {name, "Programuj", "Programowanie nadajnika", QRect(344, 386, 75, 25), true};
}
constexpr ButtonSpec cancelButton(const char* name) { return {name, "Anuluj", nullptr, QRect(440, 386, 75, 25), true}; }
constexpr ButtonSpec loadButton(const char* name, const char* hint = "Ładowanie ustawień zapisanych w pliku")
{
    return {name, "Załaduj", hint, QRect(344, 346, 75, 25)};
}
constexpr ButtonSpec saveButton(const char* name)
{
    return {name, "Zapisz", "Zapis ustawień do pliku", QRect(440, 346, 75, 25)};
}

// One of the four buttons of a system's panel.
const ButtonSpec& buttonOf(const SystemSpec& system, PanelButton button);

// The panel's tab order by objectName, every field and button once: the system's own, or else
// reading order, row by row from the top and left to right in a row (by the top edge, then the
// left edge of each control's place).
std::vector<const char*> tabOrderOf(const SystemSpec& system);

// The label a field goes by on its panel: the caption beside it (without its colon), with the
// unit that follows the field where there is one ("Czas powtarzania testów [kwd]"); the
// objectName when the panel has no caption for it.
QString fieldLabel(const SystemSpec& system, int field);

// The message for a field that cannot be read, naming it by its label.
QString unreadableFieldMessage(const QString& label);

// The blocks of one "Programuj", each read and encoded now, before the exchange starts; the
// steps hand out these blocks. When a field cannot be read, its message is shown through `ui`
// and nothing is returned: nothing is to be sent.
std::optional<std::vector<BlockStep>> readProgramming(const SystemSpec& system, const Panel& panel, Interaction& ui);

// The system number's and the transmitter number's fields of a system (indexes into its field
// table; -1 when it has none): the one place they are looked up; everything that needs either
// field goes through these.
int systemNumberField(const SystemSpec& system);
int transmitterNumberField(const SystemSpec& system);
int groupField(const SystemSpec& system);

// Every system in menu order, as the registry (systems.def) lists them.
std::span<const SystemSpec* const> allSystems();
// Their ids in the same order ("okt", "dec", ...), for usage lines and messages.
QStringList systemIds();
// The system whose settings files have this extension ("okt", with or without the dot).
const SystemSpec* systemForExtension(const QString& extension);

} // namespace nx410
