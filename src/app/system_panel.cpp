#include "app/system_panel.h"

#include "app/field_widgets.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QPushButton>
#include <QRadioButton>

namespace nx410 {

namespace {
// Where every panel of the work area sits, and its size.
const QRect kSystemPanelPlace(16, 16, 537, 425);
} // namespace

SystemPanel::SystemPanel(const SystemSpec& sys, Panel& model, ExceptionHook& hook, QWidget* parent)
    : QGroupBox(QString::fromUtf8(sys.caption), parent), system_(sys), model_(model)
{
    setObjectName(QString::fromUtf8(sys.groupBox));
    setGeometry(kSystemPanelPlace);
    for (const LabelSpec& label : sys.labels)
        buildLabel(this, label);
    fields_ = buildFieldWidgets(this, model_, &hook);
    load_ = buildButton(this, sys.load);
    save_ = buildButton(this, sys.save);
    program_ = buildButton(this, sys.program);
    cancel_ = buildButton(this, sys.cancel);
    setTabOrder();
}

void SystemPanel::setTabOrder()
{
    // The system's tab order, or reading order where it gives none. A radio group is one stop:
    // its two buttons follow each other, and Tab enters the group at its chosen item.
    std::vector<QWidget*> order;
    for (const char* name : tabOrderOf(system_)) {
        auto* w = findChild<QWidget*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
        if (auto* group = qobject_cast<RadioGroup*>(w)) {
            order.push_back(group->itemButton(0));
            order.push_back(group->itemButton(1));
        } else if (w) {
            order.push_back(w);
        }
    }
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace nx410
