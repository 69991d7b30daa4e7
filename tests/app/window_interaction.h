#pragma once
// A scripted interaction that also does to the window what the program's own interaction does:
// status texts go to the status bar, and the busy state disables the work area and the menu.
// So a test sees the window as the installer would, and each message records whether the
// window was taking input while it was shown.

#include "app/main_window.h"
#include "frequency/factory_fields.h"
#include "support/scripted_interaction.h"

#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace nx410::testing {

class WindowInteraction : public ScriptedInteraction {
public:
    // Attached, the "Powtórz nowy kod PIN" dialog is answered as an installer who types the
    // factory panel's new PIN again correctly would, unless a test queues another answer.
    void attach(TForm1* window)
    {
        window_ = window;
        newPinAgainByDefault = [this] {
            if (!window_)
                return PinAnswer{PinAnswer::Kind::Cancel, {}};
            return PinAnswer{PinAnswer::Kind::Ok, window_->factoryModel().plainText(factory_fields::FPIN)};
        };
    }

    void message(const QString& text, const QString& detail = {}) override
    {
        ScriptedInteraction::message(text, detail);
        enabledAtMessage << (window_ && windowTakesInput(*window_));
    }
    void showProgress(const QString& text) override
    {
        ScriptedInteraction::showProgress(text);
        if (window_)
            window_->setStatusText(StatusPanel::Progress, text);
    }
    void showVersion(const QString& text) override
    {
        ScriptedInteraction::showVersion(text);
        if (window_)
            window_->setStatusText(StatusPanel::Version, text);
    }
    void setBusy(bool on) override
    {
        ScriptedInteraction::setBusy(on);
        if (window_)
            window_->setBusy(on);
    }

    // The work area and the menu take input (the window is "enabled").
    static bool windowTakesInput(TForm1& window)
    {
        return window.centralWidget()->isEnabled() && window.menuBar()->isEnabled();
    }
    // All three status bar panels are empty.
    static bool statusBarEmpty(const TForm1& window)
    {
        return window.statusText(StatusPanel::Progress).isEmpty() && window.statusText(StatusPanel::Spare).isEmpty() &&
            window.statusText(StatusPanel::Version).isEmpty();
    }

    QList<bool> enabledAtMessage;

private:
    QPointer<TForm1> window_;
};

} // namespace nx410::testing
