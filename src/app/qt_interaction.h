#pragma once
// The Interaction of the set-up program: message boxes, the PIN dialog, file dialogs, the
// main window's status bar and its busy state.

#include "link/interaction.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <vector>

namespace nx410 {

class TForm1;

// The title of the program's message boxes: the application's own title.
inline const QString kApplicationTitle = QStringLiteral("MARVEK - NX410");

class QtInteraction : public Interaction {
public:
    // The window the dialogs belong to; until one is attached they stand alone.
    void attach(TForm1* window);

    void message(const QString& text, const QString& detail = {}) override;
    // The reason and the fix stand under the text (the box's informative text), not only in
    // the details.
    void messageWithReason(const QString& text, const QString& reason, const QString& detail) override;
    // At start-up the window is made (and its port opened) before it can be shown: messages
    // from then on wait until releaseMessages(), so the window is on screen under them.
    void holdMessages() { holding_ = true; }
    void releaseMessages();
    PinAnswer askPin() override;
    // The dialog "Powtórz nowy kod PIN" (NewPinAgainDialog), made afresh each time.
    PinAnswer askNewPinAgain() override;
    // A message box with "Tak" and "Nie"; "Nie" is the default button and what Escape or
    // closing the box means.
    bool askYesNo(const QString& question) override;
    // That box, not yet shown.
    static std::unique_ptr<QMessageBox> questionBox(QWidget* parent, const QString& question);
    std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    // On the window's status bar: the progress text in its first panel, the version in its last.
    void showProgress(const QString& text) override;
    void showVersion(const QString& text) override;
    void setBusy(bool busy) override;

    // "oktalny|*.okt" (name and pattern pairs) as a file dialog's filter "oktalny (*.okt)".
    static QString dialogFilter(const QString& filter);
    // The file dialog of a request, made as chooseOpenFile/chooseSaveFile show it.
    static std::unique_ptr<QFileDialog> fileDialog(QWidget* parent, const FileDialogRequest& request, bool save);
    // A message's text as a message box shows it: its line breaks are "\n", "\r\n" or
    // "\r\r\n", and a lone carriage return would show as a stray mark.
    static QString displayText(const QString& text);
    // The program's message box with this text and (when not empty) these details, not yet
    // shown: titled with the application's title and wide enough to show that title in full.
    static std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& text, const QString& detail = {},
                                                   const QString& reason = {});
    // The least width of a window whose title bar shows `title` in full: the title in the
    // window's font, made bold as title bars draw it, plus the icon and three buttons.
    static int titleWidth(const QString& title);

private:
    // The program speaks Polish; so should Qt's own buttons and file dialogs. Their texts are
    // loaded before the first dialog, not at start, where no dialog is shown.
    void loadQtTexts();
    std::optional<QString> chooseFile(const FileDialogRequest& request, bool save);
    void showMessage(const QString& text, const QString& reason, const QString& detail);

    // The window as a widget: dialogs belong to it. form() is the same window as the TForm1.
    TForm1* form() const;
    QPointer<QWidget> window_;
    std::unique_ptr<QTranslator> qtTexts_;
    struct HeldMessage {
        QString text;
        QString reason;
        QString detail;
    };
    bool holding_ = false;
    std::vector<HeldMessage> held_;
};

} // namespace nx410
