// One font for the whole program, "MS Sans Serif" from fonts-wine at its 13-pixel strike (the
// letters 11 pixels high), or a scalable face where the screen scales its pixels; every
// caption fits its place in both.

#include "app/field_widgets.h"
#include "app/journal_window.h"
#include "app/pin_dialog.h"
#include "app/qt_interaction.h"
#include "app/window_font.h"
#include "app_fixture.h"
#include "systems/system.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <functional>
#include <memory>

namespace nx410::testing {
namespace {

// Every widget of `root`, itself included, whose face or size is not `expected`'s.
QStringList offFont(QWidget* root, const QFont& expected)
{
    const QFontInfo want(expected);
    QStringList off;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        const QFontInfo got(w->font());
        // Bold in a face without a bold is a pixel wider per letter; nothing else is spaced.
        const double spacing = boldByOverstrike(w->font()) ? overstrikeWidth(w->font()) : 0.0;
        if (got.family() != want.family() || got.pixelSize() != want.pixelSize() ||
            w->font().letterSpacing() != spacing)
            off << QStringLiteral("%1 (%2) %3 %4px")
                       .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), got.family())
                       .arg(got.pixelSize());
    }
    return off;
}

// Captions wider than their place: the panels' labels and check boxes (see
// overflowingCaptions), every push button's and radio button's text in its own font.
QStringList overflowing(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (qobject_cast<QGroupBox*>(w) || w->objectName() == QLatin1String("Panel1"))
            for (const QString& s : overflowingCaptions(w))
                out << w->objectName() + QLatin1Char('/') + s;
    for (auto* b : root->findChildren<QPushButton*>()) {
        const int text = QFontMetrics(b->font()).horizontalAdvance(b->text()) + overstrikeWidth(b->font());
        if (!b->text().isEmpty() && text + 6 > b->width())
            out << QStringLiteral("%1 %2>%3").arg(b->objectName()).arg(text + 6).arg(b->width());
    }
    for (auto* r : root->findChildren<QRadioButton*>())
        if (!r->text().isEmpty() && r->sizeHint().width() > r->width())
            out << QStringLiteral("%1 %2>%3").arg(r->objectName()).arg(r->sizeHint().width()).arg(r->width());
    return out;
}

class FontTest : public AppTest {
protected:
    void TearDown() override
    {
        form.reset();
        installWindowFont();
    }
};

TEST_F(FontTest, TheApplicationFontIsTheFaceForThisScreen)
{
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QFontInfo info(QApplication::font());
    if (ratio > 1.0) {
        EXPECT_NE(info.family(), QString::fromLatin1(kWindowFontFamily)) << "a bitmap face on a scaled screen";
        EXPECT_EQ(info.pixelSize(), kScalableFontPixelSize);
    } else {
        EXPECT_EQ(info.family(), QString::fromLatin1(kWindowFontFamily)) << "scripts/install-deps installs fonts-wine";
        EXPECT_EQ(info.pixelSize(), kWindowFontPixelSize);
        // The 13-pixel strike: its letters (ascent, the accents' room above them aside) stand
        // 11 pixels high, as the panels were drawn for.
        EXPECT_EQ(QFontMetrics(QApplication::font()).ascent(), 11);
        EXPECT_EQ(QFontMetrics(QApplication::font()).height(), 13);
    }
    // The face was chosen for its widths: the longest check box caption fits its 191 pixels
    // with room for the box, as it did on the system's own screen.
    EXPECT_LE(
        QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Zerowanie czasu testu przez alarm:")),
        170);
}

// Both faces in turn: every control, menu, message box, the PIN dialog and the journal window
// report the one face and size; every caption fits its place.
TEST_F(FontTest, EveryWindowHasTheOneFontAndEveryCaptionFits)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QFont font = windowFontFor(ratio);
        QApplication::setFont(font);
        EXPECT_EQ(QFontInfo(font).family(),
                  ratio > 1.0 ? QStringLiteral("Tahoma") : QString::fromLatin1(kWindowFontFamily));
        start();
        makeAllPanels();
        form->show();
        form->showJournal();
        QList<QWidget*> windows{form.get()};
        auto pin = std::make_unique<TForm2>(form.get());
        pin->show();
        windows << pin.get();
        auto box =
            QtInteraction::messageBox(form.get(), QStringLiteral("Brak komunikacji"), QStringLiteral("szczegóły"));
        box->show();
        windows << box.get();
        auto* journal = form->findChild<JournalWindow*>();
        ASSERT_NE(journal, nullptr);
        windows << journal;
        for (QMenu* menu : form->menuBar()->findChildren<QMenu*>())
            windows << menu;
        for (QWidget* w : windows) {
            EXPECT_EQ(offFont(w, font).join(QStringLiteral(", ")).toStdString(), "") << w->objectName().toStdString();
            EXPECT_EQ(overflowing(w).join(QStringLiteral(", ")).toStdString(), "") << w->objectName().toStdString();
        }
        // The PIN dialog's question within the dialog.
        auto* question = pin->findChild<QLabel*>(QStringLiteral("Label1"));
        ASSERT_NE(question, nullptr);
        EXPECT_LE(question->x() + question->sizeHint().width(), pin->width());
        pin.reset();
        form.reset(); // the message box goes with its parent
        (void)box.release();
    }
}

// A message box is at least as wide as its title bar needs to show "MARVEK - NX410" in full,
// however short its text.
TEST_F(FontTest, MessageBoxesShowTheirTitleInFull)
{
    start();
    const int need = QtInteraction::titleWidth(kApplicationTitle);
    EXPECT_GT(need, QFontMetrics(QApplication::font()).horizontalAdvance(kApplicationTitle) + 60);
    for (const QString& text : {QStringLiteral("OK"), QStringLiteral("Brak komunikacji"),
                                QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!")}) {
        const auto box = QtInteraction::messageBox(form.get(), text);
        box->show();
        QApplication::processEvents();
        EXPECT_EQ(box->windowTitle(), kApplicationTitle);
        EXPECT_GE(box->width(), need) << text.toStdString();
        box->close();
    }
}

// The controls drawn bold: each system panel's "Programuj" and "Anuluj", the working-frequency
// panel's "Ustaw" and "Anuluj", the factory panel's "Programuj" and "Anuluj", and the work
// area's heading.
QSet<QString> boldControls()
{
    QSet<QString> names{QStringLiteral("Button7"), QStringLiteral("Button8"), QStringLiteral("Button25"),
                        QStringLiteral("Button26"), QStringLiteral("Label3")};
    for (const SystemSpec* system : allSystems())
        names << QString::fromUtf8(system->program.name) << QString::fromUtf8(system->cancel.name);
    return names;
}

// The widget as it draws itself at pixel ratio 1, on white.
QImage rendered(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::white);
    widget->render(&image);
    return image;
}

// Which pixels of the widget its caption inks: those that differ from the widget drawn without
// a caption. The caption in the widget's own font, and in the same font at regular weight.
struct Captions {
    QImage blank;
    QImage bold;
    QImage regular;
    bool boldInk(int x, int y) const { return ink(bold, x, y); }
    bool regularInk(int x, int y) const { return ink(regular, x, y); }
    bool ink(const QImage& image, int x, int y) const
    {
        return x >= 0 && x < image.width() && image.pixel(x, y) != blank.pixel(x, y);
    }
};

int count(const std::function<bool(int, int)>& inked, QSize size)
{
    int n = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            n += inked(x, y) ? 1 : 0;
    return n;
}

QString captionOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return static_cast<const QPushButton*>(widget)->text();
}

void setCaption(QWidget* widget, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else
        static_cast<QPushButton*>(widget)->setText(text);
}

Captions captionsOf(QWidget* widget)
{
    Captions c;
    const QFont own = widget->font();
    c.bold = rendered(widget);
    QFont regular = own;
    regular.setWeight(QFont::Normal);
    widget->setFont(regular);
    c.regular = rendered(widget);
    widget->setFont(own);
    const QString text = captionOf(widget);
    setCaption(widget, QString());
    c.blank = rendered(widget);
    setCaption(widget, text);
    return c;
}

// In the bitmap face, which has no bold, every bold control's caption is the regular one drawn
// twice, the second time a pixel to the right: each pixel the regular caption inks is inked,
// and so is its right neighbour, and nothing else is. The controls keep their places.
TEST_F(FontTest, BoldCaptionsInTheBitmapFaceAreOverstruck)
{
    const QFont font = windowFontFor(1.0);
    ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(kWindowFontFamily))
        << "scripts/install-deps installs fonts-wine";
    QApplication::setFont(font);
    QFont bold = font;
    bold.setBold(true);
    EXPECT_TRUE(boldByOverstrike(bold));
    EXPECT_EQ(overstrikeWidth(bold), 1);
    EXPECT_FALSE(boldByOverstrike(font));
    EXPECT_EQ(overstrikeWidth(font), 0);

    start();
    makeAllPanels();
    form->show();
    QStringList found;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->font().bold() && (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)))
            found << w->objectName();
    QStringList expected = boldControls().values();
    found.sort();
    expected.sort();
    EXPECT_EQ(found.join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString());

    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        auto* w = find<QWidget>(name);
        ASSERT_NE(w, nullptr);
        const QRect place = w->geometry();
        const Captions c = captionsOf(w);
        EXPECT_EQ(w->geometry(), place);
        const QSize size = w->size();
        const int regularInk = count([&](int x, int y) { return c.regularInk(x, y); }, size);
        ASSERT_GT(regularInk, 20) << "no caption drawn";
        const int missing =
            count([&](int x, int y) { return c.regularInk(x, y) && !(c.boldInk(x, y) && c.boldInk(x + 1, y)); }, size);
        const int stray = count(
            [&](int x, int y) { return c.boldInk(x, y) && !c.regularInk(x, y) && !c.regularInk(x - 1, y); }, size);
        const int added = count([&](int x, int y) { return c.boldInk(x, y) && !c.regularInk(x, y); }, size);
        EXPECT_EQ(missing, 0) << "a pixel of the regular caption without its right neighbour";
        EXPECT_EQ(stray, 0) << "ink where the regular caption has none";
        // The face's strokes are mostly one pixel wide: most of them gain a column.
        EXPECT_GT(added, regularInk / 2);
        // The added pixels in the caption's own colour.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 1; x < size.width(); ++x)
                if (c.regularInk(x - 1, y) && !c.regularInk(x, y)) {
                    ASSERT_EQ(c.bold.pixel(x, y), c.regular.pixel(x - 1, y)) << x << "," << y;
                }
    }
}

// The columns of `inked` that hold ink, as runs of neighbouring columns: one run per letter
// where letters stand apart.
int inkRuns(const std::function<bool(int, int)>& inked, QSize size)
{
    int runs = 0;
    bool previous = false;
    for (int x = 0; x < size.width(); ++x) {
        bool column = false;
        for (int y = 0; y < size.height() && !column; ++y)
            column = inked(x, y);
        runs += column && !previous ? 1 : 0;
        previous = column;
    }
    return runs;
}

// Bold in the bitmap face is wider by a pixel per letter, not only drawn twice: the letters of a
// bold caption stand as far apart as the regular face's ("Anuluj" six letters, "NX410" five
// characters, never one block of ink), and the whole caption stays inside its control.
TEST_F(FontTest, BoldLettersStandApartAndInsideTheirControl)
{
    const QFont font = windowFontFor(1.0);
    ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(kWindowFontFamily))
        << "scripts/install-deps installs fonts-wine";
    QApplication::setFont(font);
    start();
    makeAllPanels();
    form->show();
    for (const QString& name : boldControls()) {
        SCOPED_TRACE(name.toStdString());
        auto* w = find<QWidget>(name);
        ASSERT_NE(w, nullptr);
        const QFont own = w->font();
        const QImage bold = rendered(w);
        w->setFont(font); // the regular face as it is, no extra spacing
        const QImage regular = rendered(w);
        w->setFont(own);
        const QString text = captionOf(w);
        setCaption(w, QString());
        const QImage blank = rendered(w);
        setCaption(w, text);
        const auto inkOf = [&blank](const QImage& image) {
            return [&blank, &image](int x, int y) { return image.pixel(x, y) != blank.pixel(x, y); };
        };
        const int regularRuns = inkRuns(inkOf(regular), w->size());
        ASSERT_GT(regularRuns, 2) << "no caption drawn";
        EXPECT_EQ(inkRuns(inkOf(bold), w->size()), regularRuns) << "letters of the bold caption touch";
        // Inside the control: no ink in its outermost columns (a button's frame is in `blank`).
        const int right = w->width() - 1;
        for (int y = 0; y < w->height(); ++y) {
            EXPECT_FALSE(inkOf(bold)(0, y)) << y;
            EXPECT_FALSE(inkOf(bold)(right, y)) << y;
        }
    }
    // The caption that showed it first: "Anuluj" in the bitmap face's bold, six letters apart.
    auto* cancel = find<QPushButton>(QString::fromUtf8(allSystems().front()->cancel.name));
    EXPECT_EQ(cancel->text(), QStringLiteral("Anuluj"));
}

// On a screen that scales its pixels the window takes the scalable face, and the captions
// marked bold are drawn in its bold there too: heavier than the same caption at regular weight.
TEST_F(FontTest, BoldCaptionsStayBoldInTheScalableFace)
{
    const QFont font = windowFontFor(2.0);
    QApplication::setFont(font);
    start();
    makeAllPanels();
    form->show();
    for (const QString& name : boldControls()) {
        SCOPED_TRACE(name.toStdString());
        auto* w = find<QWidget>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(QFontInfo(w->font()).bold());
        EXPECT_EQ(w->font().letterSpacing(), 0.0);
        const Captions c = captionsOf(w);
        // The ink of a smoothed face: how much darker than the blank control each pixel is.
        auto weight = [&c, w](const QImage& image) {
            qint64 sum = 0;
            for (int y = 0; y < w->height(); ++y)
                for (int x = 0; x < w->width(); ++x)
                    sum += std::max(0, qGray(c.blank.pixel(x, y)) - qGray(image.pixel(x, y)));
            return sum;
        };
        const qint64 bold = weight(c.bold);
        const qint64 regular = weight(c.regular);
        ASSERT_GT(regular, 20 * 128) << "no caption drawn";
        EXPECT_GT(bold, regular + regular / 5) << "the bold caption is drawn no heavier than the regular one";
    }
}

// Bold in the scalable face is Qt's (the regular outlines fattened), drawn once, never overstruck.
TEST_F(FontTest, BoldInTheScalableFaceIsDrawnOnce)
{
    const QFont font = windowFontFor(2.0);
    QFont bold = font;
    bold.setBold(true);
    const QFontInfo info(bold);
    EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(info.bold());
    EXPECT_EQ(QFontInfo(font).styleName(), QStringLiteral("Regular"));
    EXPECT_FALSE(boldByOverstrike(bold));
    EXPECT_EQ(overstrikeWidth(bold), 0);

    // The style draws "Programuj" exactly as a plain drawText in the bold face does, at ratio 2.
    const QString text = QStringLiteral("Programuj");
    auto draw = [&](bool throughStyle) {
        QImage image(QSize(150, 50), QImage::Format_ARGB32);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(bold);
        const QRect rect(0, 0, 75, 25);
        if (throughStyle) {
            QApplication::style()->drawItemText(&painter, rect, Qt::AlignCenter, QApplication::palette(), true, text,
                                                QPalette::ButtonText);
        } else {
            painter.setPen(QApplication::palette().color(QPalette::ButtonText));
            painter.drawText(rect, Qt::AlignCenter, text);
        }
        return image;
    };
    const QImage styled = draw(true);
    EXPECT_TRUE(styled == draw(false));
}

// A message box's least width follows the window's font: the title in its bold (with the
// overstruck pixel where the face has no bold) plus the title bar's icon and buttons, which
// grow with the font's line.
TEST_F(FontTest, TitleWidthComesFromTheFontsMetrics)
{
    QFont large = windowFontFor(2.0);
    large.setPixelSize(2 * kScalableFontPixelSize);
    int previousMargin = 0;
    for (const QFont& font : {windowFontFor(1.0), windowFontFor(2.0), large}) {
        QApplication::setFont(font);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // What the title bar needs besides the title's text.
        const int margin = QtInteraction::titleWidth(QString()) - overstrikeWidth(bold);
        SCOPED_TRACE(metrics.height());
        EXPECT_EQ(QtInteraction::titleWidth(kApplicationTitle),
                  metrics.horizontalAdvance(kApplicationTitle) + overstrikeWidth(bold) + margin);
        // The icon and three buttons, each a line and a half square, never less than 60 pixels.
        EXPECT_GE(margin, 4 * metrics.height() * 3 / 2);
        EXPECT_GE(margin, 60);
        if (font == large) {
            EXPECT_GT(margin, previousMargin);
        }
        previousMargin = margin;
    }
}

} // namespace
} // namespace nx410::testing
