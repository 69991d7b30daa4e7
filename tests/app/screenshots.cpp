// Renders the set-up window offscreen into the PNG files of the installer's guide:
//   nx410-app-screenshots OUTPUT_DIR
// The main window, every panel, the PIN dialog and three message boxes. The message boxes
// carry what the program itself said: a programming action run against the transmitter model
// (success, then a wrong echo byte), and a real attempt to open a serial device that is not
// there. They are built as the program's message boxes are (same title, text, details).

#include "app/exception_hook.h"
#include "app/main_window.h"
#include "app/pin_dialog.h"
#include "app/qt_interaction.h"
#include "link/clock.h"
#include "base/errors.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "sim/transmitter_model.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/system.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdio>

namespace {

QString g_out;
int g_failures = 0;

void save(QWidget& widget, const char* name)
{
    QApplication::processEvents();
    const QString path = QDir(g_out).filePath(QString::fromLatin1(name));
    if (widget.grab().save(path)) {
        std::printf("saved %s\n", qPrintable(path));
    } else {
        std::printf("failed %s\n", qPrintable(path));
        ++g_failures;
    }
}

// A message box as the window shows one (see QtInteraction::message), grabbed instead of run;
// with `expand` the details are shown as after a click on the details button.
void saveMessage(QWidget* parent, const QString& text, const QString& detail, bool expand, const char* name,
                 const QString& reason = {})
{
    const auto message = nx410::QtInteraction::messageBox(parent, text, detail, reason);
    QMessageBox& box = *message;
    box.show();
    QApplication::processEvents();
    if (expand) {
        for (QAbstractButton* button : box.buttons())
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                button->click();
        QApplication::processEvents();
        box.adjustSize();
    }
    save(box, name);
}

// One "Programuj" on the LARS octal panel against the transmitter model; what the program
// said, text and details.
std::pair<QString, QString> programOnce(nx410::ProgramSettings& settings, const QString& dataDir,
                                        nx410::sim::Fault fault)
{
    nx410::testing::VirtualClock clock;
    nx410::testing::ScriptedLink link(clock);
    nx410::testing::ScriptedInteraction ui;
    nx410::sim::Config config;
    config.fault = fault;
    config.faultByte = 3;
    link.attach(config);
    ui.setDefaultPin(QString::fromLatin1(config.operatorPin));
    // The second run programs the address the first one gave: the installer confirms it.
    ui.answerYesNo(true);
    nx410::TForm1 window(link, clock, ui, settings, dataDir, {QStringLiteral("nx410-setup")});
    window.handle(QStringLiteral("LarsOkltalny1Click"));
    window.handle(QStringLiteral("Button1Click"));
    if (ui.messages.isEmpty())
        return {};
    return {ui.messages.last(), ui.details.value(ui.messages.size() - 1)};
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The port panel shows the devices of the settings below, not of this machine's environment.
    for (int port = 1; port <= 4; ++port)
        qunsetenv(qPrintable(QStringLiteral("NX410_COM%1").arg(port)));
    // The journal of these runs goes to a folder of their own: the user's journal stays as it
    // was, and an address given there never turns a run into a question.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    nx410::Application app(argc, argv);
    // Qt's own buttons ("Pokaż szczegóły...") in Polish, as the window shows them.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_out);

    QTemporaryDir data;
    nx410::ProgramSettings settings;
    settings.setDefaultOperatorPin(QStringLiteral("NX41"));
    // A USB-serial adapter mapped to COM1, as the guide suggests.
    settings.setPortDevice(1, QStringLiteral("/dev/ttyUSB0"));
    nx410::testing::VirtualClock clock;
    nx410::testing::ScriptedLink link(clock);
    nx410::testing::ScriptedInteraction ui;
    nx410::TForm1 window(link, clock, ui, settings, data.path(), {QStringLiteral("nx410-setup")});
    window.show();

    save(window, "main-window.png");

    // The five system panels, as the menu "Wybór systemu" shows them.
    // Every system's panel, named by its extension: a system added to the registry gets its own.
    for (const nx410::SystemSpec* sys : nx410::allSystems()) {
        window.handle(QString::fromLatin1(sys->menuHandler));
        save(window, QStringLiteral("system-%1.png").arg(QLatin1String(sys->id)).toUtf8().constData());
    }

    window.handle(QStringLiteral("Wybr1Click"));
    save(window, "frequency.png");
    // The manufacturer's panel; its PIN field shows password characters only.
    window.handle(QStringLiteral("Programowanie1Click"));
    save(window, "factory.png");
    // The port panel with two adapters plugged in; COM1's is chosen (its chip runs 150 baud).
    nx410::SerialDevice pl2303;
    pl2303.path = QStringLiteral("/dev/ttyUSB0");
    pl2303.stableName =
        QStringLiteral("/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
    pl2303.description = QStringLiteral("USB-Serial Controller");
    pl2303.manufacturer = QStringLiteral("Prolific Technology Inc.");
    pl2303.usb = true;
    pl2303.vendorId = 0x067B;
    pl2303.productId = 0x2303;
    nx410::SerialDevice ftdi = pl2303;
    ftdi.path = QStringLiteral("/dev/ttyUSB1");
    ftdi.stableName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ftdi.description = QStringLiteral("FT232R USB UART");
    ftdi.manufacturer = QStringLiteral("FTDI");
    ftdi.vendorId = 0x0403;
    ftdi.productId = 0x6001;
    nx410::SerialDevice builtIn;
    builtIn.path = QStringLiteral("/dev/ttyS0");
    const nx410::FixedSerialPorts ports({builtIn, pl2303, ftdi});
    window.setSerialPorts(ports);
    window.handle(QStringLiteral("Opcje2Click"));
    save(window, "port.png");
    window.handle(QStringLiteral("Button14Click"));

    {
        nx410::TForm2 dialog(&window);
        dialog.show();
        save(dialog, "pin.png");
    }

    const auto ok = programOnce(settings, data.path(), nx410::sim::Fault::None);
    saveMessage(&window, ok.first, ok.second, false, "message-ok.png");
    const auto error = programOnce(settings, data.path(), nx410::sim::Fault::WrongEchoByte);
    saveMessage(&window, error.first, error.second, true, "message-error.png");

    // A port whose device is not there: the real serial link's own failure.
    {
        nx410::ProgramSettings missing;
        missing.setPortDevice(2, QStringLiteral("/dev/ttyUSB0"));
        nx410::EventLoopClock realClock;
        nx410::SerialLink serial(missing, 2, realClock);
        try {
            serial.open();
            std::printf("failed message-port.png: /dev/ttyUSB0 opened\n");
            ++g_failures;
        } catch (const nx410::SerialPortError& e) {
            // As the window shows it: the reason and the fix under the message.
            saveMessage(&window, e.text(), e.detail(), true, "message-port.png", e.explanation());
        }
    }

    return g_failures == 0 ? 0 : 1;
}
