#pragma once
// The main window: menu, work area with its eight panels (five systems, working frequency,
// frequency and operator-PIN programming, port choice), status bar. It owns the models of the
// panels and the session for the whole run; every handler runs inside the exception hook.
// Handlers keep the names the installers' documentation uses; each is a thin call into code
// shared by all systems.

#include "app/config_file.h"
#include "app/exception_hook.h"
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
class QMenu;
class QPushButton;
class QRadioButton;

namespace nx410 {

class Clock;
class Interaction;
class Link;
class MaskEdit;
class ProgramSettings;
class SystemPanel;
struct SystemSpec;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `dataDir` holds config.dat and the default settings files; `arguments` are the command
    // line as QCoreApplication::arguments() gives it (the program's name first). The creation
    // handler runs here: hook, config.dat, port, factory switch.
    TForm1(Link& link, Clock& clock, Interaction& ui, const ProgramSettings& settings, const QString& dataDir,
           const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // Creation and close handlers.
    void FormCreate();
    void FormClose();

    // Menu "Wybór systemu".
    void LarsOkltalny1Click();
    void LARSDecymalny1Click();
    void MILCOLD1Click();
    void CenturionNR4K31Click();
    void CenturionMulti1Click();
    // Menu "Częstotliwość", "Opcje", "Informacje".
    void Wybr1Click();
    void Programowanie1Click();
    void Opcje2Click();
    void Informacje1Click();

    // LARS Oktalny: Programuj, Anuluj, Załaduj, Zapisz; writer and reader of its file.
    void Button1Click();
    void Button3Click();
    void Button15Click();
    void Button16Click();
    void Zapis_okt();
    void Odczyt_okt();
    // LARS1 Dziesiętny.
    void Button2Click();
    void Button4Click();
    void Button17Click();
    void Button18Click();
    void Zapis_dec();
    void Odczyt_dec();
    // MILCOL D.
    void Button5Click();
    void Button6Click();
    void Button23Click();
    void Button24Click();
    void Zapis_vis();
    void Odczyt_vis();
    // Centurion NR4-k3.
    void Button9Click();
    void Button10Click();
    void Button19Click();
    void Button20Click();
    void Zapis_nok();
    void Odczyt_nok();
    // Centurion MULTI.
    void Button11Click();
    void Button12Click();
    void Button21Click();
    void Button22Click();
    void Zapis_mul();
    void Odczyt_mul();

    // Port choice: Wybierz, Anuluj.
    void Button13Click();
    void Button14Click();
    // Working frequency: Ustaw, Anuluj.
    void Button7Click();
    void Button8Click();
    // Frequencies and operator PIN: range checks on leaving, Programuj, Anuluj.
    void FaExit();
    void FbExit();
    void FcExit();
    void FdExit();
    void Button25Click();
    void Button26Click();

    // The same handlers by system (index into allSystems()).
    void selectSystem(int system);
    void programSystem(int system);
    void cancelSystem(int system);
    void loadSettingsFile(int system);
    void saveSettingsFile(int system);
    // The writer and the reader of a system's settings file (the names its dialogs hold).
    void writeSettings(int system);
    void readSettings(int system);

    // For the interaction and the tests.
    static int systemIndex(const char* id);
    Session& session() { return session_; }
    ExceptionHook& exceptionHook() { return hook_; }
    Panel& systemModel(int system) { return *systemModels_[system]; }
    SystemPanel* systemPanel(int system) const { return systemPanels_[system]; }
    Panel& factoryModel() { return factoryModel_; }
    const QString& dataDirectory() const { return dataDir_; }
    QString configPath() const;
    // The names the save and open dialogs of a system hold.
    const QString& saveDialogFile(int system) const { return dialogs_[system].save; }
    const QString& openDialogFile(int system) const { return dialogs_[system].open; }
    // Status bar panels 0-2.
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);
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
    void buildSystemPanels();
    void buildWorkingFrequencyPanel();
    void buildFactoryPanel();
    void buildPortPanel();
    // Hides every panel but `panel`, then shows it.
    void showOnly(QWidget* panel);
    void hidePanel(QWidget* panel, bool plainCaption);
    void guard(const std::function<void()>& handler) { hook_.guard(handler); }
    void applyConfig(const ConfigRecord& record);
    ConfigRecord currentConfig() const;
    int chosenPort() const;
    void leaveFrequencyField(int field);
    // Loads a settings file into the system's panel; raises FileError before changing anything.
    void loadRecord(int system, const QString& path);
    std::vector<QWidget*> allPanels() const;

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

    QFrame* panel1_ = nullptr;
    std::array<QLabel*, 3> statusPanels_{};
    std::vector<SystemPanel*> systemPanels_;
    QGroupBox* groupBox4_ = nullptr;
    QGroupBox* groupBox7_ = nullptr;
    QGroupBox* groupBox8_ = nullptr;
    QButtonGroup* frequencyButtons_ = nullptr;
    QButtonGroup* portButtons_ = nullptr;
    QPushButton* button7_ = nullptr;
    QPushButton* button25_ = nullptr;
    QAction* programowanie1_ = nullptr;
};

} // namespace nx410
