#pragma once
// The values of one panel and its field rules, without widgets. The window binds widgets to
// it; nx410ctl and the tests use it directly. Setting a masked field's text to something new
// runs the field's change rule, whoever sets it (typing, a settings file, a rule's reset);
// exit rules run only when the user leaves a field.

#include "systems/field_table.h"
#include "systems/masked_field.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace nx410 {

class Interaction;

class Panel {
public:
    // `ui` receives the rules' messages; it may be null (no messages are shown then).
    Panel(std::span<const FieldSpec> fields, Interaction* ui);

    int count() const { return static_cast<int>(specs_.size()); }
    const FieldSpec& fieldSpec(int field) const { return specs_[field]; }
    // The field with this objectName, or -1.
    int indexOf(const QString& name) const;
    QString name(int field) const { return QString::fromUtf8(specs_[field].name); }

    // Masked edits.
    const MaskedField& masked(int field) const { return values_[field].masked; }
    QString shownText(int field) const { return values_[field].masked.shownText(); }
    QString plainText(int field) const { return values_[field].masked.plainText(); }
    // The program sets a text (start values, a settings file, a rule's reset).
    void setText(int field, const QString& text);
    // The user's typing left the field with this shown content (already placed in `edited`).
    void userEdited(int field, const MaskedField& edited);
    // The user leaves the field. False when it may not be left: a required position is empty
    // after an edit (the window beeps and keeps the focus; no rule runs).
    bool leave(int field);
    // Marks the field as entered by the user (its edits since then count as a change).
    void enter(int field) { values_[field].editedSinceEnter = false; }

    // Check boxes and radio groups (item index 0 or 1; -1 when no item is chosen).
    bool checked(int field) const { return values_[field].checked; }
    void setChecked(int field, bool checked);
    int item(int field) const { return values_[field].item; }
    void setItem(int field, int item);

    // Puts every field back to its start value (no rules run).
    void resetToStart();

    // Called after any value of the field changed, so a view can refresh itself.
    void onChanged(std::function<void(int field)> observer) { observers_.push_back(std::move(observer)); }

private:
    struct Value {
        MaskedField masked;
        bool checked = false;
        int item = -1;
        bool editedSinceEnter = false;
    };
    void changed(int field);
    void runRule(int field, FieldRule::On on);

    std::span<const FieldSpec> specs_;
    std::vector<Value> values_;
    Interaction* ui_;
    std::vector<std::function<void(int)>> observers_;
};

} // namespace nx410
