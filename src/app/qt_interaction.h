#pragma once
// The Interaction of the set-up program: message boxes, the PIN dialog, file dialogs, the
// main window's status bar and its busy state.

#include "link/interaction.h"

#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <memory>

namespace nx410 {

class TForm1;

class QtInteraction : public Interaction {
public:
    // The window the dialogs belong to; until one is attached they stand alone.
    void attach(TForm1* window);

    void message(const QString& text, const QString& detail = {}) override;
    PinAnswer askPin() override;
    std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    void setStatus(StatusPanel panel, const QString& text) override;
    void setBusy(bool busy) override;

    // "oktalny|*.okt" (name and pattern pairs) as a file dialog's filter "oktalny (*.okt)".
    static QString dialogFilter(const QString& filter);
    // A message's text as a message box shows it: its line breaks are "\n", "\r\n" or
    // "\r\r\n", and a lone carriage return would show as a stray mark.
    static QString displayText(const QString& text);

private:
    // The program speaks Polish; so should Qt's own buttons and file dialogs. Their texts are
    // loaded before the first dialog, not at start, where no dialog is shown.
    void loadQtTexts();
    std::optional<QString> chooseFile(const FileDialogRequest& request, bool save);

    // The window as a widget: dialogs belong to it. form() is the same window as the TForm1.
    TForm1* form() const;
    QPointer<QWidget> window_;
    std::unique_ptr<QTranslator> qtTexts_;
};

} // namespace nx410
