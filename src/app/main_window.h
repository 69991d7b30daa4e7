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
#include "journal/journal.h"
#include "journal/recorder.h"
#include "link/interaction.h"
#include "link/serial_ports.h"
#include "link/session.h"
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
class JournalWindow;
class Link;
class PortChooser;
class ProgramSettings;
class SystemPanel;
struct PanelSpec;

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
    // "Dziennik": the journal window; "Wczytaj ustawienia" there puts an entry's settings
    // record into its system's panel as loading a settings file would (the field rules run).
    void showJournal();
    void restoreRecord(const QString& system, const QByteArray& record);
    JournalWindow* journalWindow() const { return journalWindow_; }
    // The journal the actions are written to (the user's data folder unless set).
    const Journal& journal() const { return journal_; }
    void setJournalPath(const QString& path) { journal_ = Journal(path); }
    // Series numbering ("Opcje"): after a verified success on a system panel the transmitter
    // number advances by one. Kept in the user's settings file.
    bool seriesNumbering() const { return seriesNumbering_; }
    void setSeriesNumbering(bool on);
    // The settings file last loaded or saved in a system's panel (empty when none).
    const QString& panelFile(int system) const { return panelFiles_.at(static_cast<std::size_t>(system)); }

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
    // The serial devices the port panel offers (the system's own unless a test hands in a
    // fixed list).
    void setSerialPorts(const SerialPortSource& ports);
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
    // The chooser shows the checked port's device, read-only when the environment decides it.
    void showPortDevice();
    // "Wybierz": a device chosen for the checked port goes to the user's settings file.
    void storeChosenDevice();
    struct DialogNames {
        QString save;
        QString open;
    };

    void buildWorkArea();
    void buildMenu();
    void buildStatusBar();
    // Makes a panel from its table (group box, labels, radio buttons, buttons), hidden.
    QGroupBox* buildPanel(const PanelSpec& def);
    void finishPanel(QWidget* panel);
    // Hides every panel but `panel`, then shows it.
    void showOnly(QWidget* panel);
    void guard(const std::function<void()>& handler) { hook_.guard(handler); }
    void applyConfig(const ConfigRecord& record);
    ConfigRecord currentConfig() const;
    void setCheckedPort(int port);
    // Loads a settings file into the system's panel; raises FileError before changing anything.
    void loadRecord(int system, const QString& path);
    // Runs one programming action through the journal (see JournalRecorder::run).
    ProgramResult journaled(const JournalContext& context, std::vector<BlockStep> steps, uint8_t purpose,
                            const QString& betweenStatus = {});
    void advanceSeries(int system);

    Link& link_;
    Clock& clock_;
    Interaction& ui_;
    ProgramSettings& settings_;
    QString dataDir_;
    QStringList arguments_;
    ExceptionHook hook_;
    // The session talks to the user through the recorder, which writes each action's journal
    // line just before the action's final message.
    Journal journal_;
    JournalRecorder recorder_;
    Session session_;
    std::vector<std::unique_ptr<Panel>> systemModels_;
    Panel factoryModel_;
    std::vector<DialogNames> dialogs_;
    std::vector<QString> panelFiles_;
    bool seriesNumbering_ = false;
    bool busy_ = false;
    // The port radio button checked (1-4, 0 none) and the working frequency chosen (0-3):
    // kept here, as they outlive the panels' widgets until those are made.
    int checkedPort_ = 1;
    SystemSerialPorts systemPorts_;
    const SerialPortSource* ports_ = &systemPorts_;
    PortChooser* portChooser_ = nullptr;
    QLabel* portChooserLabel_ = nullptr;
    int workingFrequency_ = 0;

    QFrame* panel1_ = nullptr;
    std::array<QLabel*, kStatusPanelCount> statusPanels_{};
    std::vector<SystemPanel*> systemPanels_;
    QGroupBox* groupBox4_ = nullptr;
    QGroupBox* groupBox7_ = nullptr;
    QGroupBox* groupBox8_ = nullptr;
    QButtonGroup* portButtons_ = nullptr;
    QAction* programowanie1_ = nullptr;
    QCheckBox* seriesBox_ = nullptr;
    JournalWindow* journalWindow_ = nullptr;
};

// The status bar's word when series numbering cannot advance the number any further.
QString seriesAtTopStatus(const QString& number);
// Where series numbering is kept in the user's settings file.
inline const QString kSeriesSection = QStringLiteral("options");
inline const QString kSeriesKey = QStringLiteral("series_numbering");
inline const QString kSeriesCaption = QStringLiteral("Po udanym programowaniu zwiększ numer nadajnika");

} // namespace nx410
