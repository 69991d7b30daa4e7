#include "app/window_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>

namespace nx410 {

bool addWindowFontFace()
{
    static const bool added = [] {
        if (QFontDatabase::families().contains(QString::fromLatin1(kWindowFontFamily)))
            return true;
        return QFontDatabase::addApplicationFont(QString::fromLatin1(kWindowFontFile)) >= 0;
    }();
    return added;
}

QFont windowFontFor(qreal devicePixelRatio)
{
    QFont font;
    if (devicePixelRatio <= 1.0 && addWindowFontFace()) {
        font.setFamily(QString::fromLatin1(kWindowFontFamily));
        font.setPixelSize(kWindowFontPixelSize);
        // A bitmap face is drawn pixel for pixel; nothing smooths or hints it.
        font.setStyleStrategy(QFont::NoAntialias);
        return font;
    }
    // Wine's Tahoma (same package) follows MS Sans Serif's widths closely; Liberation Sans and
    // DejaVu Sans only stand in when it is missing. Its letters are a little wider than the
    // bitmap face's: at 10 pixels every caption keeps inside its place.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kScalableFontPixelSize);
    return font;
}

void installWindowFont()
{
    // Wine's Tahoma lives next to MS Sans Serif, outside the search path as well.
    static const bool tahoma = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            return true;
        return QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) >= 0;
    }();
    (void)tahoma;
    const QScreen* screen = QGuiApplication::primaryScreen();
    QApplication::setFont(windowFontFor(screen ? screen->devicePixelRatio() : 1.0));
}

} // namespace nx410
