#include "app/main_window.h"

#include <QFileInfo>

#include "app/field_widgets.h"
#include "app/guide.h"
#include "app/guide_window.h"
#include "app/journal_window.h"
#include "app/mask_edit.h"
#include "app/port_chooser.h"
#include "app/system_panel.h"
#include "app/window_caption.h"
#include "frequency/factory_fields.h"
#include "ports/port_mapping.h"
#include "settings/program_settings.h"
#include "systems/settings_record.h"
#include "systems/system.h"
#include "base/errors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace nx410 {

// A panel of the window's own, as a table: its group box, labels, radio buttons (one group,
// ids in table order from `firstId`) and buttons with the operation each runs.
struct RadioSpec {
    const char* name = nullptr;
    const char* caption = nullptr;
    QRect place;
};

struct PanelSpec {
    const char* groupBox;
    const char* caption;
    QRect place;
    std::span<const LabelSpec> labels;
    std::span<const RadioSpec> radios;
    int firstId;
    std::span<const ButtonSpec> buttons;
};

namespace {

constexpr int kWorkAreaMargin = 5;
// Between the work area and the status bar: a narrow band, as the window has always had.
constexpr int kStatusBarGap = 3;
constexpr int kStatusBarHeight = 21;
constexpr int kStatusPanelWidths[kStatusPanelCount] = {400, 100, 50};
const QSize kWorkAreaSize(569, 449);

const QString kInformation =
    QStringLiteral("   Radiowy Nadajnik Alarmowy\n\r\r Program nadzorczy instalatora !!!\n\r\r") +
    QString(15, QLatin1Char(' ')) + QStringLiteral("Wersja 3.31 \n\r\r(Od numeru seryjnego 35XXXX)");
constexpr int kNoCloseMessageMs = 5000;

// ---- the working-frequency panel ----
const RadioSpec kFrequencyRadios[] = {
    {"RadioButton1", "Częstotliwość A:", QRect(64, 36, 160, 17)},
    {"RadioButton2", "Częstotliwość B:", QRect(64, 66, 160, 17)},
    {"RadioButton3", "Częstotliwość C:", QRect(64, 96, 160, 17)},
    {"RadioButton4", "Częstotliwość D:", QRect(64, 126, 160, 17)},
};
const ButtonSpec kFrequencyButtons[] = {
    {"Button7", "Ustaw", nullptr, QRect(280, 172, 75, 25), true, true},
    {"Button8", "Anuluj", nullptr, QRect(376, 172, 75, 25), true},
};
const PanelSpec kWorkingFrequencyPanel{
    "GroupBox4",      "Wybór częstotliwości pracy nadajnika NX410", QRect(48, 40, 473, 213), {}, kFrequencyRadios, 0,
    kFrequencyButtons};

// ---- the frequency and operator-PIN panel (its fields are in factory_fields) ----
const ButtonSpec kFactoryButtons[] = {
    {"Button25", "Programuj", nullptr, QRect(280, 346, 75, 25), true, true},
    {"Button26", "Anuluj", nullptr, QRect(376, 346, 75, 25), true},
};
const PanelSpec kFactoryPanel{"GroupBox8",
                              "Programowanie częstotliwości i hasła operatora (kod PIN)",
                              QRect(48, 40, 473, 393),
                              factory_fields::labels(),
                              {},
                              0,
                              kFactoryButtons};

// ---- the port panel ----
const RadioSpec kPortRadios[] = {
    {"COM1", "COM1", QRect(40, 44, 80, 17)},
    {"COM2", "COM2", QRect(144, 44, 80, 17)},
    {"COM3", "COM3", QRect(248, 44, 80, 17)},
    {"COM4", "COM4", QRect(352, 44, 80, 17)},
};
const ButtonSpec kPortButtons[] = {
    {"Button13", "Wybierz", nullptr, QRect(280, 124, 75, 25)},
    {"Button14", "Anuluj", nullptr, QRect(376, 124, 75, 25)},
};
const PanelSpec kPortPanel{"GroupBox7", "Wybór numeru portu szeregowego", QRect(48, 40, 473, 165), {}, kPortRadios, 1,
                           kPortButtons};
// What this program adds to the port choice has a box of its own below the panel, shown and
// hidden with it; its choices, too, take effect on "Wybierz" and are dropped by "Anuluj".
const QRect kPortAdditionsPlace(48, 213, 473, 228);
const QString kPortAdditionsCaption = QStringLiteral("Urządzenie portu i numeracja nadajników");
const QRect kPortDeviceLabelPlace(16, 24, 441, 16);
const QRect kPortChooserPlace(16, 42, 441, 140);
const QPoint kSeriesBoxAt(16, 196);

// ---- the menu, but for the systems' items (their handlers are in the handler table) ----
struct MenuItem {
    const char* name;
    const char* text;
};
const MenuItem kFrequencyMenu[] = {
    {"Wybr1", "Wybór częstotliwości"},
    {"Programowanie1", "Programowanie częstotliwości"},
};
const MenuItem kOptions{"Opcje2", "Opcje"};
const MenuItem kInformationItem{"Informacje1", "Informacje"};
// Not one of the documented handlers: connected where it is made.
const MenuItem kJournalItem{"Dziennik1", "Dziennik"};
// Shown in the status bar for a while when an operation is refused.
constexpr int kRefusalMessageMs = 5000;

QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The menu item's name is its handler's name without "Click".
QString menuItemName(const SystemSpec& sys, int index)
{
    QString name = utf8(sys.menuHandler);
    if (name.endsWith(QLatin1String("Click")))
        name.chop(5);
    return name.isEmpty() ? QStringLiteral("System%1").arg(index + 1) : name;
}

QString menuItemText(const SystemSpec& sys)
{
    const QString text = utf8(sys.menuItem);
    return text.isEmpty() ? QStringLiteral("NX410 - ") + utf8(sys.caption) : text;
}

} // namespace

TForm1::TForm1(Link& link, Clock& clock, Interaction& ui, ProgramSettings& settings, const QString& dataDir,
               QStringList arguments, QWidget* parent)
    : QMainWindow(parent), link_(link), ui_(ui), settings_(settings), arguments_(std::move(arguments)), hook_(ui),
      actions_(link, clock, ui, settings, dataDir)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kPlainCaption);
    systemPanels_.resize(allSystems().size(), nullptr);

    buildMenu();
    buildWorkArea();
    buildStatusBar();
    // Sized to its contents: menu, work area with an even margin, status bar.
    layout()->activate();
    setFixedSize(sizeHint());
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    // An open journal window shows an action's line as soon as it is written, under the
    // action's final message rather than after it.
    actions_.onJournalLineWritten([this] {
        if (journalWindow_)
            journalWindow_->follow();
    });

    FormCreate();
}

TForm1::~TForm1() { ExceptionHook::uninstall(&hook_); }

// ---- handlers by name ----

bool TForm1::handle(QStringView name)
{
    const NamedHandler* handler = findHandler(name);
    if (!handler)
        return false;
    (*handler)(*this);
    return true;
}

void TForm1::bindControls(QObject* root)
{
    for (const NamedHandler& h : namedHandlers()) {
        const QString control = h.control();
        if (control.isEmpty())
            continue;
        const auto run = [this, &h] { h(*this); };
        if (auto* button = root->findChild<QPushButton*>(control))
            connect(button, &QPushButton::clicked, this, run);
        else if (auto* item = root->findChild<QAction*>(control))
            connect(item, &QAction::triggered, this, run);
    }
}

bool TForm1::shown(const ActionOutcome& outcome)
{
    if (outcome.refused()) {
        // Not the user's to do now: the status bar says why, over its panels, for a while.
        statusBar()->showMessage(outcome.message, kRefusalMessageMs);
        return false;
    }
    if (!outcome.file.isEmpty() && outcome.ok())
        setWindowTitle(captionForFile(outcome.file));
    // A programming action wrote its journal line: an open journal window shows it at once.
    if (outcome.program && journalWindow_)
        journalWindow_->follow();
    return true;
}

// ---- start-up and close ----

void TForm1::FormCreate()
{
    // First of all, so that every later step fails into it.
    ExceptionHook::install(&hook_);
    guard([this] {
        const auto showPort = qScopeGuard([this] { showCheckedPort(); });
        actions_.start(arguments_);
        if (actions_.factoryAllowed())
            programowanie1_->setEnabled(true);
    });
    // A settings file named on the command line ("nx410-setup apteka.vis") opens in its
    // system's panel, as choosing the system and "Załaduj" would.
    if (arguments_.size() > 1 && systemForExtension(QFileInfo(arguments_[1]).suffix()))
        openSettingsFile(arguments_[1]);
}

void TForm1::openSettingsFile(const QString& path)
{
    const SystemSpec* sys = systemForExtension(QFileInfo(path).suffix());
    if (!sys)
        return;
    const int system = InstallerActions::systemIndex(QLatin1String(sys->id));
    selectSystem(system);
    guard([this, system, &path] {
        try {
            shown(actions_.load(system, path));
        } catch (const FileError& e) {
            // Asked for by name, so its failure is said (a dialog's load simply stops).
            ui_.message(QStringLiteral("Nie można otworzyć pliku ustawień podanego w wierszu poleceń."), e.text());
        }
    });
}

void TForm1::FormClose()
{
    guard([this] { actions_.finish(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // While an action runs the window is not the user's to close, as a disabled window is not;
    // the status bar says why for a while, over its panels, which come back unchanged.
    if (isBusy()) {
        event->ignore();
        statusBar()->showMessage(kNoCloseWhileBusy, kNoCloseMessageMs);
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::showCheckedPort()
{
    if (!portButtons_)
        return;
    const QSignalBlocker quiet(portButtons_);
    checkOnly(*portButtons_, actions_.checkedPort());
}

// ---- building ----

void TForm1::buildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(bar);
    const auto addItem = [](auto* where, const MenuItem& row) {
        QAction* item = where->addAction(utf8(row.text));
        item->setObjectName(utf8(row.name));
        return item;
    };

    QMenu* systems = bar->addMenu(QStringLiteral("Wybór systemu"));
    systems->setObjectName(QStringLiteral("Wybrsystemu1"));
    const auto specs = allSystems();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
        QAction* item = systems->addAction(menuItemText(*specs[static_cast<std::size_t>(i)]));
        item->setObjectName(menuItemName(*specs[static_cast<std::size_t>(i)], i));
        // A system without a handler name in its table is chosen all the same.
        if (!specs[static_cast<std::size_t>(i)]->menuHandler)
            connect(item, &QAction::triggered, this, [this, i] { selectSystem(i); });
    }

    QMenu* frequency = bar->addMenu(QStringLiteral("Częstotliwość"));
    frequency->setObjectName(QStringLiteral("Czstotliwo1"));
    for (const MenuItem& row : kFrequencyMenu)
        addItem(frequency, row);
    programowanie1_ = frequency->actions().constLast();
    programowanie1_->setEnabled(false); // only the factory switch enables it

    addItem(bar, kOptions);
    addItem(bar, kInformationItem);
    connect(addItem(bar, kJournalItem), &QAction::triggered, this, &TForm1::showJournal);
    bindControls(bar);
    // F1 opens the guide whichever panel is shown (and from the program's other windows).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &TForm1::showGuide);
}

void TForm1::buildWorkArea()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(kWorkAreaMargin, kWorkAreaMargin, kWorkAreaMargin, kStatusBarGap);
    panel1_ = new QFrame(central);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel1_->setFixedSize(kWorkAreaSize);
    layout->addWidget(panel1_, 0, Qt::AlignHCenter | Qt::AlignTop);
    setCentralWidget(central);

    buildLabel(panel1_, {"Label3", "Program ustawienia nadajnika NX410", {64, 56}, true});
    buildLabel(panel1_, {"Label4", "Przed programowaniem ustaw nadajnik w tryb programowania.", {64, 90}});
}

QGroupBox* TForm1::buildPanel(const PanelSpec& def)
{
    auto* box = new QGroupBox(utf8(def.caption), panel1_);
    box->setObjectName(utf8(def.groupBox));
    box->setGeometry(def.place);
    for (const LabelSpec& label : def.labels)
        buildLabel(box, label);
    if (!def.radios.empty()) {
        auto* group = new QButtonGroup(box);
        group->setObjectName(utf8(def.groupBox) + QStringLiteral("Buttons"));
        int id = def.firstId;
        for (const RadioSpec& row : def.radios) {
            auto* radio = new QRadioButton(utf8(row.caption), box);
            radio->setObjectName(utf8(row.name));
            radio->setGeometry(row.place);
            group->addButton(radio, id++);
        }
    }
    for (const ButtonSpec& row : def.buttons)
        buildButton(box, row);
    bindControls(box);
    return box;
}

void TForm1::finishPanel(QWidget* panel)
{
    // A shown panel covers the two labels of the work area.
    panel->setAutoFillBackground(true);
    panel->hide();
}

SystemPanel* TForm1::systemPanel(int system)
{
    SystemPanel*& panel = systemPanels_.at(static_cast<std::size_t>(system));
    if (panel)
        return panel;
    panel = new SystemPanel(*allSystems()[static_cast<std::size_t>(system)], systemModel(system), hook_, panel1_);
    bindControls(panel);
    finishPanel(panel);
    return panel;
}

QGroupBox* TForm1::workingFrequencyPanel()
{
    if (groupBox4_)
        return groupBox4_;
    groupBox4_ = buildPanel(kWorkingFrequencyPanel);
    auto* group = groupBox4_->findChild<QButtonGroup*>();
    checkOnly(*group, workingFrequency_);
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            workingFrequency_ = id;
    });
    finishPanel(groupBox4_);
    return groupBox4_;
}

QGroupBox* TForm1::factoryPanel()
{
    if (groupBox8_)
        return groupBox8_;
    groupBox8_ = buildPanel(kFactoryPanel);
    buildFieldWidgets(groupBox8_, factoryModel(), &hook_);
    finishPanel(groupBox8_);
    return groupBox8_;
}

QGroupBox* TForm1::portPanel()
{
    if (groupBox7_)
        return groupBox7_;
    groupBox7_ = buildPanel(kPortPanel);
    portButtons_ = groupBox7_->findChild<QButtonGroup*>();
    checkOnly(*portButtons_, actions_.checkedPort());
    keepPortTabStop();
    connect(portButtons_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if ((on || actions_.checkedPort() == id) && !shown(actions_.setCheckedPort(on ? id : 0))) {
            // Not now: the buttons show the port checked before.
            showCheckedPort();
            keepPortTabStop();
            return;
        }
        keepPortTabStop();
        if (on)
            showPortDevice();
    });

    portAdditions_ = new QGroupBox(kPortAdditionsCaption, panel1_);
    portAdditions_->setObjectName(QStringLiteral("GroupBoxPortAdditions"));
    portAdditions_->setGeometry(kPortAdditionsPlace);
    // The device the checked port means: chosen from those present, or typed.
    portChooserLabel_ = new QLabel(portAdditions_);
    portChooserLabel_->setObjectName(QStringLiteral("PortChooserLabel"));
    portChooserLabel_->setGeometry(kPortDeviceLabelPlace);
    portChooser_ = new PortChooser(*ports_, portAdditions_);
    portChooser_->setGeometry(kPortChooserPlace);
    showPortDevice();
    // Its caption to the left of the box, as every check box of the window has it.
    seriesBox_ = new QCheckBox(kSeriesCaption, portAdditions_);
    seriesBox_->setObjectName(QStringLiteral("SeriesNumbering"));
    seriesBox_->setLayoutDirection(Qt::RightToLeft);
    seriesBox_->setGeometry(QRect(kSeriesBoxAt, QSize(seriesBox_->sizeHint().width(), 17)));
    seriesBox_->setChecked(actions_.seriesNumbering());

    // Tab from top to bottom: the checked port, "Wybierz", "Anuluj", then the box below: the
    // device, "Odśwież", series numbering.
    QWidget* const chain[] = {groupBox7_->findChild<QPushButton*>(QString::fromLatin1(kPortButtons[0].name)),
                              groupBox7_->findChild<QPushButton*>(QString::fromLatin1(kPortButtons[1].name)),
                              portChooser_->findChild<QComboBox*>(), portChooser_->findChild<QToolButton*>(),
                              seriesBox_};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    // The box below follows the panel: shown and hidden with it.
    groupBox7_->installEventFilter(this);
    finishPanel(groupBox7_);
    finishPanel(portAdditions_);
    return groupBox7_;
}

void TForm1::keepPortTabStop()
{
    // One Tab stop for the four ports, on the checked one, so that Space changes nothing and
    // the arrow keys move the choice (Qt would otherwise stop at every button).
    const int stop = portButtons_->checkedId() >= 1 ? portButtons_->checkedId() : 1;
    for (QAbstractButton* b : portButtons_->buttons())
        b->setFocusPolicy(portButtons_->id(b) == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TForm1::showStoredPortChoices()
{
    // What "Wybierz" stored, or what was there before: a choice left with "Anuluj" is gone.
    if (seriesBox_)
        seriesBox_->setChecked(actions_.seriesNumbering());
    showPortDevice();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == groupBox7_ && portAdditions_) {
        if (event->type() == QEvent::ShowToParent)
            portAdditions_->show();
        else if (event->type() == QEvent::HideToParent)
            portAdditions_->hide();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::setSerialPorts(const SerialPortSource& ports)
{
    ports_ = &ports;
    if (portChooser_)
        portChooser_->setSource(ports);
}

void TForm1::showPortDevice()
{
    if (!portChooser_)
        return;
    const int port = actions_.checkedPort() >= 1 ? actions_.checkedPort() : 1;
    const PortMapping mapping = portMapping(settings_, port);
    portChooserLabel_->setText(QStringLiteral("Urządzenie portu COM%1:").arg(port));
    portChooser_->setDevice(mapping.device);
    portChooser_->setLocked(mapping.lockNote());
}

void TForm1::buildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusBarHeight);
    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(kStatusPanelWidths[i]);
        bar->addWidget(panel);
        statusPanels_[static_cast<std::size_t>(i)] = panel;
    }
    setStatusBar(bar);
}

std::vector<QWidget*> TForm1::builtPanels() const
{
    std::vector<QWidget*> panels;
    for (SystemPanel* panel : systemPanels_)
        if (panel)
            panels.push_back(panel);
    for (QWidget* panel :
         {static_cast<QWidget*>(groupBox4_), static_cast<QWidget*>(groupBox8_), static_cast<QWidget*>(groupBox7_)})
        if (panel)
            panels.push_back(panel);
    return panels;
}

void TForm1::showOnly(QWidget* panel)
{
    for (QWidget* other : builtPanels())
        if (other != panel)
            other->hide();
    panel->show();
}

QString TForm1::statusText(StatusPanel panel) const
{
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

void TForm1::setStatusText(StatusPanel panel, const QString& text)
{
    statusPanels_.at(static_cast<std::size_t>(panel))->setText(text);
}

void TForm1::setBusy(bool busy)
{
    // The window itself stays enabled: the PIN dialog and the message boxes are its children
    // and must take input while an action runs.
    centralWidget()->setEnabled(!busy);
    menuBar()->setEnabled(!busy);
    if (!busy)
        statusBar()->clearMessage(); // a refused close: the reason has gone
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the default button of the panel that has one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QGroupBox* panel : {groupBox4_, groupBox8_}) {
            if (!panel || !panel->isVisible())
                continue;
            for (QPushButton* button : panel->findChildren<QPushButton*>()) {
                if (button->isDefault() && button->isEnabled()) {
                    button->click();
                    return;
                }
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

// ---- systems ----

int TForm1::systemIndex(const char* id) { return InstallerActions::systemIndex(QString::fromUtf8(id)); }

void TForm1::selectSystem(int system)
{
    guard([this, system] {
        setWindowTitle(kPlainCaption);
        // A default file that cannot be read ends the choice here: the panel is not shown.
        if (shown(actions_.chooseSystem(system)))
            showOnly(systemPanel(system));
    });
}

void TForm1::programSystem(int system)
{
    guard([this, system] {
        const ActionOutcome outcome = actions_.programSystem(system);
        if (!shown(outcome) || !outcome.series)
            return;
        // The status bar names the number the next transmitter gets; at the top of the range
        // the number stays, and it says why.
        if (outcome.series->outcome == NextNumber::Outcome::AtTop)
            setStatusText(StatusPanel::Progress, seriesAtTopStatus(outcome.seriesBefore));
        else if (outcome.series->outcome == NextNumber::Outcome::Advanced)
            setStatusText(StatusPanel::Progress, seriesAdvancedStatus(outcome.series->text));
    });
}

void TForm1::cancelSystem(int system)
{
    systemPanel(system)->hide();
    setWindowTitle(kPlainCaption);
}

void TForm1::loadSettingsFile(int system)
{
    guard([this, system] { shown(actions_.loadChosen(system)); });
}

void TForm1::saveSettingsFile(int system)
{
    guard([this, system] { shown(actions_.saveChosen(system)); });
}

void TForm1::writeSettings(int system)
{
    guard([this, system] { shown(actions_.saveNamed(system)); });
}

void TForm1::readSettings(int system)
{
    guard([this, system] { shown(actions_.loadNamed(system)); });
}

// ---- the other menu items and panels ----

void TForm1::showWorkingFrequencyPanel()
{
    setWindowTitle(kPlainCaption);
    showOnly(workingFrequencyPanel());
}

void TForm1::setWorkingFrequency()
{
    bool ran = true;
    guard([this, &ran] { ran = shown(actions_.selectWorkingFrequency(workingFrequency_)); });
    // Whatever came of it, the panel closes as if "Anuluj" had been pressed.
    if (ran)
        closeWorkingFrequencyPanel();
}

void TForm1::closeWorkingFrequencyPanel() { workingFrequencyPanel()->hide(); }

void TForm1::showFactoryPanel() { showOnly(factoryPanel()); }

void TForm1::leaveFrequencyField(int field)
{
    guard([this, field] { actions_.leaveFrequencyField(field); });
}

void TForm1::programFrequenciesAndPin()
{
    bool ran = true;
    guard([this, &ran] {
        const ActionOutcome outcome = actions_.programFactory();
        // Refused before the exchange (a field to correct, the new PIN not repeated): the panel
        // stays open for the correction.
        ran = shown(outcome) && (outcome.program || outcome.result == ActionOutcome::Result::Done);
    });
    if (ran)
        closeFactoryPanel();
}

void TForm1::closeFactoryPanel() { factoryPanel()->hide(); }

void TForm1::showPortPanel()
{
    setWindowTitle(kPlainCaption);
    QGroupBox* panel = portPanel();
    // An adapter plugged in since the panel was last shown appears.
    portChooser_->refresh();
    showStoredPortChoices();
    showOnly(panel);
}

void TForm1::choosePort()
{
    guard([this] {
        portPanel();
        const ActionOutcome outcome = actions_.choosePort(portChooser_->device(), seriesBox_->isChecked());
        // A device name that was refused stays in the panel for the correction.
        if (!shown(outcome) || outcome.result == ActionOutcome::Result::Failed)
            return;
        portPanel()->hide();
    });
}

void TForm1::closePortPanel()
{
    // The port stays as it is, and so do the device and series numbering stored.
    portPanel()->hide();
    showStoredPortChoices();
}

void TForm1::showInformation()
{
    guard([this] { actions_.ui().message(kInformation, informationDetails()); });
}

void TForm1::showGuide()
{
    if (!guideWindow_)
        guideWindow_ = new GuideWindow(guidePath(), this);
    guideWindow_->show();
    guideWindow_->raise();
    guideWindow_->activateWindow();
}

void TForm1::showJournal()
{
    guard([this] {
        if (!journalWindow_) {
            journalWindow_ = new JournalWindow(actions_, this);
            connect(journalWindow_, &JournalWindow::loadRequested, this, &TForm1::restoreRecord);
        } else {
            journalWindow_->reload();
        }
        journalWindow_->show();
        journalWindow_->raise();
        journalWindow_->activateWindow();
    });
}

void TForm1::restoreRecord(const QString& system, const QByteArray& record)
{
    guard([this, &system, &record] {
        const ActionOutcome outcome = actions_.restore(system, record);
        if (!shown(outcome) || !outcome.ok())
            return;
        setWindowTitle(kPlainCaption);
        showOnly(systemPanel(InstallerActions::systemIndex(system)));
    });
}

} // namespace nx410
