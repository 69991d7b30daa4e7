#pragma once
// The style Qt chose, brought to the window's own drawing where its panels depend on it: a
// group box's caption stands on its frame line (the line broken behind the text), and a check
// box or radio button keeps a narrow gap between its box and its caption, so that the
// captions fit the places the panels give them. Bold text in a face without a bold of its own
// (the bitmap face) is drawn twice, the second time one pixel to the right, as Windows draws it.

#include <QProxyStyle>

namespace nx410 {

class WindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit WindowStyle(QStyle* base);

    // The gap between a check box's or radio button's box and its caption.
    static constexpr int kLabelSpacing = 4;
    // Where a group box's caption starts, from the box's left edge.
    static constexpr int kCaptionIndent = 8;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    // Labels' and buttons' texts, in the painter's font.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

} // namespace nx410
