/*
 * Feeds one constexpr variant, the texts, places and control names of this panel, through the
 * shared centurion helpers to get the field table, labels and tab order, and gathers the results
 * in kSystem. Encoding takes a separate path: kSystem.programming wraps Przepis_mul, which reads
 * the panel when its step runs.
 */
#include "systems/centurion_multi/centurion_multi.h"

#include "systems/encoding.h"
#include "systems/panel.h"

namespace nx410::centurion_multi {

namespace {

constexpr const char* kInputHint = centurion::detail::kInputHint;

// Members are filled by position, so swapping two neighbours of one type, such as two button names
// or the two closing flags, still compiles. The first list holds nineteen texts in field order:
// text 0 belongs to Nr_sieci_mul, texts 11 to 18 to Wej1_mul to Wej8_mul.
constexpr centurion::Variant kVariant = {
    {"Numer systemu", "Numer ndajnika", "Liczba paczek w telegramie (1-30)",
     "Liczba powtórzeń telegramów testowych (1-9)", "Liczba powtórzeń telegramów alarmowych (1-15)",
     "Czas powtarzania testów (1-255 minut)", "Czas powtarzania alarmów (1-99)",
     "Czas opóźnienia sygnalizacji awarii zasilania (0-9)", "(0-3)", "Włączenie sygnalizacji awarii zasilania",
     "Włączenie trybu pracy przez retransmitery", kInputHint, kInputHint, kInputHint, kInputHint, kInputHint,
     kInputHint, kInputHint, kInputHint},
    "0",
    448,
    23, // the mask "0" behaves as "0;1;_"
    {"\"Partycja 1\"", "\"Alarm 2\"", "\"Alarm 3\"", "\"Alarm 4\"", "\"Partycja 2\"", "\"Alarm 6\"", "\"Alarm 7\"",
     "\"Alarm 8\""},
    {QPoint(132, 108), QPoint(138, 138), QPoint(138, 170), QPoint(138, 204), QPoint(132, 236), QPoint(138, 268),
     QPoint(138, 302), QPoint(138, 334)},
    {"LabelMul1",  "LabelMul2",  "LabelMul3",  "LabelMul4",  "LabelMul5",  "LabelMul6",  "LabelMul7",  "LabelMul8",
     "LabelMul9",  "LabelMul10", "LabelMul11", "LabelMul12", "LabelMul13", "LabelMul14", "LabelMul15", "LabelMul16",
     "LabelMul17", "LabelMul18", "LabelMul19", "LabelMul20", "LabelMul21", "LabelMul22", "LabelMul23", "LabelMul24",
     "LabelMul25", "LabelMul26", "LabelMul27", "LabelMul28", "LabelMul29", "LabelMul30"},
    "Button11",
    "Button12",
    "Button21",
    "Button22",
    true, // "Załaduj" comes before "Zapisz"
    true, // bit 7 of index 2 set
};

// Rows carry centurion::Field numbers, and makeFieldTable uses each as the index into kFieldNames,
// so both orders must agree: row 10, Repeaters, gets the name "Retr_wlacz".
constexpr auto kTable = makeFieldTable(kFieldNames, centurion::makeRows(kVariant), centurion::kKeys);
constexpr auto kLabels = centurion::makeLabels(kVariant);
constexpr auto kTabOrder = centurion::makeTabOrder(kVariant);

} // namespace

Block Przepis_mul(const Panel& panel) { return centurion::encode(panel, kVariant.multiFlag); }

// kTable.record() is a span into kTable, not a copy, so the table must keep its namespace scope.
const SystemSpec kSystem = {
    .id = "mul",
    .groupBox = "GroupBox6",
    .caption = "Centurion MULTI",
    .menuItem = "NX410 - Centurion MULTI",
    .menuHandler = "CenturionMulti1Click",
    .filter = "multi|*.mul",
    .fields = kTable.fields,
    .labels = kLabels,
    .program = programButton(kVariant.programButton),
    .cancel = cancelButton(kVariant.cancelButton),
    .load = loadButton(kVariant.loadButton, "Ładowanie ustawień zapianych w pliku"),
    .save = saveButton(kVariant.saveButton),
    .tabOrder = kTabOrder,
    .record = RecordLayout{centurion::kRecordSize, kTable.record()},
    .programming = &singleBlock<Przepis_mul>,
    .systemNumberField = centurion::SystemNumber,
    .transmitterNumber = centurion::kTransmitterNumber,
};

} // namespace nx410::centurion_multi
