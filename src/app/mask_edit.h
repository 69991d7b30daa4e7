#pragma once
// A line edit that shows one masked field of a Panel and edits it the way an installer's
// masked field works: typing overwrites position by position (fixed characters are skipped,
// letters become capitals where the mask says), Backspace and Delete empty positions, a
// selection is emptied before typing, a paste is placed position by position. Every edit goes
// to the Panel as the user's edit, so its change rule runs; leaving the field asks the Panel,
// and a field with an empty required position after an edit keeps the focus with a beep and
// the cursor on that position. Whatever changes the field's value (a rule, a loaded file)
// shows at once.

#include <QLineEdit>

namespace nx410 {

class ExceptionHook;
class MaskedField;
class Panel;

class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // `hook` takes failures of the field's exit rule; it may be null (the PIN dialog).
    MaskEdit(Panel& panel, int field, ExceptionHook* hook, QWidget* parent = nullptr);

    Panel& panel() { return panel_; }
    int field() const { return field_; }

    // Shows the model's text again, keeping the cursor where it was.
    void refresh();
    // Places text position by position from the cursor (or the selection's start).
    void pasteText(const QString& text);
    // Lets the field be left with required positions empty (the PIN dialog's field, whose
    // OK sends unfilled positions as blanks).
    void setMayLeaveIncomplete(bool may) { mayLeaveIncomplete_ = may; }
    // What the line edit holds: the shown text; for a password field only up to the last
    // filled position, so its dots tell how many characters were typed.
    QString fieldText() const;

signals:
    // The field refused to be left; the focus comes back to it.
    void leaveRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void typeCharacter(QChar c);
    void clearRange(bool backwards);
    // Empties the selected positions in `edited`; returns the selection's start or -1.
    int clearSelection(MaskedField& edited) const;
    void commit(const MaskedField& edited, int cursor);

    Panel& panel_;
    int field_;
    ExceptionHook* hook_;
    bool returning_ = false; // the focus comes back after a refused leave
    bool mayLeaveIncomplete_ = false;
};

} // namespace nx410
