// One font for the whole program, "MS Sans Serif" from fonts-wine at its 13-pixel strike (the
// letters 11 pixels high), or a scalable face where the screen scales its pixels; every
// caption fits its place in both.

#include "app/field_widgets.h"
#include "app/journal_window.h"
#include "app/pin_dialog.h"
#include "app/qt_interaction.h"
#include "app/window_font.h"
#include "app_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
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
        if (got.family() != want.family() || got.pixelSize() != want.pixelSize() || w->font().letterSpacing() != 0.0)
            off << QStringLiteral("%1 (%2) %3 %4px").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                                         got.family())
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
        const int text = QFontMetrics(b->font()).horizontalAdvance(b->text());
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
    EXPECT_LE(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Zerowanie czasu testu przez alarm:")), 170);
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
        auto box = QtInteraction::messageBox(form.get(), QStringLiteral("Brak komunikacji"), QStringLiteral("szczegóły"));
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

} // namespace
} // namespace nx410::testing
