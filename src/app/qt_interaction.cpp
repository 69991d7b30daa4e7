#include "app/qt_interaction.h"

#include "app/main_window.h"
#include "app/pin_dialog.h"
#include "app/window_font.h"
#include "link/interruption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStringList>
#include <utility>

namespace nx410 {

namespace {

// Runs a dialog the user has to answer. A signal noted during an exchange (a logout, a `kill`)
// closes it as its close box would, so that the flow stops and the program can end: nobody may
// be there to answer it.
int execAnswerable(QDialog& dialog)
{
    std::unique_ptr<QSocketNotifier> noted;
    if (const int fd = interruption::notedDescriptor(); fd >= 0) {
        noted = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(noted.get(), &QSocketNotifier::activated, &dialog, &QDialog::reject);
    }
    return dialog.exec();
}

} // namespace

void QtInteraction::attach(TForm1* window) { window_ = window; }

TForm1* QtInteraction::form() const { return static_cast<TForm1*>(window_.data()); }

void QtInteraction::loadQtTexts()
{
    if (qtTexts_ || !QCoreApplication::instance())
        return;
    qtTexts_ = std::make_unique<QTranslator>();
    if (qtTexts_->load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts_.get());
}

QString QtInteraction::dialogFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i],
                                                 QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return entries.join(QStringLiteral(";;"));
}

QString QtInteraction::displayText(const QString& text)
{
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    return shown;
}

int QtInteraction::titleWidth(const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // The window's icon and a close, a minimise and a maximise button, each about a text line
    // and a half square, and a margin at both ends: what a title bar needs besides its text.
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    // A face without a bold is emboldened a pixel wider than its metrics.
    return metrics.horizontalAdvance(title) + overstrikeWidth(font) + 4 * (line * 3 / 2 + 4) + 2 * 8;
}

std::unique_ptr<QMessageBox> QtInteraction::messageBox(QWidget* parent, const QString& text, const QString& detail,
                                                       const QString& reason)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(kApplicationTitle);
    box->setText(displayText(text));
    box->setTextFormat(Qt::PlainText);
    if (!reason.isEmpty())
        box->setInformativeText(reason);
    if (!detail.isEmpty())
        box->setDetailedText(detail);
    box->setStandardButtons(QMessageBox::Ok);
    // A short message would make the box narrower than its title; a row of that width across
    // the box's grid keeps "MARVEK - NX410" readable in the title bar.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(titleWidth(kApplicationTitle), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void QtInteraction::message(const QString& text, const QString& detail) { showMessage(text, {}, detail); }

void QtInteraction::messageWithReason(const QString& text, const QString& reason, const QString& detail)
{
    showMessage(text, reason, detail);
}

void QtInteraction::releaseMessages()
{
    holding_ = false;
    const std::vector<HeldMessage> held = std::exchange(held_, {});
    for (const HeldMessage& m : held)
        showMessage(m.text, m.reason, m.detail);
}

void QtInteraction::showMessage(const QString& text, const QString& reason, const QString& detail)
{
    if (holding_) {
        held_.push_back({text, reason, detail});
        return;
    }
    loadQtTexts();
    execAnswerable(*messageBox(window_, text, detail, reason));
}

std::unique_ptr<QMessageBox> QtInteraction::questionBox(QWidget* parent, const QString& question)
{
    auto box = messageBox(parent, question);
    box->setIcon(QMessageBox::Question);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Tak"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Nie"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

bool QtInteraction::askYesNo(const QString& question)
{
    // Whatever waits to be shown comes first: the question must be the last word before the answer.
    if (holding_)
        releaseMessages();
    loadQtTexts();
    return questionBox(window_, question)->exec() == QMessageBox::Yes;
}

PinAnswer QtInteraction::askPin()
{
    // Made afresh each time, so the field always starts as "XXXX".
    loadQtTexts();
    TForm2 dialog(window_);
    execAnswerable(dialog);
    return dialog.answer();
}

PinAnswer QtInteraction::askNewPinAgain()
{
    if (holding_)
        releaseMessages();
    loadQtTexts();
    NewPinAgainDialog dialog(window_);
    execAnswerable(dialog);
    return dialog.answer();
}

std::unique_ptr<QFileDialog> QtInteraction::fileDialog(QWidget* parent, const FileDialogRequest& request, bool save)
{
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Save writes over an existing file without asking; open takes a name that does not exist.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setNameFilter(dialogFilter(request.filter));
    dialog->setDefaultSuffix(request.defaultSuffix);
    dialog->setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}

std::optional<QString> QtInteraction::chooseFile(const FileDialogRequest& request, bool save)
{
    loadQtTexts();
    const auto dialog = fileDialog(window_, request, save);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().constFirst();
}

std::optional<QString> QtInteraction::chooseOpenFile(const FileDialogRequest& request)
{
    return chooseFile(request, false);
}

std::optional<QString> QtInteraction::chooseSaveFile(const FileDialogRequest& request)
{
    return chooseFile(request, true);
}

void QtInteraction::showProgress(const QString& text)
{
    if (TForm1* window = form())
        window->setStatusText(StatusPanel::Progress, text);
}

void QtInteraction::showVersion(const QString& text)
{
    if (TForm1* window = form())
        window->setStatusText(StatusPanel::Version, text);
}

void QtInteraction::setBusy(bool busy)
{
    if (TForm1* window = form())
        window->setBusy(busy);
}

} // namespace nx410
