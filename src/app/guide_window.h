#pragma once
// The installer's guide in a window of its own (F1 from any panel): the guide's Markdown
// rendered, its pictures beside it, and a search field that finds the next place holding the
// text typed (Enter: the next one, from the top again after the last).

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

namespace nx410 {

class GuideWindow : public QWidget {
    Q_OBJECT
public:
    // The guide at `path` (installedGuide()); a guide that is not there is said in the window.
    explicit GuideWindow(const QString& path, QWidget* parent = nullptr);

    // Looks for the search field's text after the present place, then from the top; true when
    // found (the place is selected and shown), false otherwise (the status line says so).
    bool findNext();

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* searchBox() const { return search_; }
    QLabel* status() const { return status_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    QTextBrowser* browser_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* status_ = nullptr;
};

inline const QString kGuideWindowTitle = QStringLiteral("Instrukcja instalatora");

} // namespace nx410
