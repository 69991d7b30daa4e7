// The guide in a window of its own: F1 opens it from every panel, its Markdown rendered, a
// search field that finds each place in turn; "Informacje" names the guide's full path.

#include "app/guide.h"
#include "app/guide_window.h"
#include "app_fixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>

namespace nx410::testing {
namespace {

class GuideTest : public AppTest {};

// The Markdown is rendered (headings and emphasis as such, no marks left); Enter finds the next
// place holding the text and, after the last, the first again; a text not there is said.
TEST_F(GuideTest, RendersTheMarkdownAndFindsEachPlaceInTurn)
{
    ensureApplication();
    writeFile(QStringLiteral("instrukcja.md"),
              QByteArray("# Instrukcja\n\nPodłącz **port** szeregowy.\n\n## Port\n\nDrugi port tutaj.\n"));
    GuideWindow window(path(QStringLiteral("instrukcja.md")));
    const QString text = window.browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Instrukcja\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('#')) || text.contains(QStringLiteral("**"))) << text.toStdString();
    EXPECT_TRUE(window.browser()->toHtml().contains(QStringLiteral("font-weight:700")));

    window.searchBox()->setText(QStringLiteral("port"));
    // "port", "Port" and "port": each in turn, then the first again.
    QList<int> places;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(window.findNext());
        const QTextCursor found = window.browser()->textCursor();
        EXPECT_EQ(found.selectedText().toLower(), QStringLiteral("port"));
        places << found.selectionStart();
    }
    EXPECT_EQ(places.size(), 4);
    EXPECT_LT(places[0], places[1]);
    EXPECT_LT(places[1], places[2]);
    EXPECT_EQ(places[3], places[0]);

    window.searchBox()->setText(QStringLiteral("antena"));
    EXPECT_FALSE(window.findNext());
    EXPECT_EQ(window.status()->text(), QStringLiteral("Nie znaleziono: antena"));
    EXPECT_EQ(window.browser()->textCursor().selectionStart(), places[3]); // the place stays
    // Found again: the status line names the guide once more.
    window.searchBox()->setText(QStringLiteral("Drugi"));
    EXPECT_TRUE(window.findNext());
    EXPECT_EQ(window.status()->text(), path(QStringLiteral("instrukcja.md")));
}

// F1 on each panel opens one guide window (the same one again), named by the guide's full path;
// a guide that is not there says where it was looked for. "Informacje" names that full path.
TEST_F(GuideTest, F1OpensTheGuideOnEveryPanel)
{
    TForm1& window = start({kTestSwitch});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QStringList handlers = {QStringLiteral("LarsOkltalny1Click"), QStringLiteral("Opcje2Click"),
                                  QStringLiteral("Programowanie1Click")};
    for (const QString& handler : handlers) {
        SCOPED_TRACE(handler.toStdString());
        run(window, handler);
        if (window.guideWindow())
            window.guideWindow()->hide();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        ASSERT_NE(window.guideWindow(), nullptr);
        EXPECT_TRUE(window.guideWindow()->isVisible());
    }
    GuideWindow* guide = window.guideWindow();
    EXPECT_EQ(guide->path(), guidePath());
    EXPECT_TRUE(QDir::isAbsolutePath(guide->path())) << guide->path().toStdString();
    EXPECT_TRUE(guide->path().endsWith(QStringLiteral("/share/doc/nx410/instrukcja.md")));
    if (!QFile::exists(guide->path())) {
        EXPECT_EQ(guide->browser()->toPlainText(), QStringLiteral("Nie znaleziono instrukcji: ") + guide->path());
    }

    find<QAction>(QStringLiteral("Informacje1"))->trigger();
    ASSERT_FALSE(ui.details.isEmpty());
    EXPECT_TRUE(ui.details.last().contains(guidePath())) << ui.details.last().toStdString();
}

} // namespace
} // namespace nx410::testing
