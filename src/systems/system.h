#pragma once
// What one transmission system contributes: its panel as a table, its settings record, and
// the blocks it sends. Everything else (widgets, files, the flow, nx410ctl) is shared.

#include "link/session.h"
#include "systems/field_table.h"
#include "systems/settings_record.h"

#include <span>
#include <vector>

namespace nx410 {

class Panel;

struct SystemSpec {
    const char* id;          // the settings file's extension and nx410ctl's name: "okt"
    const char* groupBox;    // "GroupBox1"
    const char* caption;     // "LARS Oktalny"
    const char* menuItem;    // "NX410 - LARS Oktalny"
    const char* menuHandler; // "LarsOkltalny1Click" (the menu action's objectName)
    const char* filter;      // "oktalny|*.okt"
    const char* saveDialog;  // "SaveDialog1"
    const char* openDialog;  // "OpenDialog1"
    std::span<const FieldSpec> fields;
    std::span<const LabelSpec> labels;
    // The four buttons every system panel has: "Programuj", "Anuluj", "Załaduj", "Zapisz".
    ButtonSpec program;
    ButtonSpec cancel;
    ButtonSpec load;
    ButtonSpec save;
    // Tab order by objectName (fields and buttons); empty: the table's order.
    std::span<const char* const> tabOrder;
    RecordLayout record;
    // The blocks of one "Programuj", in the order they are sent; each reads the panel when
    // it is built and raises InvalidNumber for a field that does not hold a number.
    std::vector<BlockStep> (*programming)(const Panel& panel);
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
constexpr ButtonSpec saveButton(const char* name) { return {name, "Zapisz", "Zapis ustawień do pliku", QRect(440, 346, 75, 25)}; }

// The five systems in menu order.
std::span<const SystemSpec* const> allSystems();
// The system whose settings files have this extension ("okt", with or without the dot).
const SystemSpec* systemForExtension(const QString& extension);

} // namespace nx410
