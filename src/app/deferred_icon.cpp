/*
 * Delays building an icon until something about it is asked. The engine holds a function that
 * makes the real icon; painting, sizes, pixmaps and the name all go through one accessor, which
 * runs that function once and keeps the result. The style hands out such icons for two extension
 * arrows and passes other requests straight on.
 */
#include "app/deferred_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <memory>

namespace nx410 {

namespace {

class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Nothing made through here is empty; asking must not read it.
    bool isNull() override { return made_ && made_->isNull(); }
    QString key() const override { return QStringLiteral("nx410-deferred"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredIconEngine(make_);
        // A copy taken after the icon was made shares it; one taken earlier runs the function
        // itself on first use.
        copy->made_ = made_;
        return copy;
    }

private:
    const QIcon& icon()
    {
        // The test is on the pointer, not the icon, so an empty result is also kept and the
        // function is not run again.
        if (!made_)
            made_ = std::make_shared<QIcon>(make_());
        return *made_;
    }

    std::function<QIcon()> make_;
    std::shared_ptr<QIcon> made_;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make) { return QIcon(new DeferredIconEngine(std::move(make))); }

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

// Only requests without an option are deferred: the function runs later, when the option may be
// gone. If the base style is destroyed first, the QPointer is null and the icon comes out empty.
QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // QMenuBar makes its extension button, with this icon, whenever a menu bar is made.
    if (!option && (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)) {
        // The arrow's direction follows the application's layout direction, as with no option.
        return deferredIcon(
            [style = QPointer<QStyle>(baseStyle()), icon] { return style ? style->standardIcon(icon) : QIcon(); });
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace nx410
