#include "app/main_window.h"

#include "app/factory_fields.h"
#include "app/field_widgets.h"
#include "app/mask_edit.h"
#include "app/system_panel.h"
#include "frequency/actions.h"
#include "link/errors.h"
#include "link/interaction.h"
#include "link/link.h"
#include "link/program_settings.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace nx410 {

namespace {

constexpr int kClientWidth = 579;
constexpr int kClientHeight = 519;
constexpr int kStatusBarHeight = 21;
constexpr int kStatusPanelWidths[3] = {400, 100, 50};
const QSize kWorkAreaSize(569, 449);
const QRect kSmallPanelPlace(48, 40, 473, 213);
const QRect kPortPanelPlace(48, 40, 473, 165);
const QRect kFactoryPanelPlace(48, 40, 473, 393);

const QString kInformation = QStringLiteral("   Radiowy Nadajnik Alarmowy\n\r\r Program nadzorczy instalatora !!!\n\r\r") +
                             QString(15, QLatin1Char(' ')) +
                             QStringLiteral("Wersja 3.31 \n\r\r(Od numeru seryjnego 35XXXX)");
const QString kCannotSave = QStringLiteral("Nie można zapisać pliku:\n");

// Each system's named handlers, by the extension of its settings files. The menu and the
// panel's buttons are connected to these; a system not listed here gets the shared handlers.
struct SystemHandlers {
    const char* id;
    void (TForm1::*menu)();
    void (TForm1::*program)();
    void (TForm1::*cancel)();
    void (TForm1::*load)();
    void (TForm1::*save)();
};

const SystemHandlers kSystemHandlers[] = {
    {"okt", &TForm1::LarsOkltalny1Click, &TForm1::Button1Click, &TForm1::Button3Click, &TForm1::Button15Click,
     &TForm1::Button16Click},
    {"dec", &TForm1::LARSDecymalny1Click, &TForm1::Button2Click, &TForm1::Button4Click, &TForm1::Button17Click,
     &TForm1::Button18Click},
    {"vis", &TForm1::MILCOLD1Click, &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button23Click,
     &TForm1::Button24Click},
    {"nok", &TForm1::CenturionNR4K31Click, &TForm1::Button9Click, &TForm1::Button10Click, &TForm1::Button19Click,
     &TForm1::Button20Click},
    {"mul", &TForm1::CenturionMulti1Click, &TForm1::Button11Click, &TForm1::Button12Click, &TForm1::Button21Click,
     &TForm1::Button22Click},
};

const SystemHandlers* handlersFor(const char* id)
{
    for (const SystemHandlers& h : kSystemHandlers)
        if (qstrcmp(h.id, id) == 0)
            return &h;
    return nullptr;
}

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

QPushButton* panelButton(QWidget* parent, const char* name, const char* caption, const QRect& place, bool bold,
                         bool isDefault = false)
{
    return buildButton(parent, ButtonSpec{name, caption, nullptr, place, bold, isDefault});
}

QGroupBox* panelBox(QWidget* parent, const char* name, const char* caption, const QRect& place)
{
    auto* box = new QGroupBox(utf8(caption), parent);
    box->setObjectName(utf8(name));
    box->setGeometry(place);
    return box;
}

} // namespace

TForm1::TForm1(Link& link, Clock& clock, Interaction& ui, const ProgramSettings& settings, const QString& dataDir,
               const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent),
      link_(link),
      clock_(clock),
      ui_(ui),
      settings_(settings),
      dataDir_(dataDir),
      arguments_(arguments),
      hook_(ui),
      session_(link, clock, ui, settings),
      factoryModel_(factory_fields::fields(), &ui)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kPlainCaption);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    for (const SystemSpec* sys : allSystems()) {
        systemModels_.push_back(std::make_unique<Panel>(sys->fields, &ui));
        dialogs_.push_back({QStringLiteral("default"), QString()});
    }
    factoryModel_.setText(factory_fields::FPIN, settings_.defaultOperatorPin());

    buildMenu();
    buildWorkArea();
    buildStatusBar();
    setFixedSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

    FormCreate();
}

TForm1::~TForm1() { ExceptionHook::uninstall(&hook_); }

// ---- start-up and close ----

void TForm1::FormCreate()
{
    // First of all, so that every later step fails into it.
    ExceptionHook::install(&hook_);
    guard([this] {
        if (const auto record = readConfigFile(configPath()))
            applyConfig(*record);
        link_.setPortNumber(chosenPort());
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
    // While an action runs the window is not the user's to close, as a disabled window is not.
    if (busy_) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

QString TForm1::configPath() const { return configFilePath(dataDir_); }

void TForm1::applyConfig(const ConfigRecord& record)
{
    // The port buttons as stored; of several checked ones the last wins, of none none is checked.
    checkOnly(*portButtons_, checkedPort(record.ports));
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
        record.ports[port - 1] = portButtons_->button(port)->isChecked();
    for (int i = 0; i < 4; ++i)
        record.frequencies[i] = factoryModel_.plainText(factory_fields::Fa + i);
    return record;
}

int TForm1::chosenPort() const
{
    const int checked = portButtons_->checkedId();
    return checked >= 1 ? checked : 1;
}

// ---- building ----

void TForm1::buildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(bar);

    QMenu* systems = bar->addMenu(QStringLiteral("Wybór systemu"));
    systems->setObjectName(QStringLiteral("Wybrsystemu1"));
    const auto specs = allSystems();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
        QAction* item = systems->addAction(menuItemText(*specs[i]));
        item->setObjectName(menuItemName(*specs[i], i));
        const SystemHandlers* named = handlersFor(specs[i]->id);
        connect(item, &QAction::triggered, this, [this, named, i] {
            if (named)
                (this->*named->menu)();
            else
                selectSystem(i);
        });
    }

    QMenu* frequency = bar->addMenu(QStringLiteral("Częstotliwość"));
    frequency->setObjectName(QStringLiteral("Czstotliwo1"));
    QAction* wybr1 = frequency->addAction(QStringLiteral("Wybór częstotliwości"));
    wybr1->setObjectName(QStringLiteral("Wybr1"));
    connect(wybr1, &QAction::triggered, this, &TForm1::Wybr1Click);
    programowanie1_ = frequency->addAction(QStringLiteral("Programowanie częstotliwości"));
    programowanie1_->setObjectName(QStringLiteral("Programowanie1"));
    programowanie1_->setEnabled(false); // only the factory switch enables it
    connect(programowanie1_, &QAction::triggered, this, &TForm1::Programowanie1Click);

    QAction* opcje2 = bar->addAction(QStringLiteral("Opcje"));
    opcje2->setObjectName(QStringLiteral("Opcje2"));
    connect(opcje2, &QAction::triggered, this, &TForm1::Opcje2Click);
    QAction* informacje1 = bar->addAction(QStringLiteral("Informacje"));
    informacje1->setObjectName(QStringLiteral("Informacje1"));
    connect(informacje1, &QAction::triggered, this, &TForm1::Informacje1Click);
}

void TForm1::buildWorkArea()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 0);
    panel1_ = new QFrame(central);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel1_->setFixedSize(kWorkAreaSize);
    layout->addWidget(panel1_, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch();
    setCentralWidget(central);

    buildLabel(panel1_, {"Label3", "Program ustawienia nadajnika NX410", {64, 56}, true});
    buildLabel(panel1_, {"Label4", "Przed programowaniem ustaw nadajnik w tryb programowania.", {64, 90}});

    buildSystemPanels();
    buildWorkingFrequencyPanel();
    buildFactoryPanel();
    buildPortPanel();
    for (QWidget* box : {static_cast<QWidget*>(panel1_), static_cast<QWidget*>(groupBox8_)})
        fitCaptions(box);
    for (QWidget* panel : allPanels()) {
        // A shown panel covers the two labels of the work area.
        panel->setAutoFillBackground(true);
        panel->hide();
    }
}

void TForm1::buildSystemPanels()
{
    const auto specs = allSystems();
    for (int i = 0; i < static_cast<int>(specs.size()); ++i) {
        auto* panel = new SystemPanel(*specs[i], *systemModels_[i], hook_, panel1_);
        systemPanels_.push_back(panel);
        const SystemHandlers* named = handlersFor(specs[i]->id);
        const auto connectButton = [this, named, i](QPushButton* button, void (TForm1::*TForm1Handler)(),
                                                    void (TForm1::*shared)(int)) {
            connect(button, &QPushButton::clicked, this, [this, named, TForm1Handler, shared, i] {
                if (named)
                    (this->*TForm1Handler)();
                else
                    (this->*shared)(i);
            });
        };
        connectButton(panel->programButton(), named ? named->program : nullptr, &TForm1::programSystem);
        connectButton(panel->cancelButton(), named ? named->cancel : nullptr, &TForm1::cancelSystem);
        connectButton(panel->loadButton(), named ? named->load : nullptr, &TForm1::loadSettingsFile);
        connectButton(panel->saveButton(), named ? named->save : nullptr, &TForm1::saveSettingsFile);
    }
}

void TForm1::buildWorkingFrequencyPanel()
{
    groupBox4_ = panelBox(panel1_, "GroupBox4", "Wybór częstotliwości pracy nadajnika NX410", kSmallPanelPlace);
    frequencyButtons_ = new QButtonGroup(groupBox4_);
    static const char* const kCaptions[4] = {"Częstotliwość A:", "Częstotliwość B:", "Częstotliwość C:",
                                             "Częstotliwość D:"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(utf8(kCaptions[i]), groupBox4_);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radio->setGeometry(64, 36 + 30 * i, 160, 17);
        frequencyButtons_->addButton(radio, i);
    }
    frequencyButtons_->button(0)->setChecked(true);
    button7_ = panelButton(groupBox4_, "Button7", "Ustaw", QRect(280, 172, 75, 25), true, true);
    QPushButton* button8 = panelButton(groupBox4_, "Button8", "Anuluj", QRect(376, 172, 75, 25), true);
    connect(button7_, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(button8, &QPushButton::clicked, this, &TForm1::Button8Click);
}

void TForm1::buildFactoryPanel()
{
    groupBox8_ =
        panelBox(panel1_, "GroupBox8", "Programowanie częstotliwości i hasła operatora (kod PIN)", kFactoryPanelPlace);
    for (const LabelSpec& label : factory_fields::labels())
        buildLabel(groupBox8_, label);
    buildFieldWidgets(groupBox8_, factoryModel_, &hook_);
    button25_ = panelButton(groupBox8_, "Button25", "Programuj", QRect(280, 346, 75, 25), true, true);
    QPushButton* button26 = panelButton(groupBox8_, "Button26", "Anuluj", QRect(376, 346, 75, 25), true);
    connect(button25_, &QPushButton::clicked, this, &TForm1::Button25Click);
    connect(button26, &QPushButton::clicked, this, &TForm1::Button26Click);
}

void TForm1::buildPortPanel()
{
    groupBox7_ = panelBox(panel1_, "GroupBox7", "Wybór numeru portu szeregowego", kPortPanelPlace);
    portButtons_ = new QButtonGroup(groupBox7_);
    QFont small;
    small.setPixelSize(9);
    for (int port = 1; port <= 4; ++port) {
        const int x = 40 + 104 * (port - 1);
        auto* radio = new QRadioButton(QStringLiteral("COM%1").arg(port), groupBox7_);
        radio->setObjectName(QStringLiteral("COM%1").arg(port));
        radio->setGeometry(x, 44, 80, 17);
        portButtons_->addButton(radio, port);
        // Which device the port means here, so the installer can tell the adapters apart.
        auto* device = new QLabel(settings_.deviceForPort(port), groupBox7_);
        device->setObjectName(QStringLiteral("COM%1Device").arg(port));
        device->setFont(small);
        device->setGeometry(x + 18, 64, 84, 14);
        device->setToolTip(device->text());
    }
    portButtons_->button(1)->setChecked(true);
    QPushButton* button13 = panelButton(groupBox7_, "Button13", "Wybierz", QRect(280, 124, 75, 25), false);
    QPushButton* button14 = panelButton(groupBox7_, "Button14", "Anuluj", QRect(376, 124, 75, 25), false);
    connect(button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(button14, &QPushButton::clicked, this, &TForm1::Button14Click);
}

void TForm1::buildStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusBarHeight);
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setFixedWidth(kStatusPanelWidths[i]);
        bar->addWidget(panel);
        statusPanels_[i] = panel;
    }
    setStatusBar(bar);
}

std::vector<QWidget*> TForm1::allPanels() const
{
    std::vector<QWidget*> panels(systemPanels_.begin(), systemPanels_.end());
    panels.insert(panels.end(), {groupBox4_, groupBox8_, groupBox7_});
    return panels;
}

void TForm1::showOnly(QWidget* panel)
{
    for (QWidget* other : allPanels())
        if (other != panel)
            other->hide();
    panel->show();
}

void TForm1::hidePanel(QWidget* panel, bool plainCaption)
{
    panel->hide();
    if (plainCaption)
        setWindowTitle(kPlainCaption);
}

QString TForm1::statusText(int panel) const { return statusPanels_.at(panel)->text(); }

void TForm1::setStatusText(int panel, const QString& text)
{
    if (panel >= 0 && panel < 3)
        statusPanels_[panel]->setText(text);
}

void TForm1::setBusy(bool busy)
{
    // The window itself stays enabled: the PIN dialog and the message boxes are its children
    // and must take input while an action runs.
    busy_ = busy;
    centralWidget()->setEnabled(!busy);
    menuBar()->setEnabled(!busy);
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the default button of the panel that has one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton* button : {button7_, button25_}) {
            if (button->isVisible() && button->isEnabled()) {
                button->click();
                return;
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
        if (qstrcmp(specs[i]->id, id) == 0)
            return i;
    return -1;
}

void TForm1::selectSystem(int system)
{
    if (system < 0)
        return;
    guard([this, system] {
        setWindowTitle(kPlainCaption);
        const SystemSpec& sys = *allSystems()[system];
        dialogs_[system].open = QDir(dataDir_).filePath(QStringLiteral("default.") + utf8(sys.id));
        // A default file that cannot be read ends the choice here: the panel is not shown.
        if (QFileInfo::exists(dialogs_[system].open))
            loadRecord(system, dialogs_[system].open);
        showOnly(systemPanels_[system]);
    });
}

void TForm1::programSystem(int system)
{
    if (system < 0)
        return;
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[system];
        session_.program(kPurposeParameters, sys.programming(*systemModels_[system]));
    });
}

void TForm1::cancelSystem(int system)
{
    if (system >= 0)
        hidePanel(systemPanels_[system], true);
}

void TForm1::loadSettingsFile(int system)
{
    if (system < 0)
        return;
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[system];
        const auto chosen = ui_.chooseOpenFile({utf8(sys.filter), utf8(sys.id), dataDir_, dialogs_[system].open});
        if (!chosen)
            return;
        dialogs_[system].open = *chosen;
        loadRecord(system, *chosen);
    });
}

void TForm1::saveSettingsFile(int system)
{
    if (system < 0)
        return;
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[system];
        const auto chosen = ui_.chooseSaveFile({utf8(sys.filter), utf8(sys.id), dataDir_, dialogs_[system].save});
        if (!chosen)
            return;
        dialogs_[system].save = *chosen;
        writeSettings(system);
    });
}

void TForm1::writeSettings(int system)
{
    if (system < 0)
        return;
    guard([this, system] {
        const SystemSpec& sys = *allSystems()[system];
        const QString path = dialogs_[system].save;
        try {
            writeRecordFile(path, encodeRecord(sys.record, *systemModels_[system]));
        } catch (const FileError& e) {
            // The caption goes on naming whatever it named: this file was not saved.
            ui_.message(kCannotSave + path, e.text());
            return;
        }
        setWindowTitle(captionForFile(path));
    });
}

void TForm1::readSettings(int system)
{
    if (system >= 0)
        guard([this, system] { loadRecord(system, dialogs_[system].open); });
}

void TForm1::loadRecord(int system, const QString& path)
{
    const RecordLayout& layout = allSystems()[system]->record;
    // The whole record is read before the first field is set: a file that fails changes nothing.
    const QByteArray record = readRecordFile(path, layout.size);
    applyRecord(layout, record, *systemModels_[system]);
    setWindowTitle(captionForFile(path));
}

void TForm1::LarsOkltalny1Click() { selectSystem(systemIndex("okt")); }
void TForm1::LARSDecymalny1Click() { selectSystem(systemIndex("dec")); }
void TForm1::MILCOLD1Click() { selectSystem(systemIndex("vis")); }
void TForm1::CenturionNR4K31Click() { selectSystem(systemIndex("nok")); }
void TForm1::CenturionMulti1Click() { selectSystem(systemIndex("mul")); }

void TForm1::Button1Click() { programSystem(systemIndex("okt")); }
void TForm1::Button3Click() { cancelSystem(systemIndex("okt")); }
void TForm1::Button15Click() { loadSettingsFile(systemIndex("okt")); }
void TForm1::Button16Click() { saveSettingsFile(systemIndex("okt")); }
void TForm1::Zapis_okt() { writeSettings(systemIndex("okt")); }
void TForm1::Odczyt_okt() { readSettings(systemIndex("okt")); }

void TForm1::Button2Click() { programSystem(systemIndex("dec")); }
void TForm1::Button4Click() { cancelSystem(systemIndex("dec")); }
void TForm1::Button17Click() { loadSettingsFile(systemIndex("dec")); }
void TForm1::Button18Click() { saveSettingsFile(systemIndex("dec")); }
void TForm1::Zapis_dec() { writeSettings(systemIndex("dec")); }
void TForm1::Odczyt_dec() { readSettings(systemIndex("dec")); }

void TForm1::Button5Click() { programSystem(systemIndex("vis")); }
void TForm1::Button6Click() { cancelSystem(systemIndex("vis")); }
void TForm1::Button23Click() { loadSettingsFile(systemIndex("vis")); }
void TForm1::Button24Click() { saveSettingsFile(systemIndex("vis")); }
void TForm1::Zapis_vis() { writeSettings(systemIndex("vis")); }
void TForm1::Odczyt_vis() { readSettings(systemIndex("vis")); }

void TForm1::Button9Click() { programSystem(systemIndex("nok")); }
void TForm1::Button10Click() { cancelSystem(systemIndex("nok")); }
void TForm1::Button19Click() { loadSettingsFile(systemIndex("nok")); }
void TForm1::Button20Click() { saveSettingsFile(systemIndex("nok")); }
void TForm1::Zapis_nok() { writeSettings(systemIndex("nok")); }
void TForm1::Odczyt_nok() { readSettings(systemIndex("nok")); }

void TForm1::Button11Click() { programSystem(systemIndex("mul")); }
void TForm1::Button12Click() { cancelSystem(systemIndex("mul")); }
void TForm1::Button21Click() { loadSettingsFile(systemIndex("mul")); }
void TForm1::Button22Click() { saveSettingsFile(systemIndex("mul")); }
void TForm1::Zapis_mul() { writeSettings(systemIndex("mul")); }
void TForm1::Odczyt_mul() { readSettings(systemIndex("mul")); }

// ---- the other menu items and panels ----

void TForm1::Wybr1Click()
{
    setWindowTitle(kPlainCaption);
    showOnly(groupBox4_);
}

void TForm1::Programowanie1Click() { showOnly(groupBox8_); }

void TForm1::Opcje2Click()
{
    setWindowTitle(kPlainCaption);
    showOnly(groupBox7_);
}

void TForm1::Informacje1Click()
{
    guard([this] { ui_.message(kInformation); });
}

void TForm1::Button13Click()
{
    guard([this] {
        link_.close();
        if (portButtons_->checkedId() >= 1)
            link_.setPortNumber(portButtons_->checkedId());
        link_.open();
        groupBox7_->hide();
    });
}

void TForm1::Button14Click() { groupBox7_->hide(); }

void TForm1::Button7Click()
{
    guard([this] {
        const int checked = std::max(0, frequencyButtons_->checkedId());
        frequency::selectWorkingFrequency(session_, frequency::kFrequencySlots[checked]);
    });
    // Whatever came of it, the panel closes as if "Anuluj" had been pressed.
    Button8Click();
}

void TForm1::Button8Click() { groupBox4_->hide(); }

void TForm1::leaveFrequencyField(int field)
{
    guard([this, field] { factoryModel_.leave(field); });
}

void TForm1::FaExit() { leaveFrequencyField(factory_fields::Fa); }
void TForm1::FbExit() { leaveFrequencyField(factory_fields::Fb); }
void TForm1::FcExit() { leaveFrequencyField(factory_fields::Fc); }
void TForm1::FdExit() { leaveFrequencyField(factory_fields::Fd); }

void TForm1::Button25Click()
{
    guard([this] {
        frequency::FactoryValues values;
        values.newPin = factoryModel_.plainText(factory_fields::FPIN);
        for (int i = 0; i < 4; ++i)
            values.frequencies[i] = factoryModel_.plainText(factory_fields::Fa + i);
        frequency::programFrequenciesAndPin(session_, values);
    });
    Button26Click();
}

void TForm1::Button26Click() { groupBox8_->hide(); }

} // namespace nx410
