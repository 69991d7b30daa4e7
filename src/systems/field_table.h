#pragma once
// What a panel is made of, as data: its fields (masked edits, check boxes, two-item radio
// groups) with their masks, start values, hints, places and rules; its labels; its buttons.
// Each system folder holds one such table; the window builds widgets from it, the core builds
// a Panel model from it, and nothing else needs to know a system's controls.

#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <optional>
#include <span>

namespace nx410 {

enum class FieldKind { Masked, Check, Radio };

// A field rule's verdict: the message to show, then the text to put into the field.
struct Correction {
    QString message;
    QString reset;
};

// A rule looks at the field's plain text: at its first character (compared by its
// Windows-1250 code), at each of its characters, or at the number it holds.
struct FieldRule {
    enum class On { Change, Exit };
    enum class Test {
        FirstCharRange, // first character below `low`: resetLow; above `high`: resetHigh
        AnyCharAbove, // any character above `high`: resetHigh (octal digits)
        NumberAbove, // the whole text as a number above `high`: resetHigh; not a number: passes
        Custom, // `custom` decides
    };
    On on;
    Test test;
    int low = 0;
    int high = 0;
    const char* message = nullptr;
    const char* resetLow = nullptr;
    const char* resetHigh = nullptr;
    std::optional<Correction> (*custom)(const QString& plainText) = nullptr;

    std::optional<Correction> check(const QString& plainText) const;
};

struct FieldSpec {
    const char* name; // the control's objectName
    FieldKind kind;
    const char* mask; // masked edits
    const char* start; // masked: start text; check box: "1" checked; radio: item index
    const char* hint; // tooltip, or nullptr
    QRect place; // inside the panel
    const char* caption = nullptr; // check box caption (shown to the left of the box)
    bool enabled = true;
    std::optional<FieldRule> rule = std::nullopt;
    bool password = false; // characters shown as password characters
    // The field's name in settings as text (nx410ctl show/set): lower-case ASCII, unique within
    // its system, stated once beside the system's field table and never derived from a caption,
    // so that scripts written against it keep working. Null for fields outside a system panel.
    const char* key = nullptr;
    // A radio group's two items as the panel's column heading names them, left item first
    // ("NC", "NO"). Null elsewhere.
    std::array<const char*, 2> items{};
};

struct LabelSpec {
    const char* name;
    const char* caption;
    QPoint at;
    bool bold = false;
};

struct ButtonSpec {
    const char* name;
    const char* caption;
    const char* hint;
    QRect place;
    bool bold = false;
    bool isDefault = false;
};

// Helpers that keep the tables short.
constexpr FieldRule changeFirstCharAbove(char high, const char* message, const char* reset)
{
    return {FieldRule::On::Change, FieldRule::Test::FirstCharRange, 0, high, message, nullptr, reset};
}
constexpr FieldRule exitFirstCharAbove(char high, const char* message, const char* reset)
{
    return {FieldRule::On::Exit, FieldRule::Test::FirstCharRange, 0, high, message, nullptr, reset};
}
constexpr FieldRule firstCharRange(FieldRule::On on, char low, char high, const char* message, const char* resetLow,
                                   const char* resetHigh)
{
    return {on, FieldRule::Test::FirstCharRange, low, high, message, resetLow, resetHigh};
}
constexpr FieldRule exitNumberAbove(int high, const char* message, const char* reset)
{
    return {FieldRule::On::Exit, FieldRule::Test::NumberAbove, 0, high, message, nullptr, reset};
}
constexpr FieldRule changeAnyCharAbove(char high, const char* message, const char* reset)
{
    return {FieldRule::On::Change, FieldRule::Test::AnyCharAbove, 0, high, message, nullptr, reset};
}

} // namespace nx410
