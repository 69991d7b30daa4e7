// Each system panel's focus chain, the path Tab takes, against its table: the tab order the
// system gives, or reading order where it gives none. A radio group is one stop (its two
// buttons side by side in the chain).

#include "app/field_widgets.h"
#include "app/system_panel.h"
#include "app_fixture.h"
#include "systems/system.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>

namespace nx410::testing {
namespace {

// The panel's controls in the order the focus chain visits them, starting at `first`; the
// buttons of a radio group count once, by the group's name.
QStringList focusChain(QWidget* panel, QWidget* first)
{
    QStringList chain;
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && panel->isAncestorOf(w)) {
            QWidget* group = qobject_cast<RadioGroup*>(w->parentWidget());
            const QString name = group ? group->objectName() : w->objectName();
            if (chain.isEmpty() || chain.last() != name)
                chain << name;
        }
        w = w->nextInFocusChain();
    } while (w && w != first);
    return chain;
}

TEST_F(AppTest, EverySystemPanelTabsInTheOrderOfItsTable)
{
    start();
    const auto systems = allSystems();
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const SystemSpec& sys = *systems[i];
        SCOPED_TRACE(sys.id);
        SystemPanel* panel = form->systemPanel(static_cast<int>(i));
        QStringList expected;
        for (const char* name : tabOrderOf(sys))
            expected << QString::fromUtf8(name);
        ASSERT_FALSE(expected.isEmpty());
        QWidget* first = panel->findChild<QWidget*>(expected.first());
        ASSERT_NE(first, nullptr);
        if (auto* group = qobject_cast<RadioGroup*>(first))
            first = group->itemButton(0);
        EXPECT_EQ(focusChain(panel, first), expected);
    }
}

TEST_F(AppTest, Lars1DecimalTabsRowByRowThroughTheInputs)
{
    // As its table gives it: the fields, then each input's two groups side by side, then the
    // buttons and the "N" box.
    start();
    SystemPanel* panel = form->systemPanel(TForm1::systemIndex("dec"));
    QWidget* first = panel->findChild<QWidget*>(QStringLiteral("Button2"));
    ASSERT_NE(first, nullptr);
    const QStringList chain = focusChain(panel, first);
    const auto at = [&chain](const char* name) { return chain.indexOf(QString::fromLatin1(name)); };
    EXPECT_EQ(at("Wej1_dec"), at("Zerow_czas_test_dec") + 1);
    EXPECT_EQ(at("Wej1AB_dec"), at("Wej1_dec") + 1);
    EXPECT_EQ(at("Wej2_dec"), at("Wej1AB_dec") + 1);
    EXPECT_EQ(at("Button4"), at("Wej8AB_dec") + 1);
    EXPECT_EQ(chain.last(), QStringLiteral("LARSN"));
}

// LARS octal and MILCOL D have no tab order of their own on their system's screen; Tab follows
// the screen as on the other panels: the left column from top to bottom (the controls of one
// row left to right), then the right column, then the four buttons as they stand. Their right
// column begins where its captions do, at x 254.
TEST_F(AppTest, LarsOctalAndMilcolDTabDownEachColumnThenToTheButtons)
{
    constexpr int kRightColumn = 254;
    start();
    for (const char* id : {"okt", "vis"}) {
        SCOPED_TRACE(id);
        const SystemSpec& sys = *systemForExtension(QString::fromLatin1(id));
        struct Placed {
            QString name;
            QRect place;
        };
        std::vector<Placed> left, right, buttons;
        for (const FieldSpec& f : sys.fields)
            (f.place.left() < kRightColumn ? left : right).push_back({QString::fromUtf8(f.name), f.place});
        for (const ButtonSpec* b : {&sys.program, &sys.cancel, &sys.load, &sys.save})
            buttons.push_back({QString::fromUtf8(b->name), b->place});
        QStringList expected;
        for (std::vector<Placed>* column : {&left, &right, &buttons}) {
            std::stable_sort(column->begin(), column->end(), [](const Placed& a, const Placed& b) {
                return a.place.top() != b.place.top() ? a.place.top() < b.place.top() : a.place.left() < b.place.left();
            });
            for (const Placed& p : *column)
                expected << p.name;
        }
        SystemPanel* panel = form->systemPanel(TForm1::systemIndex(id));
        QWidget* first = panel->findChild<QWidget*>(expected.first());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(focusChain(panel, first).join(QLatin1Char(' ')).toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString());
    }
    // The row the installer met on MILCOL D: from the test repeats straight down the right column.
    SystemPanel* vis = form->systemPanel(TForm1::systemIndex("vis"));
    const QStringList chain = focusChain(vis, vis->findChild<QWidget*>(QStringLiteral("Nr_sys_vis")));
    EXPECT_EQ(chain.indexOf(QStringLiteral("Licz_alarm_vis")), chain.indexOf(QStringLiteral("Licz_test_vis")) + 1);
    EXPECT_LT(chain.indexOf(QStringLiteral("Kodt")), chain.indexOf(QStringLiteral("Button23")));
}

// The Tab stop before `group` in the focus chain: the last control outside the group that Tab
// would visit.
QWidget* tabStopBefore(RadioGroup* group)
{
    QWidget* w = group->itemButton(0)->previousInFocusChain();
    while (w && (group->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisible()))
        w = w->previousInFocusChain();
    return w;
}

// Every radio group of every system panel, with each of its two items chosen in turn and
// real key presses: Tab lands on the chosen button (never on the other, which Space would
// flip), Space changes nothing, an arrow key moves the choice, and Tab, Shift+Tab and Tab again
// comes back to the newly chosen button.
TEST_F(AppTest, TabIntoARadioGroupLandsOnItsChosenButton)
{
    start();
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto systems = allSystems();
    int groups = 0;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        SCOPED_TRACE(systems[i]->id);
        run(*form, systems[i]->menuHandler);
        SystemPanel* panel = form->systemPanel(static_cast<int>(i));
        ASSERT_TRUE(panel->isVisible());
        Panel& model = panel->model();
        for (RadioGroup* group : panel->findChildren<RadioGroup*>()) {
            if (!group->isEnabled())
                continue;
            ++groups;
            const int field = model.indexOf(group->objectName());
            ASSERT_GE(field, 0);
            for (const int chosen : {0, 1}) {
                SCOPED_TRACE(group->objectName().toStdString() + " item " + std::to_string(chosen));
                model.setItem(field, chosen);
                QWidget* before = tabStopBefore(group);
                ASSERT_NE(before, nullptr);
                before->setFocus(Qt::OtherFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), before);
                QTest::keyClick(before, Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), group->itemButton(chosen));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                EXPECT_EQ(model.item(field), chosen) << "Space changed the choice";
                EXPECT_EQ(group->checkedItem(), chosen);
                QTest::keyClick(QApplication::focusWidget(), chosen == 0 ? Qt::Key_Right : Qt::Key_Left);
                EXPECT_EQ(model.item(field), 1 - chosen) << "the arrow key did not move the choice";
                EXPECT_EQ(QApplication::focusWidget(), group->itemButton(1 - chosen));
                // Out backwards and in again: the stop has moved with the choice.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
                EXPECT_EQ(QApplication::focusWidget(), before);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), group->itemButton(1 - chosen));
            }
        }
    }
    EXPECT_GT(groups, 0);
}

} // namespace
} // namespace nx410::testing
