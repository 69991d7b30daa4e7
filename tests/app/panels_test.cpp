// The window's panels: switching, "Anuluj", the captions, settings files through the scripted
// dialogs, the port panel, the working-frequency and factory panels' own handlers.

#include "frequency/factory_fields.h"
#include "app/field_widgets.h"
#include "app/pin_dialog.h"
#include "app/port_chooser.h"
#include "app/qt_interaction.h"
#include "app/system_panel.h"
#include "app/window_font.h"
#include "app_fixture.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QWindow>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

namespace nx410::testing {
namespace {

using MenuHandler = const char*;

// A menu handler paired with the object name of the group box that must be the one showing after
// it ran.
struct ShowCase {
    std::string name;
    std::string panel;
};

// Each system's menu choice, then the other panels' menu items.
std::vector<ShowCase> showCases()
{
    // The system part is built from allSystems(), so a system added to the table joins the tests
    // that walk this list without an edit here.
    std::vector<ShowCase> cases;
    for (const SystemSpec* sys : allSystems())
        cases.push_back({sys->menuHandler, sys->groupBox});
    // These three panels belong to no SystemSpec, so their handlers and group boxes are written
    // out by hand.
    cases.insert(cases.end(),
                 {{"Wybr1Click", "GroupBox4"}, {"Programowanie1Click", "GroupBox8"}, {"Opcje2Click", "GroupBox7"}});
    return cases;
}
// Built while the program's globals are initialised, before a test or its fixture runs, so
// showCases() and allSystems() must not depend on anything a test sets up.
const std::vector<ShowCase> kShowCases = showCases();

// The index is looked up by the system's id, so the tests that use it do not depend on the order
// of the system table.
int okt() { return TForm1::systemIndex("okt"); }

// Runs every ordered pair of handlers on one window, a handler followed by itself included. With n
// systems that is (n + 3) squared pairs, so a panel left showing by a particular predecessor is
// found and named in the trace.
TEST_F(AppTest, EveryShowingHandlerLeavesOnlyItsPanelVisible)
{
    start({kTestSwitch});
    for (const ShowCase& first : kShowCases) {
        for (const ShowCase& second : kShowCases) {
            SCOPED_TRACE(first.name + " then " + second.name);
            run(*form, first.name.c_str());
            run(*form, second.name.c_str());
            EXPECT_EQ(shownPanels(), QStringList{QString::fromStdString(second.panel)});
        }
    }
    // Checked once after all pairs: the list is not cleared in between, so a message from any of
    // them would still be in it.
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The handlers are reached here through the menu's QAction objects, which tests their connections
// as well. A wrongly wired item fails here even when its handler works by name.
TEST_F(AppTest, MenuItemsTriggerTheirHandlers)
{
    start({kTestSwitch});
    for (const ShowCase& c : kShowCases) {
        QString itemName = QString::fromStdString(c.name);
        // An item carries its handler's name without the suffix: "LarsOkltalny1Click" becomes
        // "LarsOkltalny1".
        itemName.chop(5); // "Click"
        auto* item = find<QAction>(itemName);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(shownPanels(), QStringList{QString::fromStdString(c.panel)}) << c.name;
    }
    // This item shows no panel but a message. As nothing cleared the list before it, a count of
    // one also means that the panel items above gave no message.
    find<QAction>(QStringLiteral("Informacje1"))->trigger();
    EXPECT_EQ(ui.messages.size(), 1);
}

// The handlers by the names the documentation gives them: every one is there once, each
// names the operation and the system or field it acts on, and every "...Click" names a control.
TEST_F(AppTest, NamedHandlersAreInOneTable)
{
    // A row sets either the method without an argument (second member) or the one that takes a
    // number (third member). The first member stays empty because the check compares only the two
    // method pointers; the row's own name does the lookup.
    const struct {
        const char* name;
        NamedHandler operation; // the window's method it runs
        const char* system; // or null
        // The number of the frequency field for an exit handler, or -1 for a handler that needs no
        // argument.
        int field; // with no system
    } cases[] = {
        {"LarsOkltalny1Click", {{}, nullptr, &TForm1::selectSystem}, "okt", -1},
        {"Button1Click", {{}, nullptr, &TForm1::programSystem}, "okt", -1},
        {"Button3Click", {{}, nullptr, &TForm1::cancelSystem}, "okt", -1},
        {"Button15Click", {{}, nullptr, &TForm1::loadSettingsFile}, "okt", -1},
        {"Button16Click", {{}, nullptr, &TForm1::saveSettingsFile}, "okt", -1},
        {"Zapis_okt", {{}, nullptr, &TForm1::writeSettings}, "okt", -1},
        {"Odczyt_okt", {{}, nullptr, &TForm1::readSettings}, "okt", -1},
        {"LARSDecymalny1Click", {{}, nullptr, &TForm1::selectSystem}, "dec", -1},
        {"Button4Click", {{}, nullptr, &TForm1::cancelSystem}, "dec", -1},
        {"Button5Click", {{}, nullptr, &TForm1::programSystem}, "vis", -1},
        {"Button23Click", {{}, nullptr, &TForm1::loadSettingsFile}, "vis", -1},
        {"Zapis_vis", {{}, nullptr, &TForm1::writeSettings}, "vis", -1},
        {"CenturionNR4K31Click", {{}, nullptr, &TForm1::selectSystem}, "nok", -1},
        {"Button20Click", {{}, nullptr, &TForm1::saveSettingsFile}, "nok", -1},
        {"Button11Click", {{}, nullptr, &TForm1::programSystem}, "mul", -1},
        {"Odczyt_mul", {{}, nullptr, &TForm1::readSettings}, "mul", -1},
        {"Wybr1Click", {{}, &TForm1::showWorkingFrequencyPanel}, nullptr, -1},
        {"Button7Click", {{}, &TForm1::setWorkingFrequency}, nullptr, -1},
        {"Button25Click", {{}, &TForm1::programFrequenciesAndPin}, nullptr, -1},
        {"FcExit", {{}, nullptr, &TForm1::leaveFrequencyField}, nullptr, factory_fields::Fc},
        {"Button13Click", {{}, &TForm1::choosePort}, nullptr, -1},
        {"FormClose", {{}, &TForm1::FormClose}, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NamedHandler* h = findHandler(QString::fromLatin1(c.name));
        ASSERT_NE(h, nullptr);
        // Both pointers are compared, so the entry must also leave the kind it does not use null,
        // as the row does.
        EXPECT_TRUE(h->run == c.operation.run && h->runFor == c.operation.runFor);
        // One argument serves both uses: "Zapis_vis" must carry the index of "vis", "FcExit" the
        // field number Fc, and "FormClose" -1.
        EXPECT_EQ(h->argument, c.system ? TForm1::systemIndex(c.system) : c.field);
    }
    // An unknown name gives null, not some default entry.
    EXPECT_EQ(findHandler(u"Button99Click"), nullptr);

    // Seven per system (menu choice, four buttons, writer, reader) and the window's own.
    QStringList names;
    for (const NamedHandler& h : namedHandlers())
        names << h.name;
    // A new window handler that belongs to no system changes the 16; a new system changes only the
    // size of the table. The count is taken before the duplicates are removed.
    EXPECT_EQ(names.size(), 7 * static_cast<int>(allSystems().size()) + 16);
    // Works on the list in place, so the next comparison holds only if no name was dropped, that
    // is, if no two handlers share one.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), static_cast<int>(namedHandlers().size())) << "a name twice";

    start({kTestSwitch});
    // Panels are otherwise made at their first showing, and the buttons looked up below would not
    // exist yet.
    makeAllPanels();
    for (const NamedHandler& h : namedHandlers()) {
        // Writers, readers, field exits and "FormClose" have no control of their own name and are
        // passed over.
        if (!h.name.endsWith(QLatin1String("Click")))
            continue;
        // Menu handlers match a QAction and button handlers a QPushButton, so either kind is
        // accepted: "Button3Click" needs a control called "Button3".
        const QString control = h.name.chopped(5);
        EXPECT_TRUE(form->findChild<QPushButton*>(control) || form->findChild<QAction*>(control))
            << h.name.toStdString();
    }
    // Running an unknown name is refused with false.
    EXPECT_FALSE(form->handle(u"Button99Click"));
}

// Nothing but the work area's two labels is made at start; a panel's widgets come with its
// first showing, and stay.
TEST_F(AppTest, PanelsAreMadeWhenFirstShown)
{
    start({kTestSwitch});
    EXPECT_TRUE(form->builtPanels().empty());
    // Counts group boxes in the whole widget tree, so one made early but left out of builtPanels()
    // would be found too.
    EXPECT_EQ(form->findChildren<QGroupBox*>().size(), 0);
    run(*form, "LarsOkltalny1Click");
    ASSERT_EQ(form->builtPanels().size(), 1u);
    EXPECT_EQ(form->builtPanels()[0]->objectName(), QStringLiteral("GroupBox1"));
    // The address is kept to tell at the end whether the second showing used this same widget or
    // made a new one.
    QWidget* first = form->builtPanels()[0];
    run(*form, "Opcje2Click");
    run(*form, "LarsOkltalny1Click");
    // Three showings, two panels: GroupBox1 and GroupBox7. A panel made again on return would give
    // three.
    EXPECT_EQ(form->builtPanels().size(), 2u);
    // A panel rebuilt under the same name would pass a lookup by name alone, so the pointers are
    // compared.
    EXPECT_EQ(form->findChild<QGroupBox*>(QStringLiteral("GroupBox1")), first);
}

// Every caption is the window's own, as the desktop gets it: the application sets no display
// name (Qt would append it to every title); the desktop finds the launcher, and with it the
// name and icon, through the desktop file name; the windows carry the program's icon.
TEST_F(AppTest, EveryWindowsCaptionIsExactlyItsOwn)
{
    // Qt returns the application name when no display name was set, so equality is how an unset
    // display name shows.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName()) << "no display name";
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("pl.marvek.nx410"));
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());

    start();
    // A widget has no QWindow before its native window is made, so it must be shown before
    // windowHandle() can be used.
    form->show();
    ASSERT_NE(form->windowHandle(), nullptr);
    // The title is read from the QWindow, the side that faces the desktop, where an addition by Qt
    // would be visible.
    EXPECT_EQ(form->windowHandle()->title(), kPlainTitle);
    EXPECT_FALSE(form->windowIcon().isNull());

    TForm2 pin(form.get());
    pin.show();
    EXPECT_EQ(pin.windowHandle()->title(), QStringLiteral("Podaj kod PIN"));

    // Runs once for the open dialog and once for the save dialog.
    for (const bool save : {false, true}) {
        const auto dialog = QtInteraction::fileDialog(
            form.get(), {QStringLiteral("oktalny|*.okt"), QStringLiteral("okt"), dir.path(), QStringLiteral("default")},
            save);
        dialog->show();
        // Both titles must agree: the one the widget was given and the one its native window
        // carries.
        EXPECT_EQ(dialog->windowHandle()->title(), dialog->windowTitle()) << save;
        EXPECT_FALSE(dialog->windowTitle().contains(QLatin1String("MARVEK"))) << save;
        dialog->close();
    }
}

// One face at one size for every caption, and every caption fits its place.
TEST_F(AppTest, EveryCaptionFitsAtOneSize)
{
    start();
    makeAllPanels();
    // QFontInfo tells which font the system really matched, while QFont only repeats what was
    // asked for. A substituted face therefore shows up in the comparisons below.
    const QString family = QFontInfo(form->font()).family();
    EXPECT_EQ(family, QFontInfo(windowFontFor(1.0)).family()) << "scripts/install-deps installs fonts-wine";
    std::vector<QWidget*> containers = form->builtPanels();
    // The work area is not one of the panels made on demand, so it is added by hand to have its
    // own two labels checked.
    containers.push_back(find<QWidget>(QStringLiteral("Panel1")));
    for (QWidget* container : containers)
        EXPECT_EQ(overflowingCaptions(container).join(", ").toStdString(), "") << container->objectName().toStdString();
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QCheckBox*>(w))
            continue;
        if (w->objectName().endsWith(QLatin1String("Device")) || w->parent() == form->statusBar())
            continue; // the port panel's device names; the status bar's panels
        EXPECT_EQ(QFontInfo(w->font()).pixelSize(), kWindowFontPixelSize) << w->objectName().toStdString();
        EXPECT_EQ(QFontInfo(w->font()).family(), family) << w->objectName().toStdString();
        // In Qt a stretch of 0 means none was requested and 100 means unstretched. Either way the
        // letters keep their natural width, so no caption was squeezed to fit.
        EXPECT_TRUE(w->font().stretch() == 0 || w->font().stretch() == 100) << w->objectName().toStdString();
    }
}

TEST_F(AppTest, MenuTextsInOrder)
{
    start();
    QStringList tops;
    // The texts are compared as one list, so a missing, additional or misplaced menu fails as well
    // as a wrong word.
    for (QAction* a : form->menuBar()->actions())
        tops << a->text();
    EXPECT_EQ(tops,
              (QStringList{QStringLiteral("Wybór systemu"), QStringLiteral("Częstotliwość"), QStringLiteral("Opcje"),
                           QStringLiteral("Informacje"), QStringLiteral("Dziennik")}));
    QStringList systems;
    for (QAction* a : form->menuBar()->actions().first()->menu()->actions())
        systems << a->text();
    QStringList expected;
    // An empty menuItem means the entry is made from the caption with "NX410 - " in front. The
    // first character is read directly, so menuItem must point to a string, if only an empty one,
    // and never be null.
    for (const SystemSpec* s : allSystems())
        expected << (*s->menuItem ? QString::fromUtf8(s->menuItem)
                                  : QStringLiteral("NX410 - ") + QString::fromUtf8(s->caption));
    // The menu must list the systems in the order of allSystems().
    EXPECT_EQ(systems, expected);
    QStringList frequency;
    for (QAction* a : form->menuBar()->actions()[1]->menu()->actions())
        frequency << a->text();
    EXPECT_EQ(frequency,
              (QStringList{QStringLiteral("Wybór częstotliwości"), QStringLiteral("Programowanie częstotliwości")}));
}

TEST_F(AppTest, WindowLayout)
{
    start();
    makeAllPanels();
    // Shown so that the menu bar, work area and status bar have been laid out before their
    // geometry is read.
    form->show();
    EXPECT_EQ(form->font(), QApplication::font());
    EXPECT_EQ(find<QWidget>(QStringLiteral("Panel1"))->size(), QSize(569, 449));
    // Sized to its contents: the work area with the same margin on every side, the status bar
    // right below it and the window's edge right below that.
    const QRect work(find<QWidget>(QStringLiteral("Panel1"))->mapTo(form.get(), QPoint(0, 0)), QSize(569, 449));
    const QRect status = form->statusBar()->geometry();
    // The work area and its two margins: 5 + 569 + 5 = 579.
    EXPECT_EQ(form->width(), 579);
    EXPECT_EQ(work.left(), 5);
    // QRect::right() is the last column inside the rectangle, here 5 + 569 - 1 = 573. The columns
    // to its right are 579 - 1 - 573 = 5, hence the extra 1.
    EXPECT_EQ(form->width() - 1 - work.right(), 5);
    // bottom() is likewise the last row inside, so the 1 is taken off to count only the clear rows
    // between menu bar and work area.
    EXPECT_EQ(work.top() - form->menuBar()->geometry().bottom() - 1, 5);
    EXPECT_LE(status.top() - work.bottom() - 1, 3);
    // The status bar's last row is the window's last row: nothing lies beneath it.
    EXPECT_EQ(status.bottom() + 1, form->height());
    auto* label3 = find<QLabel>(QStringLiteral("Label3"));
    EXPECT_EQ(label3->text(), QStringLiteral("Program ustawienia nadajnika NX410"));
    EXPECT_TRUE(label3->font().bold());
    EXPECT_EQ(label3->pos(), QPoint(64, 56));
    auto* label4 = find<QLabel>(QStringLiteral("Label4"));
    EXPECT_EQ(label4->text(), QStringLiteral("Przed programowaniem ustaw nadajnik w tryb programowania."));
    EXPECT_EQ(label4->pos(), QPoint(64, 90));
    EXPECT_EQ(form->statusBar()->objectName(), QStringLiteral("StatusBar1"));
    EXPECT_EQ(form->statusBar()->height(), 21);
    const int widths[3] = {400, 100, 50};
    // The status bar's sections are labels numbered from 0, "StatusBar1Panel0" to
    // "StatusBar1Panel2".
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(find<QLabel>(QStringLiteral("StatusBar1Panel%1").arg(i))->width(), widths[i]);
    EXPECT_EQ(form->menuBar()->objectName(), QStringLiteral("MainMenu1"));

    const struct {
        const char* name;
        QRect place;
    } boxes[] = {
        {"GroupBox1", {16, 16, 537, 425}},
        {"GroupBox4", {48, 40, 473, 213}},
        {"GroupBox8", {48, 40, 473, 393}},
        {"GroupBox7", {48, 40, 473, 165}},
    };
    // Places are relative to the parent widget. GroupBox1 stands for the system panels here; the
    // other three are the panels without a system.
    for (const auto& b : boxes)
        EXPECT_EQ(find<QGroupBox>(QString::fromLatin1(b.name))->geometry(), b.place) << b.name;
    for (const SystemSpec* s : allSystems())
        EXPECT_EQ(find<QGroupBox>(QString::fromUtf8(s->groupBox))->title(), QString::fromUtf8(s->caption));
}

// The topmost row of `image` with a dark pixel: where a line of digits or capitals begins.
// -1 when it holds no ink.
int inkTop(const QImage& image)
{
    // Scans row by row from the top, so the first hit is the topmost one. The limit of 110 on the
    // 0 to 255 grey scale takes dark strokes and passes over the pale pixels of smoothed edges.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                return y;
    return -1;
}

// The leftmost and rightmost columns of `image` drawn in anything clearly darker or lighter
// than its background, the colour of its top left pixel ({-1, -1}: nothing drawn). Grey
// (disabled) text counts.
std::pair<int, int> inkColumns(const QImage& image)
{
    // The top left pixel must be free of drawing, as every other pixel is judged by its difference
    // from it.
    const int background = qGray(image.pixel(0, 0));
    int first = -1, last = -1;
    // Goes column by column and leaves a column at its first differing pixel. Ink in columns 3, 4
    // and 9 gives {3, 9}; gaps between them are not reported.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (std::abs(qGray(image.pixel(x, y)) - background) > 40) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Every caption of every system panel stands with its top at its place, as drawn: the label
// begins there and its line of text at the label's top, so a capital's ink begins where the
// face puts it below a line's top ("Numer systemu:" placed at 32 inks from 34 in the bitmap
// face). The caption is drawn with a digit in place of its text, as the face's capitals stand.
TEST_F(AppTest, EveryCaptionStandsWithItsTopAtItsPlace)
{
    start();
    makeAllPanels();
    // Counted so that the test cannot pass by finding no labels at all; see the check at the end.
    int captions = 0;
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        auto* panel = find<QGroupBox>(QString::fromUtf8(sys->groupBox));
        for (const LabelSpec& l : sys->labels) {
            SCOPED_TRACE(l.name);
            auto* label = panel->findChild<QLabel*>(QString::fromUtf8(l.name));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->pos(), l.at);
            // Where a line's top puts a digit's ink in this font.
            QImage line(40, 40, QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so it is filled before anything is drawn or
            // measured.
            line.fill(Qt::white);
            {
                // The block ends the painter before the image is read below.
                QPainter painter(&line);
                painter.setFont(label->font());
                painter.setPen(Qt::black);
                // Drawn at the top of the rectangle, so inkTop() of this image is the distance
                // from a line's top to a digit's ink in the label's own font.
                painter.drawText(line.rect(), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("0"));
            }
            // The label belongs to the window under test, so its caption is kept and put back
            // after the picture is taken.
            const QString caption = label->text();
            label->setText(QStringLiteral("0"));
            // grab() renders the widget itself, with its own alignment and margins, and needs no
            // window on the screen.
            const QImage drawn = label->grab().toImage();
            label->setText(caption);
            // Without ink the result is -1. Two blank images would agree below and prove nothing,
            // so the reference must have some.
            ASSERT_GE(inkTop(line), 0);
            // Both sides are rows of the panel: where the label really puts the ink, and where the
            // table's place plus the font's own offset says it belongs.
            EXPECT_EQ(label->y() + inkTop(drawn), l.at.y() + inkTop(line));
            ++captions;
        }
    }
    EXPECT_GT(captions, 100);
}

// A check box with its caption on the left draws the caption from the control's left edge and
// the box at its right edge, whatever room lies between them: on every panel, as drawn.
TEST_F(AppTest, CheckBoxCaptionsStartAtTheControlsLeftEdgeAndTheBoxEndsAtItsRight)
{
    start({kTestSwitch});
    makeAllPanels();
    // Counts only the boxes that have a caption, as the others leave the loop before the caption
    // checks.
    int boxes = 0;
    for (QWidget* panel : form->builtPanels()) {
        for (auto* box : panel->findChildren<QCheckBox*>()) {
            SCOPED_TRACE(box->objectName().toStdString());
            const QImage drawn = box->grab().toImage();
            const auto [first, last] = inkColumns(drawn);
            // A first column of -1 means the control drew nothing.
            ASSERT_GE(first, 0);
            // Columns run from 0 to width - 1, so in a control 100 wide the last drawn column must
            // be 97, 98 or 99.
            EXPECT_GE(last, box->width() - 3) << "the box stands off the control's right edge";
            if (box->text().isEmpty())
                continue;
            ++boxes;
            // The caption's first letter starts at the left edge (within the face's bearing).
            EXPECT_LE(first, 1) << "the caption starts " << first << " pixels in";
            // A click on the caption toggles the box, as on the box itself.
            const bool before = box->isChecked();
            // A disabled box does not react to the mouse, so only its drawing is checked.
            if (box->isEnabled()) {
                // The point lies just inside the caption's first letter, found from the drawn
                // image and not from a fixed position.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(first + 2, box->height() / 2));
                EXPECT_NE(box->isChecked(), before);
                // This click lands on the box at the right. As the second toggle it also puts the
                // state back, so the panel is left as it was found.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
                EXPECT_EQ(box->isChecked(), before);
            }
        }
    }
    EXPECT_GE(boxes, 5);
}

// The lowest row of `image` drawn across most of its width: a group box's lower frame line.
int lowerFrameLine(const QImage& image)
{
    // Searches upwards from the bottom and takes the first row dark across more than four fifths
    // of the width. For a width of 473 the limit is 473 * 4 / 5 = 378 in whole numbers, so 379
    // dark pixels are needed; a line of text or a narrow control stays below that.
    for (int y = image.height() - 1; y >= 0; --y) {
        int drawn = 0;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++drawn;
        if (drawn > image.width() * 4 / 5)
            return y;
    }
    // No row qualified; the caller must rule this out before using the result as a position.
    return -1;
}

// No control touches its panel's lower frame: at least one clear row of pixels between the
// lowest row of every panel (MILCOL D's codes at 400 among them) and the frame line, as drawn.
TEST_F(AppTest, EveryPanelsLastRowClearsItsLowerFrame)
{
    start({kTestSwitch});
    makeAllPanels();
    std::vector<QWidget*> panels = form->builtPanels();
    panels.push_back(find<QWidget>(QStringLiteral("GroupBoxPortAdditions")));
    for (QWidget* panel : panels) {
        SCOPED_TRACE(panel->objectName().toStdString());
        const int frame = lowerFrameLine(panel->grab().toImage());
        // Refuses both -1 and a line in the upper half, which could be the top of the frame and
        // would make the comparison below meaningless.
        ASSERT_GT(frame, panel->height() / 2);
        int lowest = -1;
        // Only direct children: geometry() is relative to a widget's own parent, so the rows of
        // deeper widgets could not be compared with the panel's frame line.
        for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden())
                lowest = std::max(lowest, w->geometry().bottom());
        // With the frame line at 390 the lowest control may end at 388, which leaves row 389
        // clear.
        EXPECT_LT(lowest, frame - 1) << "lowest control ends at " << lowest << ", frame line at " << frame;
    }
}

TEST_F(AppTest, SystemPanelHasItsFieldsAndButtonsFromTheTable)
{
    start();
    makeAllPanels();
    // One system is checked in full against its table: each field, label and button by name, place
    // and text.
    const SystemSpec& sys = lars_octal::kSystem;
    auto* panel = find<QGroupBox>(QString::fromUtf8(sys.groupBox));
    ASSERT_NE(panel, nullptr);
    for (const FieldSpec& field : sys.fields) {
        auto* w = panel->findChild<QWidget*>(QString::fromUtf8(field.name));
        ASSERT_NE(w, nullptr) << field.name;
        EXPECT_EQ(w->geometry(), field.place) << field.name;
        EXPECT_EQ(w->isEnabled(), field.enabled) << field.name;
        // A hint may be null in the table, which must come out as an empty tool tip.
        EXPECT_EQ(w->toolTip(), field.hint ? QString::fromUtf8(field.hint) : QString()) << field.name;
    }
    for (const LabelSpec& label : sys.labels) {
        auto* w = panel->findChild<QLabel*>(QString::fromUtf8(label.name));
        ASSERT_NE(w, nullptr) << label.name;
        EXPECT_EQ(w->text(), QString::fromUtf8(label.caption));
        EXPECT_EQ(w->pos(), label.at) << label.name;
    }
    for (const ButtonSpec* b : {&sys.program, &sys.cancel, &sys.load, &sys.save}) {
        auto* w = panel->findChild<QPushButton*>(QString::fromUtf8(b->name));
        ASSERT_NE(w, nullptr) << b->name;
        EXPECT_EQ(w->text(), QString::fromUtf8(b->caption));
        EXPECT_EQ(w->geometry(), b->place);
        EXPECT_EQ(w->font().bold(), b->bold) << b->name;
        EXPECT_EQ(w->toolTip(), b->hint ? QString::fromUtf8(b->hint) : QString());
    }
}

TEST_F(AppTest, CancelButtonsAndTheCaption)
{
    start({kTestSwitch});
    const QString named = QStringLiteral("named");
    struct Case {
        QString show;
        QString cancel;
        // True where "Anuluj" puts the plain caption back, as on the system panels; false for the
        // three other panels, which leave the caption alone.
        bool plainCaption;
    };
    std::vector<Case> cases;
    for (const SystemSpec* sys : allSystems())
        cases.push_back({QString::fromUtf8(sys->menuHandler), QString::fromUtf8(sys->cancel.name) + "Click", true});
    cases.insert(cases.end(),
                 {{"Wybr1Click", "Button8Click", false},
                  {"Opcje2Click", "Button14Click", false},
                  {"Programowanie1Click", "Button26Click", false}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show.toStdString());
        run(*form, c.show);
        // Set after the showing handler, which may itself reset the caption. What is read
        // afterwards is then the work of the cancel handler alone.
        form->setWindowTitle(named);
        run(*form, c.cancel);
        EXPECT_TRUE(shownPanels().isEmpty());
        EXPECT_EQ(form->windowTitle(), c.plainCaption ? kPlainTitle : named);
    }
    EXPECT_TRUE(link.isOpen()) << "the port panel's Anuluj leaves the port alone";
    // Still the single opening made at start: cancelling must not close the port and open it again
    // either.
    EXPECT_EQ(link.openCount(), 1);
}

TEST_F(AppTest, ShowingHandlersAndTheCaption)
{
    start({kTestSwitch});
    const QString named = QStringLiteral("named");
    const struct {
        MenuHandler show;
        bool plainCaption;
    } cases[] = {
        {"LarsOkltalny1Click", true},
        {"Wybr1Click", true},
        {"Opcje2Click", true},
        {"Programowanie1Click", false},
    };
    for (const auto& c : cases) {
        // Set before the showing handler this time, so a caption still reading "named" means that
        // the handler did not touch it.
        form->setWindowTitle(named);
        run(*form, c.show);
        EXPECT_EQ(form->windowTitle(), c.plainCaption ? kPlainTitle : named);
    }
}

TEST_F(AppTest, InformationMessage)
{
    start();
    run(*form, "Informacje1Click");
    // The text is compared to the character, with its leading spaces and its line ends in the
    // order \n\r\r.
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("   Radiowy Nadajnik Alarmowy\n\r\r Program nadzorczy instalatora "
                                         "!!!\n\r\r               Wersja 3.31 \n\r\r(Od numeru seryjnego "
                                         "35XXXX)")});
    // The specified text stays as it is; the details say where the guide is.
    ASSERT_EQ(ui.details.size(), 1);
    EXPECT_TRUE(ui.details[0].contains(QStringLiteral("share/doc/nx410/instrukcja.md"))) << ui.details[0].toStdString();
    EXPECT_TRUE(ui.details[0].contains(QStringLiteral("man nx410-setup")));
}

TEST_F(AppTest, EverySystemPanelsButtonsReachTheirHandlers)
{
    start();
    const auto systems = allSystems();
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        const SystemSpec& sys = *systems[i];
        if (!*sys.program.name)
            continue; // a system whose table is not there yet
        SCOPED_TRACE(sys.id);
        SystemPanel* panel = form->systemPanel(i);
        form->selectSystem(i);
        // The requests and messages pile up over the loop, so they are emptied here; the counts of
        // one below then belong to this system alone.
        ui.messages.clear();
        ui.saveRequests.clear();
        ui.openRequests.clear();

        // Real mouse clicks are used so that the button's connection, the index it passes on and
        // the handler are all exercised together.
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton); // the scripted dialog cancels
        ASSERT_EQ(ui.saveRequests.size(), 1u);
        // The file filter differs from system to system, so it shows that the click reached the
        // handler with the right system.
        EXPECT_EQ(ui.saveRequests[0].filter, QString::fromUtf8(sys.filter));
        QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
        ASSERT_EQ(ui.openRequests.size(), 1u);
        EXPECT_EQ(ui.openRequests[0].filter, QString::fromUtf8(sys.filter));

        // No transmitter on the line: the exchange tells the user and gives the window back.
        QTest::mouseClick(panel->programButton(), Qt::LeftButton);
        EXPECT_EQ(ui.messages,
                  QStringList{QStringLiteral("                        Brak komunikacji z NX410 !!!\r\r\n"
                                             "Sprawdź połączenie i ustaw nadajnik w tryb programowania !")});
        // A failed exchange must release the busy state too, or the window would stay blocked.
        EXPECT_FALSE(ui.busy);

        form->setWindowTitle(QStringLiteral("named"));
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(shownPanels().isEmpty());
        EXPECT_EQ(form->windowTitle(), kPlainTitle);
    }
}

// ---- settings files ----

// The LARS octal record of a panel with a few fields changed from their start.
QByteArray changedOctalRecord()
{
    // A panel's contents can be held and encoded without a window, which lets the tests prepare
    // files before start().
    Panel panel(lars_octal::kSystem.fields, nullptr);
    // The changed values differ from the starting ones (this field starts as "001"), so a file
    // that was really loaded can be told from an untouched panel.
    panel.setText(lars_octal::Nr_nad_okt, QStringLiteral("123"));
    panel.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
    panel.setItem(lars_octal::Wej3_okt, 1);
    panel.setChecked(lars_octal::Alarm_zas_akt, false);
    return encodeRecord(lars_octal::kSystem.record, panel);
}

TEST_F(AppTest, DefaultFileIsLoadedWhenTheSystemIsChosen)
{
    writeFile(QStringLiteral("default.okt"), changedOctalRecord());
    start();
    run(*form, "LarsOkltalny1Click");
    const Panel& model = form->systemModel(okt());
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("123"));
    EXPECT_EQ(model.shownText(lars_octal::Nr_grup_okt), QStringLiteral("C"));
    EXPECT_EQ(model.item(lars_octal::Wej3_okt), 1);
    EXPECT_FALSE(model.checked(lars_octal::Alarm_zas_akt));
    // The caption names the loaded file without its folder, while the dialog below keeps the full
    // path.
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("MARVEK - Program ustawienia nadajnika radiowego NX410 - (default.okt)"));
    EXPECT_EQ(form->openDialogFile(okt()), path(QStringLiteral("default.okt")));
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox1")});
    // The widgets show the loaded values.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Nr_nad_okt"))->text(), QStringLiteral("123"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Alarm_zas_akt"))->isChecked());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(AppTest, WithoutDefaultFileThePanelKeepsItsContents)
{
    start();
    // The model can be written before its panel has ever been shown; the first showing must then
    // take over this text and not put the start value back.
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("777"));
    form->setWindowTitle(QStringLiteral("named"));
    run(*form, "LarsOkltalny1Click");
    EXPECT_EQ(form->systemModel(okt()).shownText(lars_octal::Nr_nad_okt), QStringLiteral("777"));
    // Without a file to name, choosing a system still sets the plain caption.
    EXPECT_EQ(form->windowTitle(), kPlainTitle);
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox1")});
}

TEST_F(AppTest, UnreadableDefaultFileChangesNothingAndShowsNoPanel)
{
    start();
    run(*form, "Opcje2Click");
    // The record is 96 bytes, so 95 make it one byte short. The file is written after start(), and
    // so it must be read when the system is chosen.
    writeFile(QStringLiteral("default.okt"), changedOctalRecord().left(95));
    run(*form, "LarsOkltalny1Click");
    EXPECT_EQ(form->systemModel(okt()).shownText(lars_octal::Nr_nad_okt), QStringLiteral("001"));
    EXPECT_EQ(form->windowTitle(), kPlainTitle);
    // The panel of before is hidden only by a choice that succeeds.
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox7")});
    // A default file that cannot be read is passed over without a word; nobody asked for it in a
    // dialog.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(ui.busy);
}

TEST_F(AppTest, EverySystemSavesAndLoadsThroughItsDialogs)
{
    start();
    const auto systems = allSystems();
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        const SystemSpec& sys = *systems[i];
        if (sys.record.size == 0)
            continue; // a system whose table is not there yet
        SCOPED_TRACE(sys.id);
        // The id, such as "okt", is also the extension of the system's files.
        const QString ext = QString::fromUtf8(sys.id);
        form->selectSystem(i);
        const QString file = path(QStringLiteral("site1.") + ext);
        // The answer must be in place before the handler runs, since the scripted dialog replies
        // at once.
        ui.answerSave(file);
        form->saveSettingsFile(i);
        ASSERT_EQ(ui.saveRequests.size(), 1u);
        const FileDialogRequest& request = ui.saveRequests.back();
        EXPECT_EQ(request.filter, QString::fromUtf8(sys.filter));
        EXPECT_EQ(request.defaultSuffix, ext);
        EXPECT_EQ(request.directory, dir.path());
        // Before the first save the dialog proposes the bare name "default"; after it, the full
        // path chosen last time.
        EXPECT_EQ(request.fileName, QStringLiteral("default"));
        const QByteArray saved = readFile(QStringLiteral("site1.") + ext);
        // Compared in hex so that a failure prints readable bytes. The file must hold exactly the
        // record of the model, without header or trailer.
        EXPECT_EQ(saved.toHex(), encodeRecord(sys.record, form->systemModel(i)).toHex());
        EXPECT_EQ(saved.size(), sys.record.size);
        EXPECT_EQ(form->windowTitle(), kPlainTitle + QStringLiteral(" - (site1.") + ext + QLatin1Char(')'));

        // The name the dialog closed with is proposed next time; a cancel changes nothing.
        form->setWindowTitle(QStringLiteral("named"));
        // An empty optional stands for a dialog closed with cancel.
        ui.answerSave(std::nullopt);
        form->saveSettingsFile(i);
        ASSERT_EQ(ui.saveRequests.size(), 2u);
        EXPECT_EQ(ui.saveRequests.back().fileName, file);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));

        // Loading the file back after the panel went back to its start restores the values.
        Panel& model = form->systemModel(i);
        const QByteArray before = encodeRecord(sys.record, model);
        // Puts the model back to its start so that the comparison after the load depends on what
        // the file holds.
        model.resetToStart();
        ui.answerOpen(file);
        form->loadSettingsFile(i);
        ASSERT_EQ(ui.openRequests.size(), 1u);
        // The open dialog keeps its own name: it proposes the default file although the save
        // dialog was just used with site1.
        EXPECT_EQ(ui.openRequests.back().fileName, path(QStringLiteral("default.") + ext));
        EXPECT_EQ(ui.openRequests.back().directory, dir.path());
        EXPECT_EQ(encodeRecord(sys.record, model).toHex(), before.toHex());
        EXPECT_EQ(form->windowTitle(), kPlainTitle + QStringLiteral(" - (site1.") + ext + QLatin1Char(')'));

        // Emptied for the next system, whose first request is again expected to be number one.
        ui.saveRequests.clear();
        ui.openRequests.clear();
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(AppTest, NamedSaveAndLoadHandlersOfLarsOctal)
{
    start();
    run(*form, "LarsOkltalny1Click");
    Panel& model = form->systemModel(okt());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("105"));
    ui.answerSave(path(QStringLiteral("mine.okt")));
    run(*form, "Button16Click");
    const QByteArray saved = readFile(QStringLiteral("mine.okt"));
    ASSERT_EQ(saved.size(), 96);
    // The field lies at offset 4 as a length byte, 3, and its characters; the 0 of "105" is stored
    // as a space. The literal is split because the hex escape would otherwise take in the "1"
    // after it, and the length 4 is given so that exactly these bytes are compared.
    EXPECT_EQ(saved.mid(4, 4),
              QByteArray("\x03"
                         "1 5",
                         4));

    // A different value goes in first, so "105" can come back only from the file.
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("7"));
    ui.answerOpen(path(QStringLiteral("mine.okt")));
    run(*form, "Button15Click");
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("105"));
    EXPECT_EQ(form->openDialogFile(okt()), path(QStringLiteral("mine.okt")));

    // Zapis_okt and Odczyt_okt work on the names the dialogs hold.
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("2"));
    // No answer is prepared: the writer opens no dialog and uses mine.okt, the name both dialogs
    // now hold.
    run(*form, "Zapis_okt");
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("3"));
    run(*form, "Odczyt_okt");
    // The "2" was saved and the "3" overwritten by the read. Blank places show as 0, as with "105"
    // above, so a lone "2" comes back as "200".
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("200"));
}

TEST_F(AppTest, CancelledOrFailedLoadsChangeNothing)
{
    start();
    run(*form, "LarsOkltalny1Click");
    writeFile(QStringLiteral("short.okt"), changedOctalRecord().left(95));
    writeFile(QStringLiteral("good.okt"), changedOctalRecord());
    // A folder with a fitting name exists as a path but cannot be read as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.okt")));
    Panel& model = form->systemModel(okt());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("456"));
    // One snapshot serves all the answers: none may change the model, so it must still match after
    // the last one.
    const QByteArray before = encodeRecord(lars_octal::kSystem.record, model);
    const std::optional<QString> answers[] = {
        std::nullopt,
        path(QStringLiteral("missing.okt")),
        path(QStringLiteral("short.okt")),
        path(QStringLiteral("folder.okt")),
    };
    form->setWindowTitle(QStringLiteral("named"));
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or(QStringLiteral("cancelled")).toStdString());
        ui.answerOpen(answer);
        run(*form, "Button15Click");
        EXPECT_EQ(encodeRecord(lars_octal::kSystem.record, model).toHex(), before.toHex());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    }
    // Failed loads are silent, unlike a failed save, which is reported to the user.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(ui.busy);
}

TEST_F(AppTest, SaveIntoAMissingFolderIsReportedAndLeavesTheCaption)
{
    start();
    run(*form, "LarsOkltalny1Click");
    form->setWindowTitle(QStringLiteral("named"));
    // Longer than 100 characters too: the whole path is used and shown.
    const QString target =
        path(QStringLiteral("no-such-folder/") + QString(120, QLatin1Char('x')) + QStringLiteral(".okt"));
    ui.answerSave(target);
    run(*form, "Button16Click");
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Nie można zapisać pliku:\n") + target});
    ASSERT_EQ(ui.details.size(), 1);
    // The reason given depends on the system, so only its presence is checked.
    EXPECT_FALSE(ui.details[0].isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(AppTest, SaveOverALongerFileKeepsItsTail)
{
    start();
    run(*form, "LarsOkltalny1Click");
    // The filler makes every byte the save did not write recognisable afterwards.
    writeFile(QStringLiteral("long.okt"), QByteArray(200, '\x5A'));
    ui.answerSave(path(QStringLiteral("long.okt")));
    run(*form, "Button16Click");
    const QByteArray written = readFile(QStringLiteral("long.okt"));
    ASSERT_EQ(written.size(), 200);
    EXPECT_EQ(written.left(96).toHex(), encodeRecord(lars_octal::kSystem.record, form->systemModel(okt())).toHex());
    // The record covers the first 96 bytes and the other 104 stay as they were: saving writes over
    // the file from its beginning and does not shorten it.
    EXPECT_EQ(written.mid(96), QByteArray(104, '\x5A'));
}

// ---- the port panel ----

TEST_F(AppTest, PortChoice)
{
    // Set before start() so that the scripted link already refuses port 3 when the window first
    // uses it.
    link.setMissingPorts({3});
    start();
    const struct {
        int port;
        // Whether the port can be opened. The order matters: port 3 is tried once after the
        // opening at start and once after port 4, and each time a working port must open again
        // afterwards.
        bool opens;
    } cases[] = {{3, false}, {2, true}, {4, true}, {3, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        ui.messages.clear();
        run(*form, "Opcje2Click");
        find<QRadioButton>(QStringLiteral("COM%1").arg(c.port))->setChecked(true);
        run(*form, "Button13Click");
        // A refused port leaves the link closed, which means the port open before it was given up
        // and is not opened again.
        EXPECT_EQ(link.isOpen(), c.opens);
        // The chosen number is kept even when opening failed.
        EXPECT_EQ(link.portNumber(), c.port);
        if (c.opens) {
            EXPECT_TRUE(ui.messages.isEmpty());
            EXPECT_TRUE(shownPanels().isEmpty());
        } else {
            EXPECT_EQ(ui.messages,
                      QStringList{QStringLiteral("Nie można otworzyc portu szeregowego: 'COM%1'").arg(c.port)});
            // The panel stays up after a failure, so another port can be chosen at once; a success
            // closes it.
            EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox7")});
        }
        EXPECT_FALSE(ui.busy);
    }
}

// Which device each port means is shown by the chooser below the panel, for the checked port.
TEST_F(AppTest, PortButtonsShowTheirDevices)
{
    // One port gets a device of its own before the window starts; the others show what the
    // settings give for them.
    settings.setPortDevice(2, QStringLiteral("/dev/ttyUSB7"));
    start();
    run(*form, "Opcje2Click");
    auto* chooser = find<PortChooser>(QStringLiteral("PortChooser"));
    for (int port = 1; port <= 4; ++port) {
        // click() acts like the user and emits clicked(), which setChecked() would not do.
        find<QRadioButton>(QStringLiteral("COM%1").arg(port))->click();
        EXPECT_EQ(chooser->device(), settings.deviceForPort(port));
        EXPECT_EQ(find<QLabel>(QStringLiteral("PortChooserLabel"))->text(),
                  QStringLiteral("Urządzenie portu COM%1:").arg(port));
    }
    find<QRadioButton>(QStringLiteral("COM2"))->click();
    EXPECT_EQ(chooser->device(), QStringLiteral("/dev/ttyUSB7"));
    // The device names under the port buttons have gone: the chooser shows the device.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("COM2Device")), nullptr);
}

TEST_F(AppTest, ACheckedButtonLeftWithCancelIsStoredAtClose)
{
    start();
    run(*form, "Opcje2Click");
    find<QRadioButton>(QStringLiteral("COM4"))->setChecked(true);
    run(*form, "Button14Click");
    // "Anuluj" leaves the link on port 1, although button COM4 stays checked.
    EXPECT_EQ(link.portNumber(), 1);
    run(*form, "FormClose");
    // The file begins with four bytes, and the 1 in fourth place goes with COM4. What is stored
    // therefore follows the checked button and not the port in use.
    EXPECT_EQ(readFile(kConfigFileName).left(4).toHex(' '), QByteArray("00 00 00 01"));
}

// ---- the frequency fields ----

TEST_F(AppTest, FrequencyRangeCheckOnLeaving)
{
    start({kTestSwitch});
    using Exit = const char*;
    // In the order of the fields: the loop adds the same index to Fa, so Fa to Fd must be
    // consecutive numbers.
    const Exit exits[4] = {"FaExit", "FbExit", "FcExit", "FdExit"};
    const struct {
        const char* text;
        const char* message; // "" none
        const char* after;
    } cases[] = {
        {"147.9999", "Za mala częstotliwosc !!!\r\n\n   Wpisz f > 148 MHz!", "148.0000"},
        {"176.0000", "Za duża częstotliwosc !!!\r\n\n   Wpisz f < 175 MHz!", "175.0000"},
        {"175.5000", "", "175.5000"},
        {"148.0000", "", "148.0000"},
        {"175.9999", "", "175.9999"},
        {"1 5.0000", "", "1_5.0000"}, // not a number: the check stops silently
    };
    for (int f = 0; f < 4; ++f) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(f) + " " + c.text);
            ui.messages.clear();
            // The text goes straight into the model and the exit handler is run by name, so
            // neither the panel nor the keyboard focus is needed.
            form->factoryModel().setText(factory_fields::Fa + f, QString::fromUtf8(c.text));
            run(*form, exits[f]);
            // An empty message in the table stands for no message at all, not for a message
            // without text.
            EXPECT_EQ(ui.messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
            // A value below the limit is replaced by the limit: 147.9999 becomes 148.0000, while
            // 148.0000 itself is accepted. In the last row the text stays, with its blank shown as
            // an underscore.
            EXPECT_EQ(form->factoryModel().shownText(factory_fields::Fa + f), QString::fromUtf8(c.after));
        }
    }
}

TEST_F(AppTest, FactoryPanelFields)
{
    start();
    makeAllPanels();
    for (const char* name : {"Fa", "Fb", "Fc", "Fd"}) {
        auto* edit = find<QLineEdit>(QString::fromLatin1(name));
        EXPECT_EQ(edit->text(), QStringLiteral("158.9625"));
        // Eight characters are exactly a frequency in this form: three digits, the point and four
        // decimals.
        EXPECT_EQ(edit->maxLength(), 8);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    }
    auto* pin = find<QLineEdit>(QStringLiteral("FPIN"));
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    // The password mode changes only what is drawn; text() still returns the real contents.
    EXPECT_EQ(pin->text(), kTestDefaultPin);
    EXPECT_EQ(pin->maxLength(), 4);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("Button25"))->isDefault());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("Button7"))->isDefault());
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
}

} // namespace
} // namespace nx410::testing
