// The window's panels: switching, "Anuluj", the captions, settings files through the scripted
// dialogs, the port panel, the working-frequency and factory panels' own handlers.

#include "app/factory_fields.h"
#include "app/system_panel.h"
#include "app_fixture.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

namespace nx410::testing {
namespace {

using MenuHandler = void (TForm1::*)();

struct ShowCase {
    const char* name;
    MenuHandler handler;
    const char* panel;
};

const ShowCase kShowCases[] = {
    {"LarsOkltalny1Click", &TForm1::LarsOkltalny1Click, "GroupBox1"},
    {"LARSDecymalny1Click", &TForm1::LARSDecymalny1Click, "GroupBox2"},
    {"MILCOLD1Click", &TForm1::MILCOLD1Click, "GroupBox3"},
    {"CenturionNR4K31Click", &TForm1::CenturionNR4K31Click, "GroupBox5"},
    {"CenturionMulti1Click", &TForm1::CenturionMulti1Click, "GroupBox6"},
    {"Wybr1Click", &TForm1::Wybr1Click, "GroupBox4"},
    {"Programowanie1Click", &TForm1::Programowanie1Click, "GroupBox8"},
    {"Opcje2Click", &TForm1::Opcje2Click, "GroupBox7"},
};

int okt() { return TForm1::systemIndex("okt"); }

TEST_F(AppTest, EveryShowingHandlerLeavesOnlyItsPanelVisible)
{
    start({kTestSwitch});
    for (const ShowCase& first : kShowCases) {
        for (const ShowCase& second : kShowCases) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            (form.get()->*first.handler)();
            (form.get()->*second.handler)();
            EXPECT_EQ(shownPanels(), QStringList{QString::fromLatin1(second.panel)});
        }
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(AppTest, MenuItemsTriggerTheirHandlers)
{
    start({kTestSwitch});
    for (const ShowCase& c : kShowCases) {
        QString itemName = QString::fromLatin1(c.name);
        itemName.chop(5); // "Click"
        auto* item = find<QAction>(itemName);
        ASSERT_NE(item, nullptr);
        item->trigger();
        EXPECT_EQ(shownPanels(), QStringList{QString::fromLatin1(c.panel)}) << c.name;
    }
    find<QAction>(QStringLiteral("Informacje1"))->trigger();
    EXPECT_EQ(ui.messages.size(), 1);
}

TEST_F(AppTest, MenuTextsInOrder)
{
    start();
    QStringList tops;
    for (QAction* a : form->menuBar()->actions())
        tops << a->text();
    EXPECT_EQ(tops, (QStringList{QStringLiteral("Wybór systemu"), QStringLiteral("Częstotliwość"), QStringLiteral("Opcje"),
                                 QStringLiteral("Informacje")}));
    QStringList systems;
    for (QAction* a : form->menuBar()->actions().first()->menu()->actions())
        systems << a->text();
    QStringList expected;
    for (const SystemSpec* s : allSystems())
        expected << (*s->menuItem ? QString::fromUtf8(s->menuItem) : QStringLiteral("NX410 - ") + QString::fromUtf8(s->caption));
    EXPECT_EQ(systems, expected);
    QStringList frequency;
    for (QAction* a : form->menuBar()->actions()[1]->menu()->actions())
        frequency << a->text();
    EXPECT_EQ(frequency, (QStringList{QStringLiteral("Wybór częstotliwości"), QStringLiteral("Programowanie częstotliwości")}));
}

TEST_F(AppTest, WindowLayout)
{
    start();
    EXPECT_EQ(form->size(), QSize(579, 519));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(find<QWidget>(QStringLiteral("Panel1"))->size(), QSize(569, 449));
    auto* label3 = find<QLabel>(QStringLiteral("Label3"));
    EXPECT_EQ(label3->text(), QStringLiteral("Program ustawienia nadajnika NX410"));
    EXPECT_TRUE(label3->font().bold());
    EXPECT_EQ(label3->pos(), QPoint(64, 56));
    auto* label4 = find<QLabel>(QStringLiteral("Label4"));
    EXPECT_EQ(label4->text(), QStringLiteral("Przed programowaniem ustaw nadajnik w tryb programowania."));
    EXPECT_EQ(label4->pos(), QPoint(64, 90));
    EXPECT_EQ(form->statusBar()->objectName(), QStringLiteral("StatusBar1"));
    EXPECT_EQ(form->statusBar()->height(), 21);
    const int widths[3] = {400, 100, 50};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(find<QLabel>(QStringLiteral("StatusBar1Panel%1").arg(i))->width(), widths[i]);
    EXPECT_EQ(form->menuBar()->objectName(), QStringLiteral("MainMenu1"));

    const struct {
        const char* name;
        QRect place;
    } boxes[] = {
        {"GroupBox1", {16, 16, 537, 425}}, {"GroupBox4", {48, 40, 473, 213}},
        {"GroupBox8", {48, 40, 473, 393}}, {"GroupBox7", {48, 40, 473, 165}},
    };
    for (const auto& b : boxes)
        EXPECT_EQ(find<QGroupBox>(QString::fromLatin1(b.name))->geometry(), b.place) << b.name;
    for (const SystemSpec* s : allSystems())
        EXPECT_EQ(find<QGroupBox>(QString::fromUtf8(s->groupBox))->title(), QString::fromUtf8(s->caption));
}

TEST_F(AppTest, SystemPanelHasItsFieldsAndButtonsFromTheTable)
{
    start();
    const SystemSpec& sys = lars_octal::kSystem;
    auto* panel = find<QGroupBox>(QString::fromUtf8(sys.groupBox));
    ASSERT_NE(panel, nullptr);
    for (const FieldSpec& field : sys.fields) {
        auto* w = panel->findChild<QWidget*>(QString::fromUtf8(field.name));
        ASSERT_NE(w, nullptr) << field.name;
        EXPECT_EQ(w->geometry(), field.place) << field.name;
        EXPECT_EQ(w->isEnabled(), field.enabled) << field.name;
        EXPECT_EQ(w->toolTip(), field.hint ? QString::fromUtf8(field.hint) : QString()) << field.name;
    }
    for (const LabelSpec& label : sys.labels) {
        auto* w = panel->findChild<QLabel*>(QString::fromUtf8(label.name));
        ASSERT_NE(w, nullptr) << label.name;
        EXPECT_EQ(w->text(), QString::fromUtf8(label.caption));
        EXPECT_EQ(w->pos(), label.at) << label.name;
    }
    for (const ButtonSpec* b : {&sys.program, &sys.cancel, &sys.load, &sys.save}) {
        auto* w = panel->findChild<QPushButton*>(QString::fromUtf8(b->name));
        ASSERT_NE(w, nullptr) << b->name;
        EXPECT_EQ(w->text(), QString::fromUtf8(b->caption));
        EXPECT_EQ(w->geometry(), b->place);
        EXPECT_EQ(w->font().bold(), b->bold) << b->name;
        EXPECT_EQ(w->toolTip(), b->hint ? QString::fromUtf8(b->hint) : QString());
    }
}

TEST_F(AppTest, CancelButtonsAndTheCaption)
{
    start({kTestSwitch});
    const QString named = QStringLiteral("named");
    const struct {
        MenuHandler show;
        MenuHandler cancel;
        bool plainCaption;
    } cases[] = {
        {&TForm1::LarsOkltalny1Click, &TForm1::Button3Click, true},
        {&TForm1::LARSDecymalny1Click, &TForm1::Button4Click, true},
        {&TForm1::MILCOLD1Click, &TForm1::Button6Click, true},
        {&TForm1::CenturionNR4K31Click, &TForm1::Button10Click, true},
        {&TForm1::CenturionMulti1Click, &TForm1::Button12Click, true},
        {&TForm1::Wybr1Click, &TForm1::Button8Click, false},
        {&TForm1::Opcje2Click, &TForm1::Button14Click, false},
        {&TForm1::Programowanie1Click, &TForm1::Button26Click, false},
    };
    for (const auto& c : cases) {
        (form.get()->*c.show)();
        form->setWindowTitle(named);
        (form.get()->*c.cancel)();
        EXPECT_TRUE(shownPanels().isEmpty());
        EXPECT_EQ(form->windowTitle(), c.plainCaption ? kPlainTitle : named);
    }
    EXPECT_TRUE(link.isOpen()) << "the port panel's Anuluj leaves the port alone";
    EXPECT_EQ(link.openCount(), 1);
}

TEST_F(AppTest, ShowingHandlersAndTheCaption)
{
    start({kTestSwitch});
    const QString named = QStringLiteral("named");
    const struct {
        MenuHandler show;
        bool plainCaption;
    } cases[] = {
        {&TForm1::LarsOkltalny1Click, true}, {&TForm1::Wybr1Click, true}, {&TForm1::Opcje2Click, true},
        {&TForm1::Programowanie1Click, false},
    };
    for (const auto& c : cases) {
        form->setWindowTitle(named);
        (form.get()->*c.show)();
        EXPECT_EQ(form->windowTitle(), c.plainCaption ? kPlainTitle : named);
    }
}

TEST_F(AppTest, InformationMessage)
{
    start();
    form->Informacje1Click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("   Radiowy Nadajnik Alarmowy\n\r\r Program nadzorczy instalatora "
                                                      "!!!\n\r\r               Wersja 3.31 \n\r\r(Od numeru seryjnego "
                                                      "35XXXX)")});
}

TEST_F(AppTest, EverySystemPanelsButtonsReachTheirHandlers)
{
    start();
    const auto systems = allSystems();
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        const SystemSpec& sys = *systems[i];
        if (!*sys.program.name)
            continue; // a system whose table is not there yet
        SCOPED_TRACE(sys.id);
        SystemPanel* panel = form->systemPanel(i);
        form->selectSystem(i);
        ui.messages.clear();
        ui.saveRequests.clear();
        ui.openRequests.clear();

        QTest::mouseClick(panel->saveButton(), Qt::LeftButton); // the scripted dialog cancels
        ASSERT_EQ(ui.saveRequests.size(), 1u);
        EXPECT_EQ(ui.saveRequests[0].filter, QString::fromUtf8(sys.filter));
        QTest::mouseClick(panel->loadButton(), Qt::LeftButton);
        ASSERT_EQ(ui.openRequests.size(), 1u);
        EXPECT_EQ(ui.openRequests[0].filter, QString::fromUtf8(sys.filter));

        // No transmitter on the line: the exchange tells the user and gives the window back.
        QTest::mouseClick(panel->programButton(), Qt::LeftButton);
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("                        Brak komunikacji z NX410 !!!\r\r\n"
                                                          "Sprawdź połączenie i ustaw nadajnik w tryb programowania !")});
        EXPECT_FALSE(ui.busy);

        form->setWindowTitle(QStringLiteral("named"));
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(shownPanels().isEmpty());
        EXPECT_EQ(form->windowTitle(), kPlainTitle);
    }
}

// ---- settings files ----

// The LARS octal record of a panel with a few fields changed from their start.
QByteArray changedOctalRecord()
{
    Panel panel(lars_octal::kSystem.fields, nullptr);
    panel.setText(lars_octal::Nr_nad_okt, QStringLiteral("123"));
    panel.setText(lars_octal::Nr_grup_okt, QStringLiteral("C"));
    panel.setItem(lars_octal::Wej3_okt, 1);
    panel.setChecked(lars_octal::Alarm_zas_akt, false);
    return encodeRecord(lars_octal::kSystem.record, panel);
}

TEST_F(AppTest, DefaultFileIsLoadedWhenTheSystemIsChosen)
{
    writeFile(QStringLiteral("default.okt"), changedOctalRecord());
    start();
    form->LarsOkltalny1Click();
    const Panel& model = form->systemModel(okt());
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("123"));
    EXPECT_EQ(model.shownText(lars_octal::Nr_grup_okt), QStringLiteral("C"));
    EXPECT_EQ(model.item(lars_octal::Wej3_okt), 1);
    EXPECT_FALSE(model.checked(lars_octal::Alarm_zas_akt));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("MARVEK - Program ustawienia nadajnika radiowego NX410 - (default.okt)"));
    EXPECT_EQ(form->openDialogFile(okt()), path(QStringLiteral("default.okt")));
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox1")});
    // The widgets show the loaded values.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("Nr_nad_okt"))->text(), QStringLiteral("123"));
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("Alarm_zas_akt"))->isChecked());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(AppTest, WithoutDefaultFileThePanelKeepsItsContents)
{
    start();
    form->systemModel(okt()).setText(lars_octal::Nr_nad_okt, QStringLiteral("777"));
    form->setWindowTitle(QStringLiteral("named"));
    form->LarsOkltalny1Click();
    EXPECT_EQ(form->systemModel(okt()).shownText(lars_octal::Nr_nad_okt), QStringLiteral("777"));
    EXPECT_EQ(form->windowTitle(), kPlainTitle);
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox1")});
}

TEST_F(AppTest, UnreadableDefaultFileChangesNothingAndShowsNoPanel)
{
    start();
    form->Opcje2Click();
    writeFile(QStringLiteral("default.okt"), changedOctalRecord().left(95));
    form->LarsOkltalny1Click();
    EXPECT_EQ(form->systemModel(okt()).shownText(lars_octal::Nr_nad_okt), QStringLiteral("001"));
    EXPECT_EQ(form->windowTitle(), kPlainTitle);
    // The panel of before is hidden only by a choice that succeeds.
    EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox7")});
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(ui.busy);
}

TEST_F(AppTest, EverySystemSavesAndLoadsThroughItsDialogs)
{
    start();
    const auto systems = allSystems();
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        const SystemSpec& sys = *systems[i];
        if (sys.record.size == 0)
            continue; // a system whose table is not there yet
        SCOPED_TRACE(sys.id);
        const QString ext = QString::fromUtf8(sys.id);
        form->selectSystem(i);
        const QString file = path(QStringLiteral("site1.") + ext);
        ui.answerSave(file);
        form->saveSettingsFile(i);
        ASSERT_EQ(ui.saveRequests.size(), 1u);
        const FileDialogRequest& request = ui.saveRequests.back();
        EXPECT_EQ(request.filter, QString::fromUtf8(sys.filter));
        EXPECT_EQ(request.defaultSuffix, ext);
        EXPECT_EQ(request.directory, dir.path());
        EXPECT_EQ(request.fileName, QStringLiteral("default"));
        const QByteArray saved = readFile(QStringLiteral("site1.") + ext);
        EXPECT_EQ(saved.toHex(), encodeRecord(sys.record, form->systemModel(i)).toHex());
        EXPECT_EQ(saved.size(), sys.record.size);
        EXPECT_EQ(form->windowTitle(), kPlainTitle + QStringLiteral(" - (site1.") + ext + QLatin1Char(')'));

        // The name the dialog closed with is proposed next time; a cancel changes nothing.
        form->setWindowTitle(QStringLiteral("named"));
        ui.answerSave(std::nullopt);
        form->saveSettingsFile(i);
        ASSERT_EQ(ui.saveRequests.size(), 2u);
        EXPECT_EQ(ui.saveRequests.back().fileName, file);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));

        // Loading the file back after the panel went back to its start restores the values.
        Panel& model = form->systemModel(i);
        const QByteArray before = encodeRecord(sys.record, model);
        model.resetToStart();
        ui.answerOpen(file);
        form->loadSettingsFile(i);
        ASSERT_EQ(ui.openRequests.size(), 1u);
        EXPECT_EQ(ui.openRequests.back().fileName, path(QStringLiteral("default.") + ext));
        EXPECT_EQ(ui.openRequests.back().directory, dir.path());
        EXPECT_EQ(encodeRecord(sys.record, model).toHex(), before.toHex());
        EXPECT_EQ(form->windowTitle(), kPlainTitle + QStringLiteral(" - (site1.") + ext + QLatin1Char(')'));

        ui.saveRequests.clear();
        ui.openRequests.clear();
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(AppTest, NamedSaveAndLoadHandlersOfLarsOctal)
{
    start();
    form->LarsOkltalny1Click();
    Panel& model = form->systemModel(okt());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("105"));
    ui.answerSave(path(QStringLiteral("mine.okt")));
    form->Button16Click();
    const QByteArray saved = readFile(QStringLiteral("mine.okt"));
    ASSERT_EQ(saved.size(), 96);
    EXPECT_EQ(saved.mid(4, 4), QByteArray("\x03" "1 5", 4));

    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("7"));
    ui.answerOpen(path(QStringLiteral("mine.okt")));
    form->Button15Click();
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("105"));
    EXPECT_EQ(form->openDialogFile(okt()), path(QStringLiteral("mine.okt")));

    // Zapis_okt and Odczyt_okt work on the names the dialogs hold.
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("2"));
    form->Zapis_okt();
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("3"));
    form->Odczyt_okt();
    EXPECT_EQ(model.shownText(lars_octal::Nr_nad_okt), QStringLiteral("200"));
}

TEST_F(AppTest, CancelledOrFailedLoadsChangeNothing)
{
    start();
    form->LarsOkltalny1Click();
    writeFile(QStringLiteral("short.okt"), changedOctalRecord().left(95));
    writeFile(QStringLiteral("good.okt"), changedOctalRecord());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.okt")));
    Panel& model = form->systemModel(okt());
    model.setText(lars_octal::Nr_nad_okt, QStringLiteral("456"));
    const QByteArray before = encodeRecord(lars_octal::kSystem.record, model);
    const std::optional<QString> answers[] = {
        std::nullopt,
        path(QStringLiteral("missing.okt")),
        path(QStringLiteral("short.okt")),
        path(QStringLiteral("folder.okt")),
    };
    form->setWindowTitle(QStringLiteral("named"));
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or(QStringLiteral("cancelled")).toStdString());
        ui.answerOpen(answer);
        form->Button15Click();
        EXPECT_EQ(encodeRecord(lars_octal::kSystem.record, model).toHex(), before.toHex());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    }
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(ui.busy);
}

TEST_F(AppTest, SaveIntoAMissingFolderIsReportedAndLeavesTheCaption)
{
    start();
    form->LarsOkltalny1Click();
    form->setWindowTitle(QStringLiteral("named"));
    // Longer than 100 characters too: the whole path is used and shown.
    const QString target = path(QStringLiteral("no-such-folder/") + QString(120, QLatin1Char('x')) + QStringLiteral(".okt"));
    ui.answerSave(target);
    form->Button16Click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Nie można zapisać pliku:\n") + target});
    ASSERT_EQ(ui.details.size(), 1);
    EXPECT_FALSE(ui.details[0].isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(AppTest, SaveOverALongerFileKeepsItsTail)
{
    start();
    form->LarsOkltalny1Click();
    writeFile(QStringLiteral("long.okt"), QByteArray(200, '\x5A'));
    ui.answerSave(path(QStringLiteral("long.okt")));
    form->Button16Click();
    const QByteArray written = readFile(QStringLiteral("long.okt"));
    ASSERT_EQ(written.size(), 200);
    EXPECT_EQ(written.left(96).toHex(), encodeRecord(lars_octal::kSystem.record, form->systemModel(okt())).toHex());
    EXPECT_EQ(written.mid(96), QByteArray(104, '\x5A'));
}

// ---- the port panel ----

TEST_F(AppTest, PortChoice)
{
    link.setMissingPorts({3});
    start();
    const struct {
        int port;
        bool opens;
    } cases[] = {{3, false}, {2, true}, {4, true}, {3, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        ui.messages.clear();
        form->Opcje2Click();
        find<QRadioButton>(QStringLiteral("COM%1").arg(c.port))->setChecked(true);
        form->Button13Click();
        EXPECT_EQ(link.isOpen(), c.opens);
        EXPECT_EQ(link.portNumber(), c.port);
        if (c.opens) {
            EXPECT_TRUE(ui.messages.isEmpty());
            EXPECT_TRUE(shownPanels().isEmpty());
        } else {
            EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Nie można otworzyc portu szeregowego: 'COM%1'").arg(c.port)});
            EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox7")});
        }
        EXPECT_FALSE(ui.busy);
    }
}

TEST_F(AppTest, PortButtonsShowTheirDevices)
{
    settings.setPortDevice(2, QStringLiteral("/dev/ttyUSB7"));
    start();
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(find<QLabel>(QStringLiteral("COM%1Device").arg(port))->text(), settings.deviceForPort(port));
    EXPECT_EQ(find<QLabel>(QStringLiteral("COM2Device"))->text(), QStringLiteral("/dev/ttyUSB7"));
}

TEST_F(AppTest, ACheckedButtonLeftWithCancelIsStoredAtClose)
{
    start();
    form->Opcje2Click();
    find<QRadioButton>(QStringLiteral("COM4"))->setChecked(true);
    form->Button14Click();
    EXPECT_EQ(link.portNumber(), 1);
    form->FormClose();
    EXPECT_EQ(readFile(kConfigFileName).left(4).toHex(' '), QByteArray("00 00 00 01"));
}

// ---- the frequency fields ----

TEST_F(AppTest, FrequencyRangeCheckOnLeaving)
{
    start({kTestSwitch});
    using Exit = void (TForm1::*)();
    const Exit exits[4] = {&TForm1::FaExit, &TForm1::FbExit, &TForm1::FcExit, &TForm1::FdExit};
    const struct {
        const char* text;
        const char* message; // "" none
        const char* after;
    } cases[] = {
        {"147.9999", "Za mala częstotliwosc !!!\r\n\n   Wpisz f > 148 MHz!", "148.0000"},
        {"176.0000", "Za duża częstotliwosc !!!\r\n\n   Wpisz f < 175 MHz!", "175.0000"},
        {"175.5000", "", "175.5000"},
        {"148.0000", "", "148.0000"},
        {"175.9999", "", "175.9999"},
        {"1 5.0000", "", "1_5.0000"}, // not a number: the check stops silently
    };
    for (int f = 0; f < 4; ++f) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(f) + " " + c.text);
            ui.messages.clear();
            form->factoryModel().setText(factory_fields::Fa + f, QString::fromUtf8(c.text));
            (form.get()->*exits[f])();
            EXPECT_EQ(ui.messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
            EXPECT_EQ(form->factoryModel().shownText(factory_fields::Fa + f), QString::fromUtf8(c.after));
        }
    }
}

TEST_F(AppTest, FactoryPanelFields)
{
    start();
    for (const char* name : {"Fa", "Fb", "Fc", "Fd"}) {
        auto* edit = find<QLineEdit>(QString::fromLatin1(name));
        EXPECT_EQ(edit->text(), QStringLiteral("158.9625"));
        EXPECT_EQ(edit->maxLength(), 8);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    }
    auto* pin = find<QLineEdit>(QStringLiteral("FPIN"));
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pin->text(), kTestDefaultPin);
    EXPECT_EQ(pin->maxLength(), 4);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("Button25"))->isDefault());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("Button7"))->isDefault());
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
}

} // namespace
} // namespace nx410::testing
