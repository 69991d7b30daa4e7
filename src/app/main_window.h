#pragma once
// The main window: menu, work area with its eight panels (five systems, working frequency,
// frequency and operator-PIN programming, port choice), status bar. It owns the models of the
// panels and the session for the whole run; every operation runs inside the exception hook.
// Menu items and buttons are connected straight to the operations below; the names the
// installers' documentation gives the handlers are in one table (app/handlers.h), and
// handle() runs a handler by its name. A panel's widgets are made when it is first shown.

#include "config/config_file.h"
#include "app/exception_hook.h"
#include "app/handlers.h"
#include "link/interaction.h"
#include "link/session.h"
#include "systems/panel.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace nx410 {

class Clock;
class Interaction;
class Link;
class ProgramSettings;
class SystemPanel;
struct PanelSpec;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `dataDir` holds config.dat and the default settings files; `arguments` are the command
    // line as QCoreApplication::arguments() gives it (the program's name first). The creation
    // handler runs here: hook, config.dat, port, factory switch.
    TForm1(Link& link, Clock& clock, Interaction& ui, const ProgramSettings& settings, const QString& dataDir,
           const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs the handler of that name (see app/handlers.h); false when there is none.
    bool handle(QStringView name);
    // Runs an operation; `argument` is the system's index or the factory field it needs.
    void perform(Operation operation, int argument = -1);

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

    // For the interaction and the tests.
    static int systemIndex(const char* id);
    Session& session() { return session_; }
    ExceptionHook& exceptionHook() { return hook_; }
    Panel& systemModel(int system) { return *systemModels_[system]; }
    Panel& factoryModel() { return factoryModel_; }
    // The panels, made now if they have not been shown yet.
    SystemPanel* systemPanel(int system);
    QGroupBox* workingFrequencyPanel();
    QGroupBox* factoryPanel();
    QGroupBox* portPanel();
    // The panels whose widgets exist.
    std::vector<QWidget*> builtPanels() const;

    const QString& dataDirectory() const { return dataDir_; }
    QString configPath() const;
    // The names the save and open dialogs of a system hold.
    const QString& saveDialogFile(int system) const { return dialogs_[system].save; }
    const QString& openDialogFile(int system) const { return dialogs_[system].open; }
    // The status bar's panels.
    QString statusText(StatusPanel panel) const;
    void setStatusText(StatusPanel panel, const QString& text);
    // Everything but dialogs refuses input while an action runs.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct DialogNames {
        QString save;
        QString open;
    };

    void buildWorkArea();
    void buildMenu();
    void buildStatusBar();
    // Makes a panel from its table (group box, labels, radio buttons, buttons), hidden.
    QGroupBox* buildPanel(const PanelSpec& spec);
    void finishPanel(QWidget* panel);
    // Hides every panel but `panel`, then shows it.
    void showOnly(QWidget* panel);
    void guard(const std::function<void()>& handler) { hook_.guard(handler); }
    void applyConfig(const ConfigRecord& record);
    ConfigRecord currentConfig() const;
    void setCheckedPort(int port);
    // Loads a settings file into the system's panel; raises FileError before changing anything.
    void loadRecord(int system, const QString& path);

    Link& link_;
    Clock& clock_;
    Interaction& ui_;
    const ProgramSettings& settings_;
    QString dataDir_;
    QStringList arguments_;
    ExceptionHook hook_;
    Session session_;
    std::vector<std::unique_ptr<Panel>> systemModels_;
    Panel factoryModel_;
    std::vector<DialogNames> dialogs_;
    bool busy_ = false;
    // The port radio button checked (1-4, 0 none) and the working frequency chosen (0-3):
    // kept here, as they outlive the panels' widgets until those are made.
    int checkedPort_ = 1;
    int workingFrequency_ = 0;

    QFrame* panel1_ = nullptr;
    std::array<QLabel*, kStatusPanelCount> statusPanels_{};
    std::vector<SystemPanel*> systemPanels_;
    QGroupBox* groupBox4_ = nullptr;
    QGroupBox* groupBox7_ = nullptr;
    QGroupBox* groupBox8_ = nullptr;
    QButtonGroup* portButtons_ = nullptr;
    QAction* programowanie1_ = nullptr;
};

} // namespace nx410
