/*
 * Shows a Markdown guide, read once when the window is built, and searches its rendered text. Both
 * typing and Enter end in findNext(); typing first sends the browser's cursor back to the start.
 * That cursor holds the search position: a match is left selected and the next search goes on from
 * it.
 */
#include "app/guide_window.h"

#include "base/printable.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace nx410 {

GuideWindow::GuideWindow(const QString& path, QWidget* parent) : QWidget(parent, Qt::Window), path_(path)
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(kGuideWindowTitle);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Szukaj:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("GuideSearch"));
    search_->setPlaceholderText(QStringLiteral("tekst, Enter: następne miejsce"));
    label->setBuddy(search_);
    row->addWidget(label);
    row->addWidget(search_, 1);
    layout->addLayout(row);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("GuideText"));
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("GuideStatus"));
    layout->addWidget(status_);

    QFile file(path);
    // A file that exists but cannot be opened gets the same notice as a missing one.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        // Its pictures are named relative to the guide's own folder.
        browser_->setSearchPaths({QFileInfo(path).absolutePath()});
        browser_->setMarkdown(QString::fromUtf8(file.readAll()));
        status_->setText(forMessage(path));
    } else {
        browser_->setPlainText(QStringLiteral("Nie znaleziono instrukcji: %1").arg(forMessage(path)));
    }
    connect(search_, &QLineEdit::returnPressed, this, &GuideWindow::findNext);
    // textEdited follows the user's typing alone: setText() on the field starts no search.
    connect(search_, &QLineEdit::textEdited, this, [this] {
        // A new text is looked for from the top.
        browser_->moveCursor(QTextCursor::Start);
        findNext();
    });
    resize(820, 700);
}

bool GuideWindow::findNext()
{
    const QString text = search_->text();
    // An emptied field matches nothing, so the status line goes blank, the guide's path included,
    // until the next search.
    if (text.isEmpty()) {
        status_->clear();
        return false;
    }
    // The status line names the guide again once a place is found.
    const QString found = QFileInfo::exists(path_) ? forMessage(path_) : QString();
    // The search starts past the match selected last, so repeated Enter steps forward; without
    // flags, letter case is ignored.
    if (browser_->find(text)) {
        status_->setText(found);
        return true;
    }
    // After the last place: from the top again.
    const QTextCursor before = browser_->textCursor();
    browser_->moveCursor(QTextCursor::Start);
    if (browser_->find(text)) {
        status_->setText(found);
        return true;
    }
    // The jump to the start is undone, so a failed Enter leaves the reader's place and selection
    // alone.
    browser_->setTextCursor(before);
    status_->setText(QStringLiteral("Nie znaleziono: %1").arg(text));
    return false;
}

} // namespace nx410
