#pragma once
// Widgets made from a field table and bound to the Panel model behind it: masked edits,
// check boxes with their caption to the left of the box, two-item radio groups without
// captions; labels and buttons from their tables. A front end only builds and binds: the
// values, the rules and what a button does live elsewhere.

#include "systems/field_table.h"

#include <QGroupBox>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace nx410 {

class ExceptionHook;
class Panel;

// A two-item radio group: left item index 0, right item index 1, no captions.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(Panel& panel, int field, QWidget* parent = nullptr);
    QRadioButton* itemButton(int index) const;
    int checkedItem() const;
    void refresh();

private:
    void keepTabStopOnChoice();

    Panel& panel_;
    int field_;
    QButtonGroup* group_;
};

// Sets exactly the button with this index checked, or none for -1, in an exclusive group.
void checkOnly(QButtonGroup& group, int id);

// The widget of every field of the panel, in table order, children of `parent`.
std::vector<QWidget*> buildFieldWidgets(QWidget* parent, Panel& panel, ExceptionHook* hook);
// A label with its top left corner at its place: the caption's top is the label's.
QLabel* buildLabel(QWidget* parent, const LabelSpec& row);
QPushButton* buildButton(QWidget* parent, const ButtonSpec& row);
// The captions among the container's labels and check boxes that do not fit their place: a
// label that runs into the widget to its right (or past the container), a check box caption
// (each as "name width>room")
// whose text, box and the gap between them are wider than its place. With the window's font there are none; nothing is
// ever shrunk to fit.
QStringList overflowingCaptions(const QWidget* container);
// The widget's font made bold (captions and buttons marked bold in the tables).
void makeBold(QWidget* widget);

} // namespace nx410
