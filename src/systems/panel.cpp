/*
 * Keeps one Value per field spec at the same index and reports value changes to the observers
 * through changed(). Typed and programmatic texts both run the change rule, and a rule that
 * objects sets its reset text through setText, which can in turn run the change rule again. The
 * reset to start values writes to the fields directly and so bypasses the rules.
 */
#include "systems/panel.h"

#include "link/interaction.h"

namespace nx410 {

// The span does not own the field table, so the table must outlive the panel. The masks go in
// before resetToStart, which writes the start texts into those masked fields.
Panel::Panel(std::span<const FieldSpec> fields, Interaction* ui) : specs_(fields), ui_(ui)
{
    values_.resize(specs_.size());
    for (std::size_t i = 0; i < specs_.size(); ++i)
        if (specs_[i].kind == FieldKind::Masked)
            values_[i].masked = MaskedField(QString::fromUtf8(specs_[i].mask));
    resetToStart();
}

int Panel::indexOf(const QString& name) const
{
    for (int i = 0; i < count(); ++i)
        if (name == QLatin1String(specs_[i].name))
            return i;
    return -1;
}

void Panel::resetToStart()
{
    for (std::size_t i = 0; i < specs_.size(); ++i) {
        const FieldSpec& s = specs_[i];
        const QString start = s.start ? QString::fromUtf8(s.start) : QString();
        switch (s.kind) {
        case FieldKind::Masked:
            values_[i].masked.setText(start);
            break;
        case FieldKind::Check:
            values_[i].checked = start == QLatin1String("1");
            break;
        case FieldKind::Radio:
            values_[i].item = start.isEmpty() ? -1 : start.toInt();
            break;
        }
        changed(static_cast<int>(i));
    }
}

void Panel::setText(int field, const QString& text)
{
    Value& v = values_[field];
    // Shown texts are compared, not the argument, so a text the mask renders the same way triggers
    // neither observers nor a rule.
    const QString before = v.masked.shownText();
    v.masked.setText(text);
    if (v.masked.shownText() == before)
        return;
    changed(field);
    runRule(field, FieldRule::On::Change);
}

void Panel::userEdited(int field, const MaskedField& edited)
{
    Value& v = values_[field];
    if (edited.shownText() == v.masked.shownText())
        return;
    v.masked = edited;
    v.editedSinceEnter = true;
    changed(field);
    runRule(field, FieldRule::On::Change);
}

bool Panel::leave(int field)
{
    Value& v = values_[field];
    // Only an edit since entering blocks leaving: a field that setText left incomplete can still
    // be passed through untouched.
    if (specs_[field].kind == FieldKind::Masked && v.editedSinceEnter && v.masked.firstEmptyRequired() >= 0)
        return false;
    v.editedSinceEnter = false;
    runRule(field, FieldRule::On::Exit);
    return true;
}

void Panel::setChecked(int field, bool checked)
{
    if (values_[field].checked == checked)
        return;
    values_[field].checked = checked;
    changed(field);
}

void Panel::setItem(int field, int item)
{
    // A two-item group: anything but 0 or 1 means no item is chosen.
    const int normalised = item == 0 || item == 1 ? item : -1;
    if (values_[field].item == normalised)
        return;
    values_[field].item = normalised;
    changed(field);
}

void Panel::changed(int field)
{
    for (auto& observer : observers_)
        observer(field);
}

void Panel::runRule(int field, FieldRule::On on)
{
    const auto& rule = specs_[field].rule;
    if (!rule || rule->on != on)
        return;
    // For an exit rule the reset runs the change rule, not the exit rule again.
    if (const auto correction = rule->check(plainText(field))) {
        if (ui_)
            ui_->message(correction->message);
        // The reset text always passes the rule, so this ends after one message.
        setText(field, correction->reset);
    }
}

} // namespace nx410
