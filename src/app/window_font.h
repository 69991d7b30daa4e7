#pragma once
// The one font of the whole program: every panel, the menu bar and its menus, message boxes,
// the PIN dialog and the journal window take it from the application font.
//
// It is "MS Sans Serif" at 8 points: Debian's fonts-wine package holds a free copy of that face
// whose 13-pixel strike has the 11-pixel character height the panels were laid out for, Polish
// letters included. The package installs it outside the system's font search path, so the
// program adds the file itself. A bitmap face blurs when the screen scales every pixel, so on
// a screen whose pixel ratio is above 1 the window takes a scalable face of the same widths.
//
// The bitmap face has no bold strike, and Qt draws a bold request for it in the regular one.
// Windows emboldens such a face by drawing every text twice, the second time one pixel to the
// right, and by widening every letter's advance by that pixel so that the letters keep apart;
// the window does the same (the style draws twice, see WindowStyle::drawItemText; makeBold
// gives the font the extra pixel per letter). In the scalable face Qt makes the bold by
// fattening the outlines.

#include <QFont>
#include <QString>

namespace nx410 {

// Where fonts-wine puts the face.
inline constexpr const char* kWindowFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
inline constexpr const char* kWindowFontFamily = "MS Sans Serif";
// The bitmap face's strike: 13 pixels from top to bottom, the letters 11 pixels high.
inline constexpr int kWindowFontPixelSize = 13;
// The scalable face's size, where every caption still fits its place.
inline constexpr int kScalableFontPixelSize = 10;

// Adds the face from fonts-wine to the program's fonts (once); false when the file is missing.
bool addWindowFontFace();
// Wine's Tahoma, in the same package.
inline constexpr const char* kScalableFontFile = "/usr/share/wine/fonts/tahoma.ttf";
// Adds Wine's Tahoma from the same package (once), its regular face only: Qt emboldens it for
// bold text. False when it is missing and the system has no Tahoma of its own.
bool addScalableFontFaces();

// True when text in `font` is bold but its face has no bold of its own and Qt would not make
// one: a bitmap face such as MS Sans Serif. Such text is drawn twice, one pixel apart, and is
// that pixel wider than the font's metrics say.
bool boldByOverstrike(const QFont& font);
// The pixels that drawing text in `font` adds to its metrics' width: 1 when bold by
// overstrike, 0 otherwise.
int overstrikeWidth(const QFont& font);

// The window's font for a screen of this pixel ratio: the bitmap face at 1 (when it could be
// added), the scalable one otherwise.
QFont windowFontFor(qreal devicePixelRatio);

// Makes the window's font the application font, chosen for the primary screen. Call once the
// application object exists.
void installWindowFont();

} // namespace nx410
