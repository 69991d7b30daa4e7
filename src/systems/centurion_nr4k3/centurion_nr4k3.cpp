/*
 * Describes one panel as constant data and binds it to the shared centurion code. kVariant is the
 * single source: the table, labels, tab order, button names and encoder flag are taken from it, so
 * a change there reaches both the panel's description and its block. kSystem then collects the
 * results with the encoder.
 */
#include "systems/centurion_nr4k3/centurion_nr4k3.h"

#include "systems/encoding.h"
#include "systems/panel.h"

namespace nx410::centurion_nr4k3 {

namespace {

constexpr const char* kInputHint = centurion::detail::kInputHint;

// The first list follows the order of this panel's Field enumerators, so a text put in or taken
// out shifts those after it to the wrong field.
constexpr centurion::Variant kVariant = {
    {"Numer systemu", "Numer nadajnika", "Liczba paczek w telegramie (1-30)",
     "Liczba powtórzeń telegramów testowych (1-99)", "Liczba powtórzeń telegramów alarmowych (1-99)",
     "Czas powtarzania telegramów testowych (1-255 minut)", "Czas powtarzania telegramów alarmowych",
     "Opóźnienie sygnalizacji awarii zasilania (0-9)", "(0-3)", "Włączenie sygnalizacji awarii zasilania sieciwego",
     "Włączenie trybu pracy przez retransmitery", kInputHint, kInputHint, kInputHint, kInputHint, kInputHint,
     kInputHint, kInputHint, kInputHint},
    "0;1;_",
    452,
    21,
    {"\"Tryb\"", "\"Alarm\"", "\"Napad\"", "\"Pożar\"", "\"Alarm\"", "\"Alarm\"", "\"Alarm\"", "\"Alarm\""},
    {QPoint(136, 108), QPoint(134, 138), QPoint(132, 170), QPoint(136, 204), QPoint(136, 236), QPoint(136, 266),
     QPoint(136, 300), QPoint(136, 332)},
    {"LabelNok1",  "LabelNok2",  "LabelNok3",  "LabelNok4",  "LabelNok5",  "LabelNok6",  "LabelNok7",  "LabelNok8",
     "LabelNok9",  "LabelNok10", "LabelNok11", "LabelNok12", "LabelNok13", "LabelNok14", "LabelNok15", "LabelNok16",
     "LabelNok17", "LabelNok18", "LabelNok19", "LabelNok20", "LabelNok21", "LabelNok22", "LabelNok23", "LabelNok24",
     "LabelNok25", "LabelNok26", "LabelNok27", "LabelNok28", "LabelNok29", "LabelNok30"},
    "Button9",
    "Button10",
    "Button19",
    "Button20",
    false, // "Zapisz" comes before "Załaduj"
    false, // bit 7 of index 2 stays 0
};

// constexpr makes the compiler run makeFieldTable: a failed check there reaches a throw, which a
// constant expression cannot evaluate, so a bad row or key is a build error.
constexpr auto kTable = makeFieldTable(kFieldNames, centurion::makeRows(kVariant), centurion::kKeys);
constexpr auto kLabels = centurion::makeLabels(kVariant);
constexpr auto kTabOrder = centurion::makeTabOrder(kVariant);

} // namespace

// singleBlock takes a function of the panel alone as its template argument, so the variant's flag
// is bound here.
Block Przepis_nok(const Panel& panel) { return centurion::encode(panel, kVariant.multiFlag); }

// The step that singleBlock returns holds the panel by reference and encodes when it is called:
// the panel must outlive the step, and edits made before the call are sent.
const SystemSpec kSystem = {
    .id = "nok",
    .groupBox = "GroupBox5",
    .caption = "Centurion NR4-k3",
    .menuItem = "NX410 - Centurion NR4-K3",
    .menuHandler = "CenturionNR4K31Click",
    .filter = "nokton|*.nok",
    .fields = kTable.fields,
    .labels = kLabels,
    .program = programButton(kVariant.programButton),
    .cancel = cancelButton(kVariant.cancelButton),
    .load = loadButton(kVariant.loadButton),
    .save = saveButton(kVariant.saveButton),
    .tabOrder = kTabOrder,
    .record = RecordLayout{centurion::kRecordSize, kTable.record()},
    .programming = &singleBlock<Przepis_nok>,
    .systemNumberField = centurion::SystemNumber,
    .transmitterNumber = centurion::kTransmitterNumber,
};

} // namespace nx410::centurion_nr4k3
