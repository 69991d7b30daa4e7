#include "app/main_window.h"

#include "app/factory_fields.h"
#include "app/field_widgets.h"
#include "app/journal_window.h"
#include "app/mask_edit.h"
#include "app/port_chooser.h"
#include "app/system_panel.h"
#include "frequency/actions.h"
#include "frequency/texts.h"
#include "link/errors.h"
#include "link/interaction.h"
#include "link/link.h"
#include "link/port_mapping.h"
#include "link/program_settings.h"
#include "link/user_settings.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

namespace nx410 {

// A panel of the window's own, as a table: its group box, labels, radio buttons (one group,
// ids in table order from `firstId`) and buttons with the operation each runs.
struct RadioSpec {
    const char* name;
    const char* caption;
    QRect place;
};

struct PanelButton {
    ButtonSpec button;
    void (TForm1::*operation)();
};

struct PanelSpec {
    const char* groupBox;
    const char* caption;
    QRect place;
    std::span<const LabelSpec> labels;
    std::span<const RadioSpec> radios;
    int firstId;
    std::span<const PanelButton> buttons;
};

namespace {

constexpr int kWorkAreaMargin = 5;
// Between the work area and the status bar: a narrow band, as the window has always had.
constexpr int kStatusBarGap = 3;
constexpr int kStatusBarHeight = 21;
constexpr int kStatusPanelWidths[kStatusPanelCount] = {400, 100, 50};
const QSize kWorkAreaSize(569, 449);

const QString kInformation = QStringLiteral("   Radiowy Nadajnik Alarmowy\n\r\r Program nadzorczy instalatora !!!\n\r\r") +
                             QString(15, QLatin1Char(' ')) +
                             QStringLiteral("Wersja 3.31 \n\r\r(Od numeru seryjnego 35XXXX)");
const QString kCannotSave = QStringLiteral("Nie można zapisać pliku:\n");
constexpr int kNoCloseMessageMs = 5000;

// ---- the working-frequency panel ----
const RadioSpec kFrequencyRadios[] = {
    {"RadioButton1", "Częstotliwość A:", QRect(64, 36, 160, 17)},
    {"RadioButton2", "Częstotliwość B:", QRect(64, 66, 160, 17)},
    {"RadioButton3", "Częstotliwość C:", QRect(64, 96, 160, 17)},
    {"RadioButton4", "Częstotliwość D:", QRect(64, 126, 160, 17)},
};
const PanelButton kFrequencyButtons[] = {
    {{"Button7", "Ustaw", nullptr, QRect(280, 172, 75, 25), true, true}, &TForm1::setWorkingFrequency},
    {{"Button8", "Anuluj", nullptr, QRect(376, 172, 75, 25), true}, &TForm1::closeWorkingFrequencyPanel},
};
const PanelSpec kWorkingFrequencyPanel{"GroupBox4", "Wybór częstotliwości pracy nadajnika NX410",
                                       QRect(48, 40, 473, 213), {}, kFrequencyRadios, 0, kFrequencyButtons};

// ---- the frequency and operator-PIN panel (its fields are in factory_fields) ----
const PanelButton kFactoryButtons[] = {
    {{"Button25", "Programuj", nullptr, QRect(280, 346, 75, 25), true, true}, &TForm1::programFrequenciesAndPin},
    {{"Button26", "Anuluj", nullptr, QRect(376, 346, 75, 25), true}, &TForm1::closeFactoryPanel},
};
const PanelSpec kFactoryPanel{"GroupBox8", "Programowanie częstotliwości i hasła operatora (kod PIN)",
                              QRect(48, 40, 473, 393), factory_fields::labels(), {}, 0, kFactoryButtons};

// ---- the port panel ----
const RadioSpec kPortRadios[] = {
    {"COM1", "COM1", QRect(40, 44, 80, 17)},
    {"COM2", "COM2", QRect(144, 44, 80, 17)},
    {"COM3", "COM3", QRect(248, 44, 80, 17)},
    {"COM4", "COM4", QRect(352, 44, 80, 17)},
};
const PanelButton kPortButtons[] = {
    {{"Button13", "Wybierz", nullptr, QRect(280, 124, 75, 25)}, &TForm1::choosePort},
    {{"Button14", "Anuluj", nullptr, QRect(376, 124, 75, 25)}, &TForm1::closePortPanel},
};
// The panel grows downward for the device chooser below the buttons.
const PanelSpec kPortPanel{"GroupBox7", "Wybór numeru portu szeregowego", QRect(48, 40, 473, 305), {}, kPortRadios, 1,
                           kPortButtons};

// ---- the menu, but for the systems' items ----
struct MenuItem {
    const char* name;
    const char* text;
    void (TForm1::*operation)();
};
const MenuItem kFrequencyMenu[] = {
    {"Wybr1", "Wybór częstotliwości", &TForm1::showWorkingFrequencyPanel},
    {"Programowanie1", "Programowanie częstotliwości", &TForm1::showFactoryPanel},
};
const MenuItem kOptions{"Opcje2", "Opcje", &TForm1::showPortPanel};
const MenuItem kInformationItem{"Informacje1", "Informacje", &TForm1::showInformation};
const MenuItem kJournalItem{"Dziennik1", "Dziennik", &TForm1::showJournal};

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
               const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      link_(link),
      clock_(clock),
      ui_(ui),
      settings_(settings),
      dataDir_(dataDir),
      arguments_(arguments),
      hook_(ui),
      recorder_(ui, &journal_),
      session_(link, clock, recorder_, settings),
      factoryModel_(factory_fields::fields(), &ui)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kPlainCaption);

    for (const SystemSpec* sys : allSystems()) {
        systemModels_.push_back(std::make_unique<Panel>(sys->fields, &ui));
        dialogs_.push_back({QStringLiteral("default"), QString()});
        panelFiles_.emplace_back();
        systemPanels_.push_back(nullptr);
    }
    factoryModel_.setText(factory_fields::FPIN, settings_.defaultOperatorPin());
    // Series numbering is the user's own choice, kept in the user's settings file.
    seriesNumbering_ = QSettings(userSettingsPath(), QSettings::IniFormat)
                           .value(kSeriesSection + QChar('/') + kSeriesKey, false)
                           .toBool();

    buildMenu();
    buildWorkArea();
    buildStatusBar();
    // Sized to its contents: menu, work area with an even margin, status bar.
    layout()->activate();
    setFixedSize(sizeHint());
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    FormCreate();
}

TForm1::~TForm1() { ExceptionHook::uninstall(&hook_); }

// ---- handlers by name ----

bool TForm1::handle(QStringView name)
{
    const NamedHandler* handler = findHandler(name);
    if (!handler)
        return false;
    perform(handler->operation, handler->argument);
    return true;
}

void TForm1::perform(Operation operation, int argument)
{
    switch (operation) {
    case Operation::Create: FormCreate(); break;
    case Operation::Close: FormClose(); break;
    case Operation::SelectSystem: selectSystem(argument); break;
    case Operation::ProgramSystem: programSystem(argument); break;
    case Operation::CancelSystem: cancelSystem(argument); break;
    case Operation::LoadSettingsFile: loadSettingsFile(argument); break;
    case Operation::SaveSettingsFile: saveSettingsFile(argument); break;
    case Operation::WriteSettings: writeSettings(argument); break;
    case Operation::ReadSettings: readSettings(argument); break;
    case Operation::ShowWorkingFrequency: showWorkingFrequencyPanel(); break;
    case Operation::SetWorkingFrequency: setWorkingFrequency(); break;
    case Operation::CloseWorkingFrequency: closeWorkingFrequencyPanel(); break;
    case Operation::ShowFactory: showFactoryPanel(); break;
    case Operation::LeaveFrequencyField: leaveFrequencyField(argument); break;
    case Operation::ProgramFactory: programFrequenciesAndPin(); break;
    case Operation::CloseFactory: closeFactoryPanel(); break;
    case Operation::ShowPorts: showPortPanel(); break;
    case Operation::ChoosePort: choosePort(); break;
    case Operation::ClosePorts: closePortPanel(); break;
    case Operation::ShowInformation: showInformation(); break;
    }
}

// ---- start-up and close ----

void TForm1::FormCreate()
{
    // First of all, so that every later step fails into it.
    ExceptionHook::install(&hook_);
    guard([this] {
        if (const auto record = readConfigFile(configPath()))
            applyConfig(*record);
        link_.setPortNumber(checkedPort_ >= 1 ? checkedPort_ : 1);
        link_.open();
        const QString& factorySwitch = settings_.factorySwitch();
        if (arguments_.size() > 1 && !factorySwitch.isEmpty() && arguments_[1] == factorySwitch)
            programowanie1_->setEnabled(true);
    });
}

void TForm1::FormClose()
{
    guard([this] { writeConfigFile(configPath(), currentConfig()); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // While an action runs the window is not the user's to close, as a disabled window is not;
    // the status bar says why for a while, over its panels, which come back unchanged.
    if (busy_) {
        event->ignore();
        statusBar()->showMessage(kNoCloseWhileBusy, kNoCloseMessageMs);
        return;
    }
    FormClose();
    event->accept();
}

QString TForm1::configPath() const { return configFilePath(dataDir_); }

void TForm1::applyConfig(const ConfigRecord& record)
{
    // The port buttons as stored; of several checked ones the last wins, of none none is checked.
    setCheckedPort(checkedPort(record.ports));
    static constexpr int kFrequencyFields[4] = {factory_fields::Fa, factory_fields::Fb, factory_fields::Fc,
                                                factory_fields::Fd};
    for (int i = 0; i < 4; ++i)
        factoryModel_.setText(kFrequencyFields[i], record.frequencies[i]);
    if (!record.operatorPin.isEmpty())
        factoryModel_.setText(factory_fields::FPIN, record.operatorPin);
}

ConfigRecord TForm1::currentConfig() const
{
    ConfigRecord record;
    for (int port = 1; port <= 4; ++port)
        record.ports[static_cast<std::size_t>(port - 1)] = checkedPort_ == port;
    for (int i = 0; i < 4; ++i)
        record.frequencies[static_cast<std::size_t>(i)] = factoryModel_.plainText(factory_fields::Fa + i);
    return record;
}

void TForm1::setCheckedPort(int port)
{
    checkedPort_ = port;
    if (portButtons_)
        checkOnly(*portButtons_, port);
}

// ---- building ----

void TForm1::buildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(bar);
    const auto addItem = [this](auto* where, const MenuItem& row) {
        QAction* item = where->addAction(utf8(row.text));
        item->setObjectName(utf8(row.name));
        connect(item, &QAction::triggered, this, row.operation);
        return item;
    };

    QMenu* systems = bar->addMenu(QStringLiteral("Wybór systemu"));
    systems->setObjectName(QStringLiteral("Wybrsystemu1"));
    const auto specs = allSystems();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
        QAction* item = systems->addAction(menuItemText(*specs[static_cast<std::size_t>(i)]));
        item->setObjectName(menuItemName(*specs[static_cast<std::size_t>(i)], i));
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
    addItem(bar, kJournalItem);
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
    for (const PanelButton& row : def.buttons)
        connect(buildButton(box, row.button), &QPushButton::clicked, this, row.operation);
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
    connect(panel->programButton(), &QPushButton::clicked, this, [this, system] { programSystem(system); });
    connect(panel->cancelButton(), &QPushButton::clicked, this, [this, system] { cancelSystem(system); });
    connect(panel->loadButton(), &QPushButton::clicked, this, [this, system] { loadSettingsFile(system); });
    connect(panel->saveButton(), &QPushButton::clicked, this, [this, system] { saveSettingsFile(system); });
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
    buildFieldWidgets(groupBox8_, factoryModel_, &hook_);
    finishPanel(groupBox8_);
    return groupBox8_;
}

QGroupBox* TForm1::portPanel()
{
    if (groupBox7_)
        return groupBox7_;
    groupBox7_ = buildPanel(kPortPanel);
    portButtons_ = groupBox7_->findChild<QButtonGroup*>();
    checkOnly(*portButtons_, checkedPort_);
    connect(portButtons_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            checkedPort_ = id;
        else if (checkedPort_ == id)
            checkedPort_ = 0;
        if (on)
            showPortDevice();
    });
    // Which device each port means here, so the installer can tell the adapters apart.
    for (int port = 1; port <= 4; ++port) {
        const QRect radio = kPortRadios[port - 1].place;
        auto* device = new QLabel(settings_.deviceForPort(port), groupBox7_);
        device->setObjectName(QStringLiteral("COM%1Device").arg(port));
        device->setGeometry(radio.x() + 18, 64, 84, 14);
        device->setToolTip(device->text());
    }
    // The device the checked port means: chosen from those present, or typed.
    portChooserLabel_ = new QLabel(groupBox7_);
    portChooserLabel_->setObjectName(QStringLiteral("PortChooserLabel"));
    portChooserLabel_->setGeometry(16, 162, 441, 16);
    portChooser_ = new PortChooser(*ports_, groupBox7_);
    portChooser_->setGeometry(16, 180, 441, 115);
    showPortDevice();
    seriesBox_ = new QCheckBox(kSeriesCaption, groupBox7_);
    seriesBox_->setObjectName(QStringLiteral("SeriesNumbering"));
    seriesBox_->setGeometry(40, 92, 400, 17);
    seriesBox_->setChecked(seriesNumbering_);
    connect(seriesBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != seriesNumbering_)
            guard([this, on] { setSeriesNumbering(on); });
    });
    finishPanel(groupBox7_);
    return groupBox7_;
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
    const int port = checkedPort_ >= 1 ? checkedPort_ : 1;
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
    for (QWidget* panel : {static_cast<QWidget*>(groupBox4_), static_cast<QWidget*>(groupBox8_),
                           static_cast<QWidget*>(groupBox7_)})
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
    busy_ = busy;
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

int TForm1::systemIndex(const char* id)
{
    const auto specs = allSystems();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i)
        if (qstrcmp(specs[static_cast<std::size_t>(i)]->id, id) == 0)
            return i;
    return -1;
}

void TForm1::selectSystem(int system)
{
    guard([this, system] {
        setWindowTitle(kPlainCaption);
        const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
        DialogNames& dialogs = dialogs_.at(static_cast<std::size_t>(system));
        dialogs.open = QDir(dataDir_).filePath(QStringLiteral("default.") + utf8(sys.id));
        // A default file that cannot be read ends the choice here: the panel is not shown.
        if (QFileInfo::exists(dialogs.open))
            loadRecord(system, dialogs.open);
        showOnly(systemPanel(system));
    });
}

void TForm1::programSystem(int system)
{
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
        Panel& model = systemModel(system);
        // Every block is read before the exchange: a field that cannot be read is named, and
        // nothing is sent.
        const auto steps = readProgramming(sys, model, session_.ui());
        if (!steps)
            return;
        const ProgramResult result =
            journaled(systemContext(sys, model, panelFile(system)), *steps, kPurposeParameters);
        if (result.ok() && seriesNumbering_)
            advanceSeries(system);
    });
}

ProgramResult TForm1::journaled(const JournalContext& context, std::vector<BlockStep> steps, uint8_t purpose,
                                const QString& betweenStatus)
{
    return recorder_.run(context, std::move(steps), [this, purpose, &betweenStatus](const std::vector<BlockStep>& s) {
        return session_.program(purpose, s, betweenStatus);
    });
}

void TForm1::advanceSeries(int system)
{
    const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
    Panel& model = systemModel(system);
    const QString before = model.shownText(transmitterNumberField(sys));
    // The next transmitter of the series gets the next number; at the top of the range the
    // number stays, and the status bar says why.
    if (advanceTransmitterNumber(sys, model).outcome == NextNumber::Outcome::AtTop)
        setStatusText(StatusPanel::Progress, seriesAtTopStatus(before));
}

void TForm1::setSeriesNumbering(bool on)
{
    seriesNumbering_ = on;
    if (seriesBox_ && seriesBox_->isChecked() != on)
        seriesBox_->setChecked(on);
    try {
        setUserSetting(userSettingsPath(), kSeriesSection, kSeriesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const FileError& e) {
        // The choice holds for this run all the same.
        ui_.message(kCannotSave + userSettingsPath(), e.text());
    }
}

QString seriesAtTopStatus(const QString& number)
{
    return QStringLiteral("Numer nadajnika %1 to koniec zakresu - nie zwiększono.").arg(number);
}

void TForm1::cancelSystem(int system)
{
    systemPanel(system)->hide();
    setWindowTitle(kPlainCaption);
}

void TForm1::loadSettingsFile(int system)
{
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
        DialogNames& dialogs = dialogs_.at(static_cast<std::size_t>(system));
        const auto chosen = ui_.chooseOpenFile({utf8(sys.filter), utf8(sys.id), dataDir_, dialogs.open});
        if (!chosen)
            return;
        dialogs.open = *chosen;
        loadRecord(system, *chosen);
    });
}

void TForm1::saveSettingsFile(int system)
{
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
        DialogNames& dialogs = dialogs_.at(static_cast<std::size_t>(system));
        const auto chosen = ui_.chooseSaveFile({utf8(sys.filter), utf8(sys.id), dataDir_, dialogs.save});
        if (!chosen)
            return;
        dialogs.save = *chosen;
        writeSettings(system);
    });
}

void TForm1::writeSettings(int system)
{
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
        const QString path = dialogs_.at(static_cast<std::size_t>(system)).save;
        try {
            writeRecordFile(path, encodeRecord(sys.record, systemModel(system)));
        } catch (const FileError& e) {
            // The caption goes on naming whatever it named: this file was not saved.
            ui_.message(kCannotSave + path, e.text());
            return;
        }
        panelFiles_.at(static_cast<std::size_t>(system)) = path;
        setWindowTitle(captionForFile(path));
    });
}

void TForm1::readSettings(int system)
{
    guard([this, system] { loadRecord(system, dialogs_.at(static_cast<std::size_t>(system)).open); });
}

void TForm1::loadRecord(int system, const QString& path)
{
    const RecordLayout& layout = allSystems()[static_cast<std::size_t>(system)]->record;
    // The whole record is read before the first field is set: a file that fails changes nothing.
    const QByteArray record = readRecordFile(path, layout.size);
    applyRecord(layout, record, systemModel(system));
    panelFiles_.at(static_cast<std::size_t>(system)) = path;
    setWindowTitle(captionForFile(path));
}

// ---- the other menu items and panels ----

void TForm1::showWorkingFrequencyPanel()
{
    setWindowTitle(kPlainCaption);
    showOnly(workingFrequencyPanel());
}

void TForm1::setWorkingFrequency()
{
    guard([this] {
        const int checked = std::clamp(workingFrequency_, 0, 3);
        journaled(frequencyContext(),
                  {frequency::SetCzest(session_, frequency::kFrequencySlots[static_cast<std::size_t>(checked)])},
                  kPurposeParameters);
    });
    // Whatever came of it, the panel closes as if "Anuluj" had been pressed.
    closeWorkingFrequencyPanel();
}

void TForm1::closeWorkingFrequencyPanel() { workingFrequencyPanel()->hide(); }

void TForm1::showFactoryPanel() { showOnly(factoryPanel()); }

void TForm1::leaveFrequencyField(int field)
{
    guard([this, field] { factoryModel_.leave(field); });
}

void TForm1::programFrequenciesAndPin()
{
    guard([this] {
        frequency::FactoryValues values;
        values.newPin = factoryModel_.plainText(factory_fields::FPIN);
        for (int i = 0; i < 4; ++i)
            values.frequencies[static_cast<std::size_t>(i)] = factoryModel_.plainText(factory_fields::Fa + i);
        journaled(factoryContext(), frequency::factorySequence(session_, values), kPurposeFactory,
                  frequency::kVerifyingStatus);
    });
    closeFactoryPanel();
}

void TForm1::closeFactoryPanel() { factoryPanel()->hide(); }

void TForm1::showPortPanel()
{
    setWindowTitle(kPlainCaption);
    QGroupBox* panel = portPanel();
    // An adapter plugged in since the panel was last shown appears.
    portChooser_->refresh();
    showPortDevice();
    showOnly(panel);
}

void TForm1::choosePort()
{
    guard([this] {
        storeChosenDevice();
        link_.close();
        if (checkedPort_ >= 1)
            link_.setPortNumber(checkedPort_);
        link_.open();
        portPanel()->hide();
    });
}

void TForm1::storeChosenDevice()
{
    if (!portChooser_ || checkedPort_ < 1)
        return;
    const PortMapping mapping = portMapping(settings_, checkedPort_);
    const QString device = portChooser_->device();
    // Left as it was (or decided by the environment): nothing to store.
    if (mapping.locked() || device.isEmpty() || device == mapping.device)
        return;
    try {
        storePortDevice(settings_, checkedPort_, device);
    } catch (const FileError& e) {
        // The choice holds for this run all the same; the user learns it will not survive.
        settings_.setPortDevice(checkedPort_, device);
        ui_.message(kCannotSave + userSettingsPath(), e.text());
    }
    if (auto* label = groupBox7_->findChild<QLabel*>(QStringLiteral("COM%1Device").arg(checkedPort_))) {
        label->setText(device);
        label->setToolTip(device);
    }
}

void TForm1::closePortPanel() { portPanel()->hide(); }

void TForm1::showInformation()
{
    guard([this] { ui_.message(kInformation); });
}

void TForm1::showJournal()
{
    guard([this] {
        if (!journalWindow_) {
            journalWindow_ = new JournalWindow(journal_, ui_, this);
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
    const int index = systemIndex(system.toUtf8().constData());
    if (index < 0)
        return;
    guard([this, index, &record] {
        const RecordLayout& layout = allSystems()[static_cast<std::size_t>(index)]->record;
        if (record.size() < layout.size)
            return;
        setWindowTitle(kPlainCaption);
        applyRecord(layout, record, systemModel(index));
        // The values came from the journal, not from a file of this panel.
        panelFiles_.at(static_cast<std::size_t>(index)).clear();
        showOnly(systemPanel(index));
    });
}

} // namespace nx410
