#include "app/window_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>

#include <algorithm>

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

bool addScalableFontFaces()
{
    // Wine's Tahoma lives next to MS Sans Serif, outside the search path as well. Only its
    // regular file is taken: Wine's bold file has strokes no heavier than the regular's (bold
    // captions would come out regular), so Qt fattens the regular outlines for bold instead.
    static const bool added = [] {
        const QString family = QStringLiteral("Tahoma");
        if (QFontDatabase::families().contains(family))
            return true;
        return QFontDatabase::addApplicationFont(QString::fromLatin1(kScalableFontFile)) >= 0;
    }();
    return added;
}

bool boldByOverstrike(const QFont& font)
{
    if (font.weight() < QFont::Bold)
        return false;
    // Qt fattens a scalable face's outlines itself when it lacks a bold; a bitmap face it
    // draws as it is.
    const QString family = QFontInfo(font).family();
    if (QFontDatabase::isSmoothlyScalable(family))
        return false;
    return std::ranges::none_of(QFontDatabase::styles(family), [&family](const QString& style) {
        return QFontDatabase::weight(family, style) >= QFont::Bold;
    });
}

int overstrikeWidth(const QFont& font) { return boldByOverstrike(font) ? 1 : 0; }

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
    addScalableFontFaces();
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
    const QScreen* screen = QGuiApplication::primaryScreen();
    QApplication::setFont(windowFontFor(screen ? screen->devicePixelRatio() : 1.0));
}

} // namespace nx410
