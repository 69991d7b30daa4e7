#include "app/window_style.h"

#include "app/window_font.h"

#include <QPainter>
#include <qdrawutil.h>
#include <QStyleOptionGroupBox>

namespace nx410 {

WindowStyle::WindowStyle(QStyle* base) : QProxyStyle(base) {}

int WindowStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return kLabelSpacing;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

namespace {
bool titledFrame(const QStyleOptionComplex* option)
{
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    return box && !box->text.isEmpty() && !(box->subControls & QStyle::SC_GroupBoxCheckBox);
}
} // namespace

QRect WindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const
{
    QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel && titledFrame(option)) {
        // The caption starts a few pixels in, so the frame line shows on both sides of it.
        r.moveLeft(option->rect.left() + kCaptionIndent);
    } else if (control == CC_GroupBox && sub == SC_GroupBoxFrame && titledFrame(option)) {
        // The frame's top line runs through the middle of the caption, not below it.
        const QRect label = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
        r.setTop(label.center().y());
    }
    return r;
}

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (control != CC_GroupBox || !titledFrame(option) || !(option->subControls & SC_GroupBoxFrame)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    // The frame first, an etched line (styles differ in where they put their own, some below
    // the caption whatever the rectangle says), broken where the caption stands with a pixel of
    // air either side; then the caption and the rest as the style draws them.
    const QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    const QRect label = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
    painter->save();
    painter->setClipRegion(QRegion(option->rect).subtracted(QRegion(label.adjusted(-2, 0, 2, 0))));
    qDrawShadeRect(painter, frame, box->palette, true, 1, 0);
    painter->restore();
    QStyleOptionGroupBox rest(*box);
    rest.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

void WindowStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                               const QString& text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    if (text.isEmpty() || !boldByOverstrike(painter->font()))
        return;
    // The same text laid out in the same place, once more a pixel to the right: every stroke
    // two pixels wide. Where the text stands and how it is aligned stay as they were.
    painter->save();
    painter->translate(1, 0);
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    painter->restore();
}

} // namespace nx410
