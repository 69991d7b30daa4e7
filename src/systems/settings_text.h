#pragma once
// Settings as text: a system's panel as one "key = value" line per field, and values entered
// back into the panel by key as the user would enter them in the window.
//
// Keys are the ones each system states beside its field table (FieldSpec::key); they never
// come from captions, so a script keeps working when a caption is mended. Values are what the
// panel shows:
//   masked field  its shown text, every position ("001", "12", "7_"): the mask's blank
//                 character stands for an empty position;
//   check box     "tak" (checked) or "nie";
//   radio group   the chosen item's text as the panel's column heading names it ("NC", "NO",
//                 "B", "P"), "-" while no item is chosen.
// A value that is empty, starts or ends with a blank, or holds a double quote, a backslash or a
// character that cannot be printed (a loaded file may bring any byte) is written in double
// quotes with \" \\ and \xHH / \uHHHH escapes, so that every line reads back as it was.
//
// Entering a value is typing it over the field's whole content, then leaving the field, as in
// the window: the mask takes or refuses each character and applies its case rule ("c" becomes
// "C" in a field of capitals), a number shorter than a field of digits stands right-aligned in
// it ("17" is "017" in a three-digit field), the change rule runs on the new text, the exit rule
// when the field is left. A value is taken only when the field shows what was typed afterwards
// and no rule spoke; otherwise nothing of the panel is kept and the reason says why, with the
// rule's own message. A value equal to what the field
// shows changes nothing and is always taken, so every line `show` prints is taken back as it is.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace nx410 {

class Interaction;
class Panel;
struct SystemSpec;

// The text a radio group shows while no item is chosen.
inline const QString kNoItem = QStringLiteral("-");

struct SettingLine {
    QString key;
    QString value; // as written: quoted where needed
    QString line() const { return key + QStringLiteral(" = ") + value; }
};

// The field with this key (an index into the system's field table), or -1.
int fieldOfKey(const SystemSpec& system, const QString& key);
// Every key of the system, in the order of its field table.
QStringList settingKeys(const SystemSpec& system);

// What the panel shows in the field, unquoted.
QString shownValue(const Panel& panel, int field);
// The value written for a line: quoted where needed (see above).
QString quotedValue(const QString& value);
// The inverse of quotedValue(); nothing when a quoted value is malformed.
std::optional<QString> unquotedValue(const QString& written);

// One field per line, in the order of the field table.
QList<SettingLine> settingLines(const SystemSpec& system, const Panel& panel);

struct Assignment {
    QString key;
    QString value; // unquoted
};
// "key=value" or "key = value" (as show prints it); a quoted value is unquoted. Nothing when
// there is no "=" or a quoted value is malformed.
std::optional<Assignment> parseAssignment(const QString& text);

// A settings record loaded into its system's panel, edited by key and encoded again.
class SettingsEditor {
public:
    // Loads `record` as the window loads a file: the change rules run and their messages go
    // to `loadMessages` (may be null).
    SettingsEditor(const SystemSpec& system, const QByteArray& record, Interaction* loadMessages);
    ~SettingsEditor();
    SettingsEditor(const SettingsEditor&) = delete;
    SettingsEditor& operator=(const SettingsEditor&) = delete;

    const Panel& panel() const;
    QList<SettingLine> lines() const;

    // Enters "key=value" as described above. Nothing when the value was taken; otherwise one
    // Polish line naming the key and why (the panel is left as it was).
    std::optional<QString> apply(const QString& assignment);
    std::optional<QString> apply(const Assignment& assignment);

    // The panel as a record of the system's layout.
    QByteArray record() const;

private:
    class Messages;
    const SystemSpec& system_;
    std::unique_ptr<Messages> messages_;
    std::unique_ptr<Panel> panel_;
};

} // namespace nx410
