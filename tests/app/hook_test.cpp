// The exception hook: what reaches the user of each kind of failure, and the window given
// back in every case; failures inside event delivery stop at the application object.

#include "app/exception_hook.h"
#include "app/port_chooser.h"
#include "app/qt_interaction.h"
#include "app_fixture.h"
#include "link/clock.h"
#include "base/errors.h"
#include "link/interruption.h"
#include "ports/serial_link.h"
#include "ports/serial_ports.h"
#include "link/trace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>

namespace nx410::testing {
namespace {

struct HookCase {
    const char* name;
    std::function<void()> fail;
    QStringList messages;
    QStringList details;
    QStringList reasons; // what stands under each message's text
    QString fault; // a fault of the program: what standard error and the trace get; "" none
};

std::vector<HookCase> hookCases()
{
    return {
        {"serial port",
         [] { throw SerialPortError(QStringLiteral("port text"), QStringLiteral("the reason")); },
         {QStringLiteral("port text")},
         {QStringLiteral("the reason")},
         {QString()},
         {}},
        // The reason and the fix stand under the text, the details stay the details.
        {"serial port with its reason",
         [] {
             throw SerialPortError(QStringLiteral("port text"), QStringLiteral("the detail"),
                                   QStringLiteral("why and what to do"));
         },
         {QStringLiteral("port text")},
         {QStringLiteral("the detail")},
         {QStringLiteral("why and what to do")},
         {}},
        {"invalid number", [] { throw InvalidNumber(QStringLiteral("'1 ' is not a number")); }, {}, {}, {}, {}},
        {"file", [] { throw FileError(QStringLiteral("x.okt: no such file")); }, {}, {}, {}, {}},
        {"a fault of the program",
         [] { throw std::out_of_range("vector index 7 of 5"); },
         {},
         {},
         {},
         QStringLiteral("vector index 7 of 5")},
        {"not even an exception class", [] { throw 42; }, {}, {}, {}, QStringLiteral("wyjątek nieznanego rodzaju")},
    };
}

// The lines of a trace file that are not bursts.
QStringList traceNotes(const QString& path)
{
    QFile file(path);
    QStringList notes;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return notes;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (const auto at = line.indexOf(QStringLiteral(" ! ")); at >= 0)
            notes << line.mid(at + 3);
    return notes;
}

TEST(ExceptionHookTest, GuardReportsSerialPortErrorsOnlyAndEnablesTheWindow)
{
    for (const HookCase& c : hookCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString tracePath = QDir(dir.path()).filePath(QStringLiteral("trace.txt"));
        Trace trace(tracePath);
        ScriptedInteraction ui;
        ui.setBusy(true);
        ExceptionHook hook(ui);
        hook.setTrace(&trace);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(hook.guard(c.fail));
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(ui.details, c.details);
        EXPECT_EQ(ui.reasons, c.reasons);
        EXPECT_FALSE(ui.busy);
        // A fault of the program is not swallowed: one line on standard error and in the trace.
        const QString expected = c.fault.isEmpty() ? QString() : ExceptionHook::unexpectedFailure(c.fault);
        EXPECT_EQ(QString::fromStdString(stderrText), expected.isEmpty() ? QString() : expected + QLatin1Char('\n'));
        EXPECT_EQ(traceNotes(tracePath), expected.isEmpty() ? QStringList{} : QStringList{expected});
    }
}

TEST(ExceptionHookTest, GuardRunsTheHandler)
{
    ScriptedInteraction ui;
    ExceptionHook hook(ui);
    int runs = 0;
    EXPECT_TRUE(hook.guard([&runs] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ui.busyChanges, 0);
}

// An event handler that fails outside any guard.
class Failing : public QObject {
public:
    explicit Failing(std::function<void()> fail) : fail_(std::move(fail)) {}
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            fail_();
        return QObject::event(e);
    }

private:
    std::function<void()> fail_;
};

TEST(ExceptionHookTest, TheApplicationCatchesWhatAnEventHandlerLetsSlip)
{
    ensureApplication();
    ASSERT_NE(dynamic_cast<Application*>(QCoreApplication::instance()), nullptr);
    for (const HookCase& c : hookCases()) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction ui;
        ui.setBusy(true);
        ExceptionHook hook(ui);
        ExceptionHook::install(&hook);
        Failing receiver(c.fail);
        QEvent event(QEvent::User);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(QCoreApplication::sendEvent(&receiver, &event));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        EXPECT_NO_THROW(QCoreApplication::processEvents());
        const QString stderrText = QString::fromStdString(::testing::internal::GetCapturedStderr());
        ExceptionHook::uninstall(&hook);
        EXPECT_EQ(ui.messages.size(), 2 * c.messages.size());
        EXPECT_EQ(stderrText.count(QStringLiteral("nieoczekiwany błąd")), c.fault.isEmpty() ? 0 : 2);
        EXPECT_FALSE(ui.busy);
    }
}

TEST_F(AppTest, TheWindowInstallsItsHookAtCreation)
{
    start();
    EXPECT_EQ(ExceptionHook::installed(), &form->exceptionHook());
    form.reset();
    EXPECT_EQ(ExceptionHook::installed(), nullptr);
}

TEST(QtInteractionTest, FiltersAndTexts)
{
    const struct {
        const char* filter;
        const char* dialog;
    } filters[] = {
        {"oktalny|*.okt", "oktalny (*.okt)"},
        {"a|*.x|b|*.y", "a (*.x);;b (*.y)"},
        {"multi|*.mul;*.MUL", "multi (*.mul *.MUL)"},
        {"", ""},
    };
    for (const auto& f : filters)
        EXPECT_EQ(QtInteraction::dialogFilter(QString::fromLatin1(f.filter)), QString::fromLatin1(f.dialog))
            << f.filter;
    EXPECT_EQ(QtInteraction::displayText(QStringLiteral("   A !!!\r\r\nB\n\r\rC")), QStringLiteral("   A !!!\nB\nC"));
}

TEST(QtInteractionTest, DrivesTheWindowsStatusBarAndBusyState)
{
    ensureApplication();
    QTemporaryDir dir;
    VirtualClock clock;
    ScriptedLink link(clock);
    ProgramSettings settings;
    QtInteraction ui;
    link.setMissingPorts({}); // COM1 opens: no message box at start-up
    TForm1 window(link, clock, ui, settings, dir.path(), {QStringLiteral("nx410-setup")});
    ui.attach(&window);
    ui.showProgress(QStringLiteral("Programowanie parametrów..."));
    ui.showVersion(QStringLiteral("D4"));
    EXPECT_EQ(window.statusText(StatusPanel::Progress), QStringLiteral("Programowanie parametrów..."));
    EXPECT_EQ(window.statusText(StatusPanel::Spare), QString());
    EXPECT_EQ(window.statusText(StatusPanel::Version), QStringLiteral("D4"));
    ui.setBusy(true);
    EXPECT_FALSE(window.centralWidget()->isEnabled());
    EXPECT_FALSE(window.menuBar()->isEnabled());
    // The window itself stays enabled, so its dialogs take input.
    EXPECT_TRUE(window.isEnabled());
    ui.setBusy(false);
    EXPECT_TRUE(window.centralWidget()->isEnabled());
}

// A signal noted while the window waits for an answer during an exchange (the PIN dialog, the
// final message box) closes that dialog as its close box would: nobody may be there to answer
// it, and the action must stop so that the program can end. The PIN dialog so closed gives no PIN.
TEST(QtInteractionTest, ASignalDuringAnExchangeClosesTheDialogThatWaits)
{
    ensureApplication();
    interruption::installHandlers();
    QtInteraction ui;
    for (const bool pin : {true, false}) {
        SCOPED_TRACE(pin ? "PIN dialog" : "message box");
        interruption::ExchangeScope exchange;
        QTimer::singleShot(200, [] { std::raise(SIGTERM); });
        // Should the dialog stay, it is closed here so that the test ends.
        bool stayed = false;
        QTimer::singleShot(5000, [&stayed] {
            if (QWidget* open = QApplication::activeModalWidget()) {
                stayed = true;
                open->close();
            }
        });
        PinAnswer answer;
        if (pin)
            answer = ui.askPin();
        else
            ui.message(QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"));
        EXPECT_FALSE(stayed);
        EXPECT_EQ(interruption::pending(), SIGTERM);
        EXPECT_NE(answer.kind, PinAnswer::Kind::Ok);
        QCoreApplication::processEvents();
        interruption::clear(); // later waits of this process are not cut short
    }
}

// Start-up as nx410-setup runs it, on a COM1 whose device is missing: the window is made (and
// opens its port) while messages are held, so the port message comes only once the window is
// on screen; it keeps its specified text, and the reason and the fix stand under it.
TEST(QtInteractionTest, APortMessageAtStartUpComesOverTheShownWindow)
{
    ensureApplication();
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    const QByteArray saved = qgetenv("NX410_COM1");
    qputenv("NX410_COM1", QFile::encodeName(missing));
    ProgramSettings settings;
    EventLoopClock clock;
    SerialLink link(settings, 1, clock);
    const FixedSerialPorts ports;
    link.listAdaptersOnOpenFailure(ports, kWhereToChooseAdapter); // as nx410-setup does

    struct Seen {
        bool windowVisible = false;
        QString text;
        QString informative;
        QString detailed;
    };
    std::vector<Seen> seen;
    const TForm1* shownWindow = nullptr;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back(
                {shownWindow && shownWindow->isVisible(), box->text(), box->informativeText(), box->detailedText()});
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();

    QtInteraction ui;
    ui.holdMessages();
    TForm1 window(link, clock, ui, settings, dir.path(), {QStringLiteral("nx410-setup")});
    shownWindow = &window;
    EXPECT_TRUE(seen.empty()) << "a message before the window was shown";
    ui.attach(&window);
    window.show();
    ui.releaseMessages();
    closer.stop();
    if (saved.isNull())
        qunsetenv("NX410_COM1");
    else
        qputenv("NX410_COM1", saved);

    ASSERT_EQ(seen.size(), 1U);
    EXPECT_TRUE(seen[0].windowVisible);
    EXPECT_EQ(seen[0].text, QStringLiteral("Nie można otworzyc portu szeregowego: 'COM1'"));
    EXPECT_EQ(seen[0].informative,
              QStringLiteral("Urządzenie %1: %2.\n%3")
                  .arg(missing, portProblemReason(PortProblem::Missing),
                       portProblemFix(PortProblem::Missing, {}, kWhereToChooseAdapter)));
    EXPECT_TRUE(seen[0].detailed.startsWith(missing + QStringLiteral(": "))) << seen[0].detailed.toStdString();
}

} // namespace
} // namespace nx410::testing
