// Every programming action from the window at the real pace of the line: the window's serial
// link on COM1, which the settings map to nx410-sim's pseudo-terminal, every wait at its full
// length. nx410-sim logs the frames it took in, so each test also sees every block arrive
// whole and in order, and the simulator's answers prove that it accepted them.

#include "frequency/factory_fields.h"
#include "app/main_window.h"
#include "app_fixture.h"
#include "frequency/blocks.h"
#include "link/clock.h"
#include "link/session.h"
#include "ports/serial_link.h"
#include "support/sim_process.h"
#include "systems/system.h"
#include "window_interaction.h"

#include <QElapsedTimer>
#include <QRadioButton>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410::testing {
namespace {

const QString kProgrammed = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");

// The fixed waits of the protocol, in ms: 1.5 s after the purpose byte and after the code,
// 2.5 s for each block's echo, 63 slices of 20 ms after each half of an exchange refresh.
constexpr int kOpening = 2 * 1500;
constexpr int kEcho = 2500;
constexpr int kRefresh = 2 * 1260;
constexpr int kOneBlockMs = kOpening + kEcho; // 5.5 s
constexpr int kMilcolMs = kOpening + 3 * kEcho + 2 * kRefresh; // 15.54 s
constexpr int kFactoryMs = kOpening + 5 * kEcho + 4 * kRefresh; // 25.58 s

QString hexOf(const Block& block, uint16_t masked = 0)
{
    QStringList bytes;
    for (int i = 0; i < 10; ++i)
        bytes << ((masked >> i) & 1 ? QStringLiteral("**")
                                    : QStringLiteral("%1").arg(block[i], 2, 16, QChar('0')).toUpper());
    return bytes.join(QLatin1Char(' '));
}

constexpr uint16_t kPinBytes = 0x3C0; // bytes 6-9 carry a PIN

// An exchange as the simulator logs it: the purpose byte answered by the version reply "D4",
// the masked code answered by the acknowledgement.
QStringList opening(const char* purpose)
{
    return {QStringLiteral("%1 > 22 2C").arg(QLatin1String(purpose)), QStringLiteral("** ** ** ** > 60")};
}
// A block and its echo, both as the simulator logs them.
QString echoed(const QString& block) { return block + QStringLiteral(" > ") + block; }

class RealSpeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        qunsetenv("NX410_COM1");
        ASSERT_TRUE(dir.isValid());
        settings.setFactorySwitch(kTestSwitch);
    }

    // nx410-sim with `simArguments` and its log, then the window on COM1 mapped to its device.
    void start(QStringList simArguments, QStringList windowArguments = {})
    {
        sim = std::make_unique<SimProcess>(simArguments << QStringLiteral("--log") << logPath());
        ASSERT_TRUE(sim->started()) << sim->diagnostics().toStdString();
        settings.setPortDevice(1, sim->device());
        link = std::make_unique<SerialLink>(settings, 1, clock);
        windowArguments.prepend(QStringLiteral("nx410-setup"));
        window = std::make_unique<TForm1>(*link, clock, ui, settings, dir.path(), windowArguments);
        ui.attach(window.get());
        ASSERT_TRUE(link->isOpen()) << ui.details.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(ui.messages.isEmpty());
    }

    // Runs a handler and returns how long it took, in ms of the wall clock.
    qint64 timed(const QString& handler)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        run(*window, handler);
        return elapsed.elapsed();
    }

    // The action ended with `message` alone, shown while the window was still disabled; the
    // window takes input again, the status bar is empty, and it took the protocol's fixed
    // waits, none ended early, and not much more.
    void expectFinished(const QString& message, qint64 elapsedMs, int fixedMs)
    {
        EXPECT_EQ(ui.messages, QStringList{message})
            << ui.details.join(QLatin1Char('\n')).toStdString() << sim->diagnostics().toStdString();
        EXPECT_EQ(ui.enabledAtMessage, QList<bool>{false});
        EXPECT_TRUE(WindowInteraction::windowTakesInput(*window));
        EXPECT_TRUE(WindowInteraction::statusBarEmpty(*window));
        EXPECT_GE(elapsedMs, fixedMs);
        EXPECT_LT(elapsedMs, fixedMs + 1500 + fixedMs / 10);
    }

    QString logPath() const { return dir.filePath(QStringLiteral("sim.log")); }

    // The simulator's log as "frame > answer" lines: each frame the window sent, then the
    // bytes the simulator sent back before the next frame, as hex with secrets masked.
    QStringList transcript() const
    {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return {QStringLiteral("(no log)")};
        QStringList lines;
        for (const QString& line : QString::fromLatin1(log.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QStringLiteral(" ms  "));
            if (line.startsWith('#') || at < 0)
                continue;
            const QString bytes = line.mid(at + 10);
            if (line.mid(at + 5, 3) == QLatin1String("in "))
                lines << bytes + QStringLiteral(" >");
            else if (!lines.isEmpty())
                lines.last() += QLatin1Char(' ') + bytes;
        }
        return lines;
    }

    QTemporaryDir dir;
    OwnDataHome dataHome{dir};
    ProgramSettings settings;
    std::unique_ptr<SimProcess> sim;
    EventLoopClock clock;
    std::unique_ptr<SerialLink> link;
    WindowInteraction ui;
    std::unique_ptr<TForm1> window;
};

// "Programuj" of each system panel: one exchange, then the system's blocks, each after an
// exchange refresh but the first; the operator PIN is asked for once. The fixed waits follow
// from the number of blocks (MILCOL D sends three, the others one).
constexpr int fixedMsFor(int blocks) { return kOpening + blocks * kEcho + (blocks - 1) * kRefresh; }
static_assert(fixedMsFor(1) == kOneBlockMs && fixedMsFor(3) == kMilcolMs);

class SystemAtRealSpeed : public RealSpeed, public ::testing::WithParamInterface<int> {};

TEST_P(SystemAtRealSpeed, ProgramsThroughAPseudoTerminal)
{
    const int system = GetParam();
    const SystemSpec& sys = *allSystems()[static_cast<std::size_t>(system)];
    start({});
    run(*window, sys.menuHandler);
    // The blocks of the panel as it stands, worked out before the button is pressed.
    const std::vector<BlockStep> steps = sys.programming(window->systemModel(system));
    const qint64 elapsed = timed(QString::fromUtf8(sys.program.name) + QStringLiteral("Click"));

    expectFinished(kProgrammed, elapsed, fixedMsFor(static_cast<int>(steps.size())));
    EXPECT_EQ(ui.pinDialogs, 1);

    // Every block arrived whole after an accepted code and came back as it went.
    QStringList expected;
    for (const BlockStep& step : steps)
        expected << opening("E0") << echoed(hexOf(step.build()));
    EXPECT_EQ(transcript(), expected);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, SystemAtRealSpeed, ::testing::Range(0, static_cast<int>(allSystems().size())),
                         [](const auto& testInfo) {
                             return std::string(allSystems()[static_cast<std::size_t>(testInfo.param)]->id);
                         });

// "Ustaw" with frequency C: the working-frequency block carries the selector and the operator
// PIN, and the panel closes afterwards.
TEST_F(RealSpeed, Button7ClickSetsWorkingFrequencyC)
{
    start({QStringLiteral("--pin"), QStringLiteral("7391")});
    ui.answerPinOk(QStringLiteral("7391"));
    run(*window, "Wybr1Click");
    window->findChild<QRadioButton*>(QStringLiteral("RadioButton3"))->setChecked(true);
    const qint64 elapsed = timed(QStringLiteral("Button7Click"));

    expectFinished(kProgrammed, elapsed, kOneBlockMs);
    EXPECT_TRUE(window->findChild<QGroupBox*>(QStringLiteral("GroupBox4"))->isHidden());
    const Block block =
        frequency::workingFrequencyBlock(frequency::FrequencySlot::C, window->actions().session().operatorPin());
    EXPECT_EQ(transcript(), opening("E0") << echoed(hexOf(block, kPinBytes)));
}

// The factory "Programuj": the manufacturer code of the version the simulator replies, the
// PIN block with FPIN and the four frequency blocks. The transmitter then takes the new PIN.
TEST_F(RealSpeed, Button25ClickProgramsFrequenciesAndTheNewPin)
{
    const QString code = QStringLiteral("KRTX");
    settings.setManufacturerCode(QStringLiteral("D4"), code);
    start({QStringLiteral("--code"), QStringLiteral("D4=") + code}, {kTestSwitch});
    run(*window, "Programowanie1Click");
    const QString newPin = QStringLiteral("5678"); // the simulator starts with 1234
    Panel& factory = window->factoryModel();
    factory.setText(factory_fields::FPIN, newPin);
    factory.setText(factory_fields::Fb, QStringLiteral("148.0000"));
    factory.setText(factory_fields::Fd, QStringLiteral("175.9999"));
    const qint64 elapsed = timed(QStringLiteral("Button25Click"));

    expectFinished(kProgrammed, elapsed, kFactoryMs);
    EXPECT_EQ(ui.pinDialogs, 0);
    EXPECT_TRUE(window->findChild<QGroupBox*>(QStringLiteral("GroupBox8"))->isHidden());
    QStringList expected = opening("FC") << echoed(hexOf(frequency::pinBlock(newPin), kPinBytes));
    for (int i = 0; i < 4; ++i)
        expected << opening("FC")
                 << echoed(hexOf(frequency::frequencyBlock(frequency::kFrequencySlots[i],
                                                           factory.plainText(factory_fields::Fa + i),
                                                           QStringLiteral("D4"))));
    EXPECT_EQ(transcript(), expected);

    // An exchange for parameters with the new PIN: the simulator acknowledges it.
    ui.answerPinOk(newPin);
    EXPECT_EQ(window->actions().session().Init(kPurposeParameters), Session::Opening::Acknowledged)
        << sim->diagnostics().toStdString();
}

} // namespace
} // namespace nx410::testing
