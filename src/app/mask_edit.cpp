/*
 * Turns keys, input method text, pastes and focus changes into edits of one field whose value
 * lives in the Panel. An edit works on a copy of the panel's MaskedField and reaches the panel
 * only through commit(), which then redraws from what the panel holds. The line edit's text is
 * thus just a picture of the model, and refresh() rewrites it when the two differ. Gaining and
 * losing focus call the panel's enter() and leave(), with returning_ carrying a refused leave over
 * to the focus event that follows.
 */
#include "app/mask_edit.h"

#include "app/exception_hook.h"
#include "systems/panel.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace nx410 {

MaskEdit::MaskEdit(Panel& panel, int field, ExceptionHook* hook, QWidget* parent)
    : QLineEdit(parent), panel_(panel), field_(field), hook_(hook)
{
    const FieldSpec& row = panel_.fieldSpec(field_);
    setObjectName(QString::fromUtf8(row.name));
    setMaxLength(panel_.masked(field_).length());
    setDragEnabled(false);
    setAcceptDrops(false);
    // The echo mode has to be set before the first setText(), since fieldText() trims its result
    // only in password mode.
    if (row.password)
        setEchoMode(QLineEdit::Password);
    QLineEdit::setText(fieldText());
    panel_.onChanged([this](int changed) {
        if (changed == field_)
            refresh();
    });
    // Anything that reaches the text past the mask (a middle-click paste, a drop) is undone.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (text() != fieldText())
            refresh();
    });
}

QString MaskEdit::fieldText() const
{
    QString shown = panel_.shownText(field_);
    if (echoMode() != QLineEdit::Password)
        return shown;
    const MaskedField& masked = panel_.masked(field_);
    int filled = masked.length();
    // Only the tail is trimmed: with six editable positions and the first two filled the result
    // has 2 characters, but with only positions 0 and 2 filled it has 3, the gap included.
    while (filled > 0 && (masked.isLiteral(filled - 1) || masked.isEmpty(filled - 1)))
        --filled;
    return shown.left(filled);
}

void MaskEdit::refresh()
{
    const QString shown = fieldText();
    if (text() == shown)
        return;
    // setText() sends the cursor to the end, so it is saved here and capped afterwards, as a
    // password text can get shorter.
    const int cursor = cursorPosition();
    QLineEdit::setText(shown);
    setCursorPosition(std::min(cursor, static_cast<int>(shown.size())));
}

// Works on the caller's copy, so the panel sees nothing until commit(). The -1 keeps "no
// selection" apart from a selection starting at 0.
int MaskEdit::clearSelection(MaskedField& edited) const
{
    if (!hasSelectedText())
        return -1;
    const int start = selectionStart();
    const int end = start + selectionLength();
    for (int i = start; i < end; ++i)
        edited.clear(i);
    return start;
}

void MaskEdit::commit(const MaskedField& edited, int cursor)
{
    // The panel comes first because its rules may alter the value that refresh() then shows.
    // deselect() is needed on its own, as refresh() returns early when the text is unchanged.
    panel_.userEdited(field_, edited);
    refresh();
    deselect();
    setCursorPosition(std::clamp(cursor, 0, static_cast<int>(text().size())));
}

void MaskEdit::typeCharacter(QChar c)
{
    MaskedField edited = panel_.masked(field_);
    const int selected = clearSelection(edited);
    // With the cursor on the point of "158.9625" (position 3), a digit goes to position 4 and the
    // cursor ends on 5.
    const int pos = edited.nextEditable(selected >= 0 ? selected : cursorPosition());
    bool accepted = false;
    if (pos < edited.length()) {
        if (c == QLatin1Char(' ') && !edited.isRequired(pos)) {
            // An optional position takes a blank: it becomes empty.
            edited.clear(pos);
            accepted = true;
        } else {
            accepted = edited.type(pos, c);
        }
    }
    // Dropping the copy also drops the emptied selection, so a refused key changes nothing.
    if (!accepted) {
        QApplication::beep();
        return;
    }
    commit(edited, edited.nextEditable(pos + 1));
}

void MaskEdit::clearRange(bool backwards)
{
    MaskedField edited = panel_.masked(field_);
    int cursor = clearSelection(edited);
    if (cursor < 0) {
        if (backwards) {
            cursor = edited.previousEditable(cursorPosition());
            if (cursor < 0)
                return;
        } else {
            const int pos = edited.nextEditable(cursorPosition());
            if (pos >= edited.length())
                return;
            // Delete leaves the cursor on the position it emptied, while Backspace moves it back
            // to the one it emptied.
            cursor = pos;
        }
        edited.clear(cursor);
    }
    commit(edited, cursor);
}

void MaskEdit::pasteText(const QString& text)
{
    MaskedField edited = panel_.masked(field_);
    const int selected = clearSelection(edited);
    int pos = selected >= 0 ? selected : cursorPosition();
    for (const QChar c : text) {
        if (pos >= edited.length())
            break;
        // The mask's own fixed characters in the pasted text ("158.9625") fall on their places.
        if (edited.isLiteral(pos) && edited.shownText()[pos] == c) {
            ++pos;
            continue;
        }
        // Text without the fixed characters fits too: in "1589625" the 9 meets the point at
        // position 3 and goes on to 4.
        pos = edited.nextEditable(pos);
        if (pos >= edited.length())
            break;
        if (c == QLatin1Char(' ') && !edited.isRequired(pos)) {
            edited.clear(pos);
        } else if (!edited.type(pos, c)) {
            // Unlike a refused key, a refused character only ends the paste: what was placed
            // before it, and the emptied selection, are still committed.
            QApplication::beep();
            break;
        }
        ++pos;
    }
    commit(edited, edited.nextEditable(pos));
}

void MaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (echoMode() == QLineEdit::Normal)
            copy();
        // Without a selection clearRange() would empty the position at the cursor, which a cut
        // must not do.
        if (hasSelectedText())
            clearRange(false);
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;
    switch (event->key()) {
    case Qt::Key_Backspace:
        clearRange(true);
        return;
    case Qt::Key_Delete:
        clearRange(false);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // The window's (or the dialog's) default and cancel buttons take these.
        event->ignore();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && typed.size() == 1 && typed[0].isPrint()) {
        typeCharacter(typed[0]);
        return;
    }
    // Moving, selecting, copying; whatever else edits is undone by textEdited.
    QLineEdit::keyPressEvent(event);
    if (text() != fieldText())
        refresh();
}

void MaskEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // The base handler is not called, so committed text passes the mask one character at a time.
    for (const QChar c : event->commitString())
        typeCharacter(c);
    event->accept();
}

void MaskEdit::focusInEvent(QFocusEvent* event)
{
    // Coming back after a refused leave, or from a message box, is no new entry: the edit
    // that made the field unleavable still counts.
    const bool fromElsewhere =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if (!returning_ && !fromElsewhere)
        panel_.enter(field_);
    returning_ = false;
    QLineEdit::focusInEvent(event);
}

void MaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Another window (a message box, a menu) taking the focus is not leaving the field; nor is
    // the field being hidden or disabled with its panel or window.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || !isVisible() ||
        !isEnabled())
        return;
    bool mayLeave = true;
    // leave() stands first so that the panel's exit rule runs even when the field may be left
    // incomplete. If the rule fails inside the hook, mayLeave stays true and the focus moves on.
    const auto leave = [this, &mayLeave] { mayLeave = panel_.leave(field_) || mayLeaveIncomplete_; };
    if (hook_)
        hook_->guard(leave);
    else
        leave();
    if (mayLeave)
        return;
    QApplication::beep();
    setCursorPosition(std::max(0, panel_.masked(field_).firstEmptyRequired()));
    returning_ = true;
    emit leaveRefused();
    // The focus is still moving during this event, so taking it back waits for the event loop. The
    // cursor position is worked out again then, as the value may have changed meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isEnabled()) {
            const int cursor = std::max(0, panel_.masked(field_).firstEmptyRequired());
            setFocus(Qt::OtherFocusReason);
            deselect();
            setCursorPosition(cursor);
        } else {
            // The field cannot take the focus back, so its next focus counts as a new entry.
            returning_ = false;
        }
    });
}

void MaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Replaces the standard menu so that pasting goes through pasteText() and a password cannot be
    // copied.
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Kopiuj"), this, &QLineEdit::copy);
    copyAction->setEnabled(hasSelectedText() && echoMode() == QLineEdit::Normal);
    QAction* pasteAction =
        menu.addAction(QStringLiteral("Wklej"), this, [this] { pasteText(QApplication::clipboard()->text()); });
    pasteAction->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    menu.exec(event->globalPos());
}

} // namespace nx410
