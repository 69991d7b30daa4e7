#pragma once
// The main window: menu, work area with its eight panels (five systems, working frequency,
// frequency and operator-PIN programming, port choice), status bar. It binds to the installer's
// actions (actions/actions.h), which own the models of the panels, the session and the journal
// for the whole run; every operation runs inside the exception hook. The names the installers'
// documentation gives the handlers are in one table (app/handlers.h), which also connects the
// menu items and buttons; handle() runs a handler by its name. A panel's widgets are made when
// it is first shown.

#include "actions/actions.h"
#include "app/exception_hook.h"
#include "app/handlers.h"
#include "journal/journal.h"
#include "link/interaction.h"
#include "ports/serial_ports.h"
#include "systems/panel.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace nx410 {

class Clock;
class Interaction;
class GuideWindow;
class JournalWindow;
class Link;
class PortChooser;
class ProgramSettings;
class Session;
class SystemPanel;
struct PanelSpec;

// The status bar's three panels, left to right. The core tells what an action is doing
// (Interaction::showProgress) and the transmitter's version (showVersion); this is where the
// window shows them.
enum class StatusPanel {
    Progress, // what the running action is doing; emptied when it ends
    Spare, // always empty
    Version, // the transmitter's version reply while an exchange runs
};
inline constexpr int kStatusPanelCount = 3;

// What the status bar says when the window is closed while an action runs.
inline const QString kNoCloseWhileBusy =
    QStringLiteral("Nie można zamknąć programu w trakcie programowania nadajnika.");

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `dataDir` holds config.dat and the default settings files; `arguments` are the command
    // line as QCoreApplication::arguments() gives it (the program's name first). The creation
    // handler runs here: hook, config.dat, port, factory switch.
    TForm1(Link& link, Clock& clock, Interaction& ui, ProgramSettings& settings, const QString& dataDir,
           QStringList arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs the handler of that name (see app/handlers.h); false when there is none.
    bool handle(QStringView name);
    // The installer's actions the window binds to.
    InstallerActions& actions() { return actions_; }

    // Creation and close handlers.
    void FormCreate();
    void FormClose();

    // A system's menu choice and its panel's buttons (index into allSystems()).
    void selectSystem(int system);
    void programSystem(int system);
    void cancelSystem(int system);
    void loadSettingsFile(int system);
    void saveSettingsFile(int system);
    // The writer and the reader of a system's settings file (the names its dialogs hold).
    void writeSettings(int system);
    void readSettings(int system);

    // Working frequency: show the panel, "Ustaw", "Anuluj".
    void showWorkingFrequencyPanel();
    void setWorkingFrequency();
    void closeWorkingFrequencyPanel();
    // Frequencies and operator PIN: show the panel, range check on leaving a frequency,
    // "Programuj", "Anuluj".
    void showFactoryPanel();
    void leaveFrequencyField(int field);
    void programFrequenciesAndPin();
    void closeFactoryPanel();
    // Port choice: show the panel, "Wybierz", "Anuluj".
    void showPortPanel();
    void choosePort();
    void closePortPanel();
    // "Informacje".
    void showInformation();
    // F1, on every panel: the installed guide in a window of its own (guidePath()).
    void showGuide();
    GuideWindow* guideWindow() const { return guideWindow_; }
    // "Dziennik": the journal window; "Wczytaj ustawienia" there puts an entry's settings
    // record into its system's panel as loading a settings file would (the field rules run).
    void showJournal();
    void restoreRecord(const QString& system, const QByteArray& record);
    // Opens a settings file in its extension's system panel (the panel shown, the file loaded
    // as "Załaduj" loads it); a name of no system's extension is left alone.
    void openSettingsFile(const QString& path);
    JournalWindow* journalWindow() const { return journalWindow_; }
    // The journal the actions are written to (the user's data folder unless set).
    const Journal& journal() const { return actions_.journal(); }
    void setJournalPath(const QString& path) { actions_.setJournalPath(path); }
    // Series numbering ("Opcje", stored by "Wybierz"): after a verified success on a system
    // panel the transmitter number advances by one. Kept in the user's settings file.
    bool seriesNumbering() const { return actions_.seriesNumbering(); }
    // The settings file last loaded or saved in a system's panel (empty when none).
    const QString& panelFile(int system) const { return actions_.panelFile(system); }

    // For the interaction and the tests.
    static int systemIndex(const char* id);
    ExceptionHook& exceptionHook() { return hook_; }
    Panel& systemModel(int system) { return actions_.systemModel(system); }
    Panel& factoryModel() { return actions_.factoryModel(); }
    // The panels, made now if they have not been shown yet.
    SystemPanel* systemPanel(int system);
    QGroupBox* workingFrequencyPanel();
    QGroupBox* factoryPanel();
    QGroupBox* portPanel();
    // The serial devices the port panel offers (the system's own unless a test hands in a
    // fixed list).
    void setSerialPorts(const SerialPortSource& ports);
    // The panels whose widgets exist.
    std::vector<QWidget*> builtPanels() const;

    const QString& dataDirectory() const { return actions_.dataDirectory(); }
    QString configPath() const { return actions_.configPath(); }
    // The names the save and open dialogs of a system hold.
    const QString& saveDialogFile(int system) const { return actions_.saveDialogFile(system); }
    const QString& openDialogFile(int system) const { return actions_.openDialogFile(system); }
    // The status bar's panels.
    QString statusText(StatusPanel panel) const;
    void setStatusText(StatusPanel panel, const QString& text);
    // Everything but dialogs refuses input while an exchange runs (the interaction's setBusy).
    void setBusy(bool busy);
    // An action is under way (the action layer's rule): the window cannot be closed.
    bool isBusy() const { return actions_.busy(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The chooser shows the checked port's device, read-only when the environment decides it.
    void showPortDevice();
    // The series box and the device as stored (on showing the panel and on "Anuluj").
    void showStoredPortChoices();
    // Only the checked port button is a Tab stop.
    void keepPortTabStop();

    void buildWorkArea();
    void buildMenu();
    void buildStatusBar();
    // Makes a panel from its table (group box, labels, radio buttons, buttons), hidden.
    QGroupBox* buildPanel(const PanelSpec& def);
    static void finishPanel(QWidget* panel);
    // Connects every menu item and button under `root` to its handler in the table.
    void bindControls(QObject* root);
    // Hides every panel but `panel`, then shows it.
    void showOnly(QWidget* panel);
    void guard(const std::function<void()>& handler) { hook_.guard(handler); }
    // The port buttons show the port the action layer has checked.
    void showCheckedPort();
    // What an operation's outcome shows: the caption for a file it named, the reason of a
    // refusal in the status bar. False when the operation did not run.
    bool shown(const ActionOutcome& outcome);

    Link& link_;
    Interaction& ui_;
    ProgramSettings& settings_;
    QStringList arguments_;
    ExceptionHook hook_;
    InstallerActions actions_;
    std::vector<SystemPanel*> systemPanels_;
    SystemSerialPorts systemPorts_;
    const SerialPortSource* ports_ = &systemPorts_;
    PortChooser* portChooser_ = nullptr;
    QLabel* portChooserLabel_ = nullptr;
    // The working frequency chosen (0-3): kept here, as it outlives the panel's widgets until
    // those are made.
    int workingFrequency_ = 0;

    QFrame* panel1_ = nullptr;
    std::array<QLabel*, kStatusPanelCount> statusPanels_{};
    QGroupBox* groupBox4_ = nullptr;
    QGroupBox* groupBox7_ = nullptr;
    // The port panel's additions (device, series numbering), below it.
    QGroupBox* portAdditions_ = nullptr;
    QGroupBox* groupBox8_ = nullptr;
    QButtonGroup* portButtons_ = nullptr;
    QAction* programowanie1_ = nullptr;
    QCheckBox* seriesBox_ = nullptr;
    JournalWindow* journalWindow_ = nullptr;
    GuideWindow* guideWindow_ = nullptr;
};

inline const QString kSeriesCaption = QStringLiteral("Po udanym programowaniu zwiększ numer nadajnika");

} // namespace nx410
