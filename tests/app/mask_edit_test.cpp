// The masked edit: typing, clearing, selections and pastes go through the field's model and
// its change rule; leaving a field with an empty required position after an edit is refused.

#include "app/exception_hook.h"
#include "app/mask_edit.h"
#include "app/pin_dialog.h"
#include "app_fixture.h"
#include "systems/lars_octal/lars_octal.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace nx410::testing {
namespace {

// Custom test behind the Ruled field. No value means the text is accepted; a Correction carries
// the message to show and the text the field is reset to.
std::optional<Correction> noDigitNine(const QString& plain)
{
    // The test gets the plain text, in which an unfilled position is a blank, so an incomplete
    // entry such as "1 " passes.
    if (plain.contains(QLatin1Char('9')))
        return Correction{QStringLiteral("no nines"), QStringLiteral("1")};
    return std::nullopt;
}

// A panel of test fields covering the kinds of positions the program's masks have.
const FieldSpec kFields[] = {
    {"Frequency", FieldKind::Masked, "000.0000;1;_", "158.9625", nullptr, QRect(0, 0, 80, 21)},
    {"Group", FieldKind::Masked, ">LL;1; ", "AB", nullptr, QRect(0, 30, 40, 21)},
    {"Number", FieldKind::Masked, "999;1;0", "  1", nullptr, QRect(0, 60, 40, 21)},
    {"Ruled", FieldKind::Masked, "99;1;0", "12", nullptr, QRect(0, 90, 40, 21), nullptr, true,
     FieldRule{FieldRule::On::Change, FieldRule::Test::Custom, 0, 0, nullptr, nullptr, nullptr, &noDigitNine}},
    {"Secret", FieldKind::Masked, "AAAA;1;_", "AB12", nullptr, QRect(0, 120, 40, 21), nullptr, true, std::nullopt,
     true},
};
// The order must match kFields: each name serves as an index into the panel's fields and into
// `edits`. A field inserted in one place but not the other would make the tests act on the wrong
// widget.
enum { Frequency, Group, Number, Ruled, Secret };

class MaskEditTest : public ::testing::Test {
protected:
    // Builds one widget per field in panel order, so edits[i] is the editor of field i. The
    // widgets are handed `host` as their last argument, and `edits` merely lists them.
    void SetUp() override
    {
        ensureApplication();
        for (int i = 0; i < panel.count(); ++i)
            edits.push_back(new MaskEdit(panel, i, &hook, &host));
    }

    // Keys as the user presses them, starting with the cursor at `cursor`.
    void press(int field, int cursor, const QString& keys)
    {
        // Setting the cursor also drops any selection left by an earlier step, so the keys
        // overwrite from here instead of replacing selected text. The keys are sent straight to
        // the widget, so it needs no focus.
        edits[field]->setCursorPosition(cursor);
        QTest::keyClicks(edits[field], keys);
    }

    // The order of these members matters: `hook` is built from `ui`, and `panel` gets its address.
    // Destruction runs in reverse, so `host` goes before the panel and hook that its editors were
    // built with.
    ScriptedInteraction ui;
    ExceptionHook hook{ui};
    Panel panel{kFields, &ui};
    QWidget host;
    std::vector<MaskEdit*> edits;
};

// Each case starts from the field's start text. Number begins as "  1" and shows "001", because
// its mask shows blanks as zeros; typing 7 at position 0 gives "701". A refused key leaves both
// text and cursor alone.
TEST_F(MaskEditTest, TypingOverwritesPositionByPosition)
{
    const struct {
        int field;
        int cursor;
        const char* keys;
        const char* shown;
        int cursorAfter;
    } cases[] = {
        {Frequency, 0, "1601234", "160.1234", 8}, // the point is skipped
        {Frequency, 3, "7", "158.7625", 5}, // typing on the point goes to the next digit
        {Frequency, 0, "x", "158.9625", 0}, // refused, nothing changes
        {Frequency, 8, "1", "158.9625", 8}, // no room after the last position
        {Group, 0, "cd", "CD", 2}, // capitals where the mask says
        {Group, 0, "1", "AB", 0}, // a digit is no letter
        {Number, 0, "7", "701", 1},
        {Number, 2, " ", "000", 3}, // an optional position takes a blank
        {Secret, 1, "z9", "Az92", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Makes the cases independent of each other. Without it the second case would start from
        // "160.1234", not "158.9625".
        panel.resetToStart();
        press(c.field, c.cursor, QString::fromLatin1(c.keys));
        EXPECT_EQ(panel.shownText(c.field), QString::fromLatin1(c.shown));
        // The widget and the model must agree after each case, whether the keys were taken or
        // refused.
        EXPECT_EQ(edits[c.field]->text(), panel.shownText(c.field));
        EXPECT_EQ(edits[c.field]->cursorPosition(), c.cursorAfter);
    }
    // A character the mask does not take is dropped silently; no message reaches the user for the
    // "x" or the digit in Group.
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The cases build on one another: there is no reset, and each expected text is the starting point
// of the next, so their order matters. Clearing a position does not shift the later ones:
// "158.9625" becomes "158.962_", then "15_.962_". Delete on the point clears the digit after it,
// at position 4.
TEST_F(MaskEditTest, BackspaceAndDeleteEmptyPositions)
{
    const struct {
        int key;
        int cursor;
        const char* shown;
        int cursorAfter;
    } cases[] = {
        {Qt::Key_Backspace, 8, "158.962_", 7},
        {Qt::Key_Backspace, 4, "15_.962_", 2}, // over the point to the digit before it
        {Qt::Key_Delete, 0, "_5_.962_", 0},
        {Qt::Key_Delete, 3, "_5_._62_", 4},
        {Qt::Key_Backspace, 0, "_5_._62_", 0}, // nothing before the first position
    };
    for (const auto& c : cases) {
        edits[Frequency]->setCursorPosition(c.cursor);
        QTest::keyClick(edits[Frequency], static_cast<Qt::Key>(c.key));
        EXPECT_EQ(panel.shownText(Frequency), QString::fromLatin1(c.shown)) << c.cursor;
        EXPECT_EQ(edits[Frequency]->cursorPosition(), c.cursorAfter) << c.cursor;
    }
}

TEST_F(MaskEditTest, TypingOverASelectionEmptiesItFirst)
{
    // The start text "  1" is emptied as a whole, so the 5 lands at position 0 and the old 1 does
    // not survive at position 2.
    edits[Number]->setSelection(0, 3);
    QTest::keyClicks(edits[Number], QStringLiteral("5"));
    EXPECT_EQ(panel.shownText(Number), QStringLiteral("500"));
    // The shown text puts zeros in unfilled positions, the plain text keeps them as blanks. Shown
    // "500" therefore does not tell whether the zeros were typed; the plain text does.
    EXPECT_EQ(panel.plainText(Number), QStringLiteral("5  "));

    // The selection covers positions 2 to 5. The three digits in it are emptied while the point,
    // being part of the mask, stays.
    edits[Frequency]->setSelection(2, 4); // "8.96"
    QTest::keyClick(edits[Frequency], Qt::Key_Delete);
    EXPECT_EQ(panel.shownText(Frequency), QStringLiteral("15_.__25"));
}

// The Frequency cases run on from each other: "99" at position 4 turns the "148.0000" of the case
// before into "148.9900", and "17x.5" then replaces just the first two digits. A pasted point
// falls on the mask's own point, and text without one skips over it, so both spellings land alike.
TEST_F(MaskEditTest, PasteIsPlacedPositionByPosition)
{
    const struct {
        int field;
        int cursor;
        const char* text;
        const char* shown;
    } cases[] = {
        {Frequency, 0, "160.0125", "160.0125"},
        {Frequency, 0, "1480000", "148.0000"},
        {Frequency, 4, "99", "148.9900"},
        {Frequency, 0, "17x.5", "178.9900"}, // stops at the refused character
        {Group, 0, "pq", "PQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // This replaces the clipboard shared by the whole application, so each case has to set its
        // own text before pasting.
        QApplication::clipboard()->setText(QString::fromLatin1(c.text));
        edits[c.field]->setCursorPosition(c.cursor);
        QTest::keySequence(edits[c.field], QKeySequence::Paste);
        EXPECT_EQ(panel.shownText(c.field), QString::fromLatin1(c.shown));
    }
}

TEST_F(MaskEditTest, EditsRunTheChangeRuleAndShowItsReset)
{
    // Typing 9 over the 1 makes "92", which the rule refuses. The reset text "1" fills the first
    // position and the second is left blank, shown as 0, hence "10".
    press(Ruled, 0, QStringLiteral("9"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("no nines")});
    EXPECT_EQ(panel.shownText(Ruled), QStringLiteral("10"));
    EXPECT_EQ(edits[Ruled]->text(), QStringLiteral("10"));
}

TEST_F(MaskEditTest, ModelChangesShowAtOnce)
{
    // No key goes to the widget here; the change is made in the model and the widget has to
    // follow. Three digits fill the part before the point, and the rest shows as blanks.
    panel.setText(Frequency, QStringLiteral("150"));
    EXPECT_EQ(edits[Frequency]->text(), QStringLiteral("150.____"));
    panel.resetToStart();
    EXPECT_EQ(edits[Frequency]->text(), QStringLiteral("158.9625"));
}

TEST_F(MaskEditTest, PasswordFieldsEchoNoCharacter)
{
    EXPECT_EQ(edits[Secret]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edits[Frequency]->echoMode(), QLineEdit::Normal);
    // Compares the echo with its own first character repeated four times, which checks length and
    // uniformity without naming the style's password character.
    EXPECT_EQ(edits[Secret]->displayText(), QString(4, edits[Secret]->displayText().at(0)));
    // The field holds "AB12", so an unmasked echo would begin with A.
    EXPECT_NE(edits[Secret]->displayText().at(0), QLatin1Char('A'));
}

// Leaving a field, with focus moving for real in a shown window.
class LeaveTest : public AppTest {
protected:
    // Opens the form, runs the menu handler by name and gives the wanted field the focus. The
    // editor is looked up by the model's field name, so widget object names and model names must
    // stay the same.
    MaskEdit* showOctalField(lars_octal::Field field)
    {
        start();
        form->show();
        form->activateWindow();
        // Keyboard focus moves for real only in an active window, so the wait comes before any
        // setFocus. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        run(*form, "LarsOkltalny1Click");
        auto* edit = form->findChild<MaskEdit*>(form->systemModel(TForm1::systemIndex("okt")).name(field));
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(edit->hasFocus());
        return edit;
    }
    // Another field to move the focus to; setting the focus there is how the tests try to leave
    // the edited one.
    MaskEdit* other() { return form->findChild<MaskEdit*>(QStringLiteral("Czas_test_okt")); }
};

TEST_F(LeaveTest, EmptyRequiredPositionAfterAnEditKeepsTheFocus)
{
    MaskEdit* edit = showOctalField(lars_octal::Czas_testh_okt);
    int refusals = 0;
    QObject::connect(edit, &MaskEdit::leaveRefused, [&refusals] { ++refusals; });
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Backspace); // "_2"
    // Puts the cursor past the last position, so that finding it at 0 later shows the refusal
    // moved it to the empty position.
    edit->setCursorPosition(2);
    other()->setFocus(Qt::TabFocusReason);
    // Runs the event loop for a moment so that focus changes still queued are finished before the
    // checks.
    QTest::qWait(20);
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 0);
    // The refusal is reported by the signal alone, and the exit rule has not run yet, so no
    // message appears.
    EXPECT_TRUE(ui.messages.isEmpty());

    // Still refused the second time; once filled, the exit rule runs on leaving.
    other()->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_EQ(refusals, 2);
    EXPECT_TRUE(edit->hasFocus());
    // The 9 goes into the empty first position, where the refusal left the cursor, making "92".
    QTest::keyClicks(edit, QStringLiteral("9"));
    EXPECT_EQ(edit->text(), QStringLiteral("92"));
    other()->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_EQ(refusals, 2);
    EXPECT_TRUE(other()->hasFocus());
    // With all positions filled the field may be left. The exit rule then finds 92 above 63, shows
    // its message and corrects the text, while the focus stays with the other field.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Wartość maksymalna - 63!")});
    EXPECT_EQ(edit->text(), QStringLiteral("63"));
}

TEST_F(LeaveTest, UneditedFieldWithEmptyPositionsMayBeLeft)
{
    MaskEdit* edit = showOctalField(lars_octal::Czas_testh_okt);
    // Emptied through the model, not by the user, so the field does not count as edited and its
    // empty required positions do not hold the focus.
    form->systemModel(TForm1::systemIndex("okt")).setText(lars_octal::Czas_testh_okt, QString());
    EXPECT_EQ(edit->text(), QStringLiteral("__"));
    other()->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(other()->hasFocus());
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The PIN dialog.
TEST(PinDialogTest, CaptionSizeFieldAndButtons)
{
    ensureApplication();
    TForm2 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Podaj kod PIN"));
    EXPECT_EQ(dialog.size(), QSize(335, 108));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Wprowadź kod dostępu dla nadajnika NX410:"));
    auto* edit = dialog.findChild<MaskEdit*>(QStringLiteral("MaskEdit1"));
    // ASSERT stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("XXXX"));
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->maxLength(), 4);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    // Being the default button is what lets Enter in the field answer the dialog.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("Button2"))->text(), QStringLiteral("Anuluj"));
}

TEST(PinDialogTest, Answers)
{
    ensureApplication();
    // Each case acts on a new dialog and then reads its answer. OK gives four characters with
    // blanks for unfilled positions; cancelling and closing both give an empty text and differ by
    // kind alone.
    const struct {
        const char* name;
        std::function<void(TForm2&, MaskEdit&)> act;
        PinAnswer::Kind kind;
        const char* text;
    } cases[] = {
        {"typed",
         [](TForm2& d, MaskEdit& e) {
             // With all four positions selected, the first key empties them and typing starts at
             // position 0.
             e.setSelection(0, 4);
             QTest::keyClicks(&e, QStringLiteral("ab1*"));
             d.Button1Click();
         },
         PinAnswer::Kind::Ok, "ab1*"},
        {"untouched", [](TForm2& d, MaskEdit&) { d.Button1Click(); }, PinAnswer::Kind::Ok, "XXXX"},
        {"unfilled",
         [](TForm2& d, MaskEdit& e) {
             e.setCursorPosition(4);
             // Clears the last X, so a required position is empty after an edit, yet OK still
             // answers with "XXX ".
             QTest::keyClick(&e, Qt::Key_Backspace);
             d.Button1Click();
         },
         PinAnswer::Kind::Ok, "XXX "},
        {"enter", [](TForm2&, MaskEdit& e) { QTest::keyClick(&e, Qt::Key_Return); }, PinAnswer::Kind::Ok, "XXXX"},
        {"cancelled", [](TForm2& d, MaskEdit&) { d.Button2Click(); }, PinAnswer::Kind::Cancel, ""},
        {"closed", [](TForm2& d, MaskEdit&) { d.close(); }, PinAnswer::Kind::Closed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm2 dialog;
        // The dialog is shown, not executed, so control comes back at once and the case can act on
        // it directly.
        dialog.show();
        auto* edit = dialog.findChild<MaskEdit*>(QStringLiteral("MaskEdit1"));
        c.act(dialog, *edit);
        EXPECT_EQ(dialog.answer().kind, c.kind);
        EXPECT_EQ(dialog.answer().text, QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog.isVisible());
    }
}

// "Powtórz nowy kod PIN": the factory panel's new PIN typed again. Its field takes what the
// panel's FPIN takes (four letters or digits), starts empty and never shows what is typed.
TEST(NewPinAgainDialogTest, HiddenFieldAndAnswers)
{
    ensureApplication();
    {
        NewPinAgainDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Powtórz nowy kod PIN"));
        EXPECT_EQ(dialog.field()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.field()->maxLength(), 4);
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("NewPinAgainOk"))->isDefault());
    }
    const struct {
        const char* name;
        std::function<void(NewPinAgainDialog&, MaskEdit&)> act;
        PinAnswer::Kind kind;
        const char* text;
    } cases[] = {
        {"typed",
         [](NewPinAgainDialog& d, MaskEdit& e) {
             QTest::keyClicks(&e, QStringLiteral("K5M8"));
             d.accepted();
         },
         PinAnswer::Kind::Ok, "K5M8"},
        {"no sign",
         [](NewPinAgainDialog& d, MaskEdit& e) {
             // The sign is refused without using up a position, so M and 8 take the third and
             // fourth.
             QTest::keyClicks(&e, QStringLiteral("K5*M8"));
             d.accepted();
         },
         PinAnswer::Kind::Ok, "K5M8"},
        {"short",
         [](NewPinAgainDialog& d, MaskEdit& e) {
             // The field starts empty, so two keys leave two positions blank, and the answer pads
             // them to four characters.
             QTest::keyClicks(&e, QStringLiteral("K5"));
             d.accepted();
         },
         PinAnswer::Kind::Ok, "K5  "},
        {"enter",
         [](NewPinAgainDialog&, MaskEdit& e) {
             QTest::keyClicks(&e, QStringLiteral("AB12"));
             QTest::keyClick(&e, Qt::Key_Return);
         },
         PinAnswer::Kind::Ok, "AB12"},
        {"cancelled", [](NewPinAgainDialog& d, MaskEdit&) { d.cancelled(); }, PinAnswer::Kind::Cancel, ""},
        {"closed", [](NewPinAgainDialog& d, MaskEdit&) { d.close(); }, PinAnswer::Kind::Closed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewPinAgainDialog dialog;
        dialog.show();
        c.act(dialog, *dialog.field());
        EXPECT_EQ(dialog.answer().kind, c.kind);
        EXPECT_EQ(dialog.answer().text, QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog.isVisible());
    }
}

// A PIN of one to three characters: the field shows as many dots as characters were typed,
// and "OK" (the text with blanks for the unfilled positions) and "Anuluj" work by mouse and by
// keyboard, although the field's required positions are not all filled.
TEST(PinDialogTest, AShortPinByMouseAndKeyboard)
{
    ensureApplication();
    const auto button = [](TForm2& d, const char* name) {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    };
    // As a hand does it: the events between press and release (or between two keys) are
    // delivered, so whatever the field does on losing the focus has happened.
    const auto click = [&](TForm2& d, const char* name) {
        // The press moves the focus to the button, so the half-filled field is being left before
        // the click is complete. If it took the focus back, the click could be lost.
        QTest::mousePress(button(d, name), Qt::LeftButton);
        QCoreApplication::processEvents();
        // If the dialog has closed by now, there is no shown button left to release.
        if (d.isVisible())
            QTest::mouseRelease(button(d, name), Qt::LeftButton);
    };
    const auto key = [](TForm2& d, Qt::Key k) {
        // Asks for the focus widget at each key, so a Space after Tab goes wherever Tab really
        // moved the focus.
        QTest::keyClick(d.focusWidget(), k);
        QCoreApplication::processEvents();
    };
    const struct {
        const char* name;
        const char* typed;
        std::function<void(TForm2&)> act;
        PinAnswer::Kind kind;
        const char* text;
    } cases[] = {
        {"OK by mouse", "12", [&](TForm2& d) { click(d, "Button1"); }, PinAnswer::Kind::Ok, "12  "},
        {"Anuluj by mouse", "123", [&](TForm2& d) { click(d, "Button2"); }, PinAnswer::Kind::Cancel, ""},
        {"OK by Tab and Space", "7",
         [&](TForm2& d) {
             key(d, Qt::Key_Tab);
             key(d, Qt::Key_Space);
         },
         PinAnswer::Kind::Ok, "7   "},
        {"Anuluj by Tab, Tab and Space", "7a",
         [&](TForm2& d) {
             // The first Tab reaches OK and the second reaches Anuluj, so this case also fixes the
             // tab order.
             key(d, Qt::Key_Tab);
             key(d, Qt::Key_Tab);
             key(d, Qt::Key_Space);
         },
         PinAnswer::Kind::Cancel, ""},
        {"OK by Enter", "12b", [&](TForm2& d) { key(d, Qt::Key_Return); }, PinAnswer::Kind::Ok, "12b "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm2 dialog;
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        MaskEdit* edit = dialog.field();
        // The keyboard cases start from the field; if something else had the focus, Tab would
        // count from the wrong place.
        ASSERT_EQ(dialog.focusWidget(), edit);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        const int typed = static_cast<int>(qstrlen(c.typed));
        // Typing replaces the starting "XXXX" as a whole: after "12" the text has two characters,
        // not "12XX". The field's own text leaves off the blanks, while the answer checked below
        // is padded to "12  ".
        EXPECT_EQ(edit->text().size(), typed) << "one dot per character typed";
        EXPECT_EQ(edit->displayText().size(), typed);
        c.act(dialog);
        EXPECT_EQ(dialog.answer().kind, c.kind);
        EXPECT_EQ(dialog.answer().text, QString::fromLatin1(c.text));
        EXPECT_FALSE(dialog.isVisible());
    }
}

} // namespace
} // namespace nx410::testing
