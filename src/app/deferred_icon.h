#pragma once
// Icons read when first drawn, not when made. Reading any image at start-up makes Qt load every
// image plugin installed (SVG, GIF, ICO, JPEG and the libraries behind them), although the
// window's first screen draws no image: the program's icon is only asked for by a desktop that
// shows it, and the menu bar's overflow arrow only when the menu does not fit.

#include <QIcon>
#include <QProxyStyle>
#include <functional>

namespace nx410 {

// An icon that calls `make` the first time anything about it is asked (its pixmap, its sizes,
// its name) and from then on is that icon.
QIcon deferredIcon(std::function<QIcon()> make);

// The style Qt chose, with the tool bar's and the menu bar's extension arrows made deferred.
class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit DeferredIconStyle(QStyle* base);
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace nx410
