// The exception hook: what reaches the user of each kind of failure, and the window given
// back in every case; failures inside event delivery stop at the application object.

#include "app/exception_hook.h"
#include "app/qt_interaction.h"
#include "app_fixture.h"
#include "link/errors.h"

#include <QEvent>
#include <QPushButton>

namespace nx410::testing {
namespace {

struct HookCase {
    const char* name;
    std::function<void()> fail;
    QStringList messages;
    QStringList details;
};

std::vector<HookCase> hookCases()
{
    return {
        {"serial port", [] { throw SerialPortError(QStringLiteral("port text"), QStringLiteral("the reason")); },
         {QStringLiteral("port text")}, {QStringLiteral("the reason")}},
        {"invalid number", [] { throw InvalidNumber(QStringLiteral("'1 ' is not a number")); }, {}, {}},
        {"file", [] { throw FileError(QStringLiteral("x.okt: no such file")); }, {}, {}},
        {"anything else", [] { throw std::runtime_error("other"); }, {}, {}},
    };
}

TEST(ExceptionHookTest, GuardReportsSerialPortErrorsOnlyAndEnablesTheWindow)
{
    for (const HookCase& c : hookCases()) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction ui;
        ui.setBusy(true);
        ExceptionHook hook(ui);
        EXPECT_FALSE(hook.guard(c.fail));
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(ui.details, c.details);
        EXPECT_FALSE(ui.busy);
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
        EXPECT_NO_THROW(QCoreApplication::sendEvent(&receiver, &event));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        EXPECT_NO_THROW(QCoreApplication::processEvents());
        ExceptionHook::uninstall(&hook);
        EXPECT_EQ(ui.messages.size(), 2 * c.messages.size());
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
        EXPECT_EQ(QtInteraction::dialogFilter(QString::fromLatin1(f.filter)), QString::fromLatin1(f.dialog)) << f.filter;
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
    ui.setStatus(StatusPanel::Progress, QStringLiteral("Programowanie parametrów..."));
    ui.setStatus(StatusPanel::Version, QStringLiteral("D4"));
    EXPECT_EQ(window.statusText(StatusPanel::Progress), QStringLiteral("Programowanie parametrów..."));
    EXPECT_EQ(window.statusText(StatusPanel::Spare), QString());
    EXPECT_EQ(window.statusText(StatusPanel::Version), QStringLiteral("D4"));
    ui.setBusy(true);
    EXPECT_TRUE(window.isBusy());
    EXPECT_FALSE(window.centralWidget()->isEnabled());
    // The window itself stays enabled, so its dialogs take input.
    EXPECT_TRUE(window.isEnabled());
    ui.setBusy(false);
    EXPECT_TRUE(window.centralWidget()->isEnabled());
}

} // namespace
} // namespace nx410::testing
