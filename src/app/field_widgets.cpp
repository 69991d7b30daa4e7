#include "app/field_widgets.h"

#include "app/mask_edit.h"
#include "app/window_font.h"
#include "systems/panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace nx410 {

namespace {

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

void applyCommon(QWidget* widget, const FieldSpec& row)
{
    widget->setObjectName(text(row.name));
    widget->setGeometry(row.place);
    if (row.hint)
        widget->setToolTip(text(row.hint));
    widget->setEnabled(row.enabled);
}

// A check box with its caption on the left: the caption drawn from the control's left edge, the
// box at its right edge, whatever room the control leaves between them; a click anywhere on the
// control toggles it. (A right-to-left check box would push the caption against the box.)
class LeftCaptionCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const int boxWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
        const int boxHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
        const int spacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
        QStyleOptionButton box = option;
        box.rect = QRect(width() - boxWidth, (height() - boxHeight) / 2, boxWidth, boxHeight);
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
        if (option.text.isEmpty())
            return;
        QStyleOptionButton caption = option;
        caption.rect = QRect(0, 0, std::max(0, width() - boxWidth - spacing), height());
        painter.drawControl(QStyle::CE_CheckBoxLabel, caption);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = style()->itemTextRect(option.fontMetrics, caption.rect, Qt::AlignLeft | Qt::AlignVCenter,
                                               isEnabled(), option.text);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QWidget* buildCheckBox(QWidget* parent, Panel& panel, int field)
{
    auto* box = new LeftCaptionCheckBox(text(panel.fieldSpec(field).caption), parent);
    applyCommon(box, panel.fieldSpec(field));
    box->setChecked(panel.checked(field));
    QObject::connect(box, &QCheckBox::clicked, box, [&panel, field](bool on) { panel.setChecked(field, on); });
    panel.onChanged([box, &panel, field](int changed) {
        if (changed == field && box->isChecked() != panel.checked(field))
            box->setChecked(panel.checked(field));
    });
    return box;
}

} // namespace

void checkOnly(QButtonGroup& group, int id)
{
    if (group.checkedId() == id)
        return;
    // An exclusive group never lets its checked button go; "none" needs it loosened a moment.
    group.setExclusive(false);
    for (QAbstractButton* b : group.buttons())
        b->setChecked(group.id(b) == id);
    group.setExclusive(true);
}

RadioGroup::RadioGroup(Panel& panel, int field, QWidget* parent)
    : QGroupBox(parent), panel_(panel), field_(field), group_(new QButtonGroup(this))
{
    applyCommon(this, panel.fieldSpec(field));
    const QRect r = panel.fieldSpec(field).place;
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QStringLiteral("%1_%2").arg(objectName()).arg(i));
        const QSize hint = button->sizeHint();
        const int columnWidth = (r.width() - 4) / 2;
        button->setGeometry(2 + i * columnWidth + (columnWidth - hint.width()) / 2,
                            (r.height() - hint.height()) / 2 + 2, hint.width(), hint.height());
        group_->addButton(button, i);
    }
    refresh();
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { panel_.setItem(field_, id); });
    connect(group_, &QButtonGroup::idToggled, this, [this] { keepTabStopOnChoice(); });
    panel_.onChanged([this](int changed) {
        if (changed == field_)
            refresh();
    });
}

QRadioButton* RadioGroup::itemButton(int index) const { return static_cast<QRadioButton*>(group_->button(index)); }

int RadioGroup::checkedItem() const { return group_->checkedId(); }

void RadioGroup::refresh()
{
    checkOnly(*group_, panel_.item(field_));
    keepTabStopOnChoice();
}

void RadioGroup::keepTabStopOnChoice()
{
    // Qt moves the group's Tab stop to whichever button last had the focus, and at first every
    // button is one: Tab would land on the left button and Space would flip the choice unseen.
    // Only the checked button (the left one while none is) is a Tab stop; a click or the arrow
    // keys still reach the other, and moving the choice moves the stop with it.
    const int stop = group_->checkedId() >= 0 ? group_->checkedId() : 0;
    for (QAbstractButton* b : group_->buttons())
        b->setFocusPolicy(group_->id(b) == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

std::vector<QWidget*> buildFieldWidgets(QWidget* parent, Panel& panel, ExceptionHook* hook)
{
    std::vector<QWidget*> widgets;
    for (int field = 0; field < panel.count(); ++field) {
        const FieldSpec& row = panel.fieldSpec(field);
        QWidget* widget = nullptr;
        switch (row.kind) {
        case FieldKind::Masked:
            widget = new MaskEdit(panel, field, hook, parent);
            applyCommon(widget, row);
            break;
        case FieldKind::Check:
            widget = buildCheckBox(parent, panel, field);
            break;
        case FieldKind::Radio:
            widget = new RadioGroup(panel, field, parent);
            break;
        }
        widgets.push_back(widget);
    }
    return widgets;
}

QLabel* buildLabel(QWidget* parent, const LabelSpec& row)
{
    auto* label = new QLabel(text(row.caption), parent);
    label->setObjectName(text(row.name));
    if (row.bold)
        makeBold(label);
    label->adjustSize();
    // Bold drawn twice a pixel apart ends a pixel further right than the face's widths say.
    label->resize(label->width() + overstrikeWidth(label->font()), label->height());
    label->move(row.at);
    return label;
}

QPushButton* buildButton(QWidget* parent, const ButtonSpec& row)
{
    auto* button = new QPushButton(text(row.caption), parent);
    button->setObjectName(text(row.name));
    button->setGeometry(row.place);
    if (row.hint)
        button->setToolTip(text(row.hint));
    if (row.bold)
        makeBold(button);
    // Enter on a focused button presses it, as Space does.
    button->setAutoDefault(true);
    button->setDefault(row.isDefault);
    return button;
}

namespace {

// The room a label has: up to the nearest sibling on its right that shares a row with it.
int roomFor(const QLabel* label, const QWidget* container)
{
    const QRect r = label->geometry();
    int right = container->width() - 2;
    for (const QObject* child : container->children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (!other || other == label || other->isWindow())
            continue;
        const QRect o = other->geometry();
        if (o.left() > r.left() && o.top() < r.bottom() && o.bottom() > r.top())
            right = std::min(right, o.left() - 1); // at least one pixel between them
    }
    return right - r.left();
}

int captionWidth(const QWidget* widget)
{
    // Bold text in a face without a bold is drawn a pixel wider than its metrics (overstrike).
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->sizeHint().width() + overstrikeWidth(label->font());
    // A check box needs its text, the box and the gap between them; the style's own size hint
    // adds a focus frame's margins around all three, which the place need not hold.
    const auto* box = static_cast<const QCheckBox*>(widget);
    const QStyle* style = box->style();
    const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
    if (box->text().isEmpty())
        return indicator;
    return QFontMetrics(box->font()).horizontalAdvance(box->text()) + overstrikeWidth(box->font()) + indicator +
        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
}

} // namespace

QStringList overflowingCaptions(const QWidget* container)
{
    QStringList overflowing;
    for (const QObject* child : container->children()) {
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            if (captionWidth(label) > roomFor(label, container))
                overflowing << label->objectName() +
                        QStringLiteral(" %1>%2").arg(captionWidth(label)).arg(roomFor(label, container));
        } else if (const auto* box = qobject_cast<const QCheckBox*>(child)) {
            if (captionWidth(box) > box->width())
                overflowing << box->objectName() + QStringLiteral(" %1>%2").arg(captionWidth(box)).arg(box->width());
        }
    }
    return overflowing;
}

void makeBold(QWidget* widget)
{
    // Only the weight (and with it the spacing) is set here; family and size still come from
    // the window.
    QFont font;
    font.setBold(true);
    QFont resolved = widget->font();
    resolved.setBold(true);
    // Drawn twice a pixel apart, every letter is a pixel wider: each advance grows by that
    // pixel too, as Windows emboldens a face without a bold, or the letters would touch.
    if (boldByOverstrike(resolved))
        font.setLetterSpacing(QFont::AbsoluteSpacing, overstrikeWidth(resolved));
    widget->setFont(font);
}

} // namespace nx410
