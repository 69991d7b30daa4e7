// nx410-bench-soak: the window performs a long run of programming actions in a row on the
// transmitter model at a sped-up (virtual) clock, every fault of the fault matrix mixed in at
// random with a fixed seed, and checks that each action ends in the one right message, the
// window taking input again and the status bar empty. It samples the process's resident memory
// and its open file descriptors after every hundred actions and prints how they grew from the
// first hundred to the last.
//
//   nx410-bench-soak [--actions N] [--seed S]
//
// Exit status 0: every outcome right and no growth over the targets (under 1 MiB of memory,
// no descriptor); 3: a target missed; 1: an outcome was wrong.

#include "app/main_window.h"
#include "bench_window.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace nx410;
using nx410::testing::ScriptedInteraction;
using nx410::testing::ScriptedLink;

// Does to the window what the program's own interaction does, and keeps only the last action's
// messages (the scripted interaction's lists would otherwise grow with the run).
class SoakInteraction : public ScriptedInteraction {
public:
    void attach(TForm1* window) { window_ = window; }
    void showProgress(const QString& text) override
    {
        ScriptedInteraction::showProgress(text);
        window_->setStatusText(StatusPanel::Progress, text);
    }
    void showVersion(const QString& text) override
    {
        ScriptedInteraction::showVersion(text);
        window_->setStatusText(StatusPanel::Version, text);
    }
    void setBusy(bool isBusy) override
    {
        ScriptedInteraction::setBusy(isBusy);
        window_->setBusy(isBusy);
    }
    // The soak programs the same transmitter over and over: each time its address was given
    // before, and each time the installer says to give it again.
    bool askYesNo(const QString& question) override
    {
        ScriptedInteraction::askYesNo(question);
        return true;
    }
    void forget()
    {
        messages.clear();
        questions.clear();
        details.clear();
        statusHistory.clear();
        openRequests.clear();
        saveRequests.clear();
    }

private:
    TForm1* window_ = nullptr;
};

// Each action: the menu choice that shows its panel and its "Programuj" or "Ustaw", by the
// handlers' names, and the blocks it sends.
struct ActionKind {
    QString name;
    QString show;
    QString run;
    int blocks;
};

// Every registered system's "Programuj", then the working frequency and the factory panel.
std::vector<ActionKind> actionKinds()
{
    std::vector<ActionKind> kinds;
    for (const SystemSpec* sys : allSystems()) {
        const Panel startValues(sys->fields, nullptr);
        kinds.push_back({QString::fromUtf8(sys->caption), QString::fromUtf8(sys->menuHandler),
                         QString::fromUtf8(sys->program.name) + QStringLiteral("Click"),
                         static_cast<int>(sys->programming(startValues).size())});
    }
    kinds.push_back(
        {QStringLiteral("working frequency"), QStringLiteral("Wybr1Click"), QStringLiteral("Button7Click"), 1});
    kinds.push_back(
        {QStringLiteral("factory"), QStringLiteral("Programowanie1Click"), QStringLiteral("Button25Click"), 5});
    return kinds;
}

// The faults of the fault matrix. `blocksTaken` -1: every block of the action.
struct FaultKind {
    const char* name;
    void (*configure)(sim::Config&, int blocks, std::mt19937& random);
    const QString* message;
    int blocksTaken;
};

const FaultKind kFaults[] = {
    {"none", [](sim::Config&, int, std::mt19937&) {}, &text::kProgrammed, -1},
    {"silent", [](sim::Config& c, int, std::mt19937&) { c.fault = sim::Fault::Silent; }, &text::kNoCommunication, 0},
    {"no acknowledgement", [](sim::Config& c, int, std::mt19937&) { c.fault = sim::Fault::NoAck; }, &text::kWrongCode,
     0},
    {"version reply *", [](sim::Config& c, int, std::mt19937&) { c.versionReply = "*1"; }, &text::kBadReply, 0},
    {"version reply X", [](sim::Config& c, int, std::mt19937&) { c.versionReply = "X1"; }, &text::kWrongSeries, 0},
    {"one-character version reply", [](sim::Config& c, int, std::mt19937&) { c.versionReply = "D"; }, &text::kBadReply,
     0},
    {"wrong echo byte",
     [](sim::Config& c, int, std::mt19937& random) {
         c.fault = sim::Fault::WrongEchoByte;
         c.faultByte = static_cast<int>(random() % 10);
     },
     &text::kProgrammingError, 1},
    {"short echo", [](sim::Config& c, int, std::mt19937&) { c.fault = sim::Fault::ShortEcho; },
     &text::kProgrammingError, 1},
    {"echo split 8 + 2", [](sim::Config& c, int, std::mt19937&) { c.fault = sim::Fault::SplitEcho; },
     &text::kProgrammed, -1},
    {"more than ten bytes", [](sim::Config& c, int, std::mt19937&) { c.fault = sim::Fault::LongAnswer; },
     &text::kProgrammed, -1},
    {"unasked bytes between actions",
     [](sim::Config& c, int, std::mt19937&) {
         c.fault = sim::Fault::Unasked;
         c.unaskedDelayMs = 3000; // after the last echo wait has ended
     },
     &text::kProgrammed, -1},
    {"device gone at a block",
     [](sim::Config& c, int blocks, std::mt19937& random) {
         c.fault = sim::Fault::Disappear;
         c.faultBlock = 1 + static_cast<int>(random() % static_cast<unsigned>(blocks));
     },
     &text::kDeviceLost, -2}, // -2: the blocks before the one at which it went
};

int openDescriptors()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption actionsOption(QStringLiteral("actions"), QStringLiteral("Actions to run (default 500)."),
                                           QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the random mix (default 410)."),
                                        QStringLiteral("S"), QStringLiteral("410"));
    parser.addOptions({actionsOption, seedOption});
    parser.process(app);
    const int actions = parser.value(actionsOption).toInt();
    if (actions < 200) {
        std::fprintf(stderr, "nx410-bench-soak: --actions takes 200 or more\n");
        return 2;
    }
    std::mt19937 random(parser.value(seedOption).toUInt());

    bench::BenchWindow<SoakInteraction> rig(QStringLiteral("+SOAKQ"), QStringLiteral("SK12"));
    TForm1& window = rig.window;
    ScriptedLink& link = rig.link;
    SoakInteraction& ui = rig.ui;
    ui.attach(&window);
    window.show();

    int wrong = 0;
    long rss100 = 0;
    int fd100 = 0;
    std::vector<int> faultCounts(std::size(kFaults), 0);
    std::printf("%8s %10s %6s\n", "actions", "RSS KiB", "fds");
    const std::vector<ActionKind> kinds = actionKinds();
    for (int n = 1; n <= actions; ++n) {
        const ActionKind& action = kinds[random() % kinds.size()];
        const std::size_t faultIndex = random() % std::size(kFaults);
        const FaultKind& fault = kFaults[faultIndex];
        ++faultCounts[faultIndex];
        sim::Config config = bench::transmitter();
        fault.configure(config, action.blocks, random);
        link.attach(config);
        link.clearSent(); // the scripted link's record of every send would grow with the run
        ui.forget();

        if (!window.handle(action.show) || !window.handle(action.run)) {
            std::fprintf(stderr, "nx410-bench-soak: the window has no handler for %s\n", qPrintable(action.name));
            return 1;
        }
        // What the event loop does between two clicks: posted events, deferred deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        const int blocks = fault.blocksTaken == -1 ? action.blocks
            : fault.blocksTaken == -2              ? config.faultBlock - 1
                                                   : fault.blocksTaken;
        const bool right = ui.messages == QStringList{*fault.message} && !ui.busy &&
            window.centralWidget()->isEnabled() && window.menuBar()->isEnabled() &&
            window.statusText(StatusPanel::Progress).isEmpty() && window.statusText(StatusPanel::Version).isEmpty() &&
            int(link.transmitter()->blocks().size()) == blocks;
        if (!right) {
            ++wrong;
            std::fprintf(stderr, "action %d (%s, %s): messages [%s], blocks %d of %d expected\n", n,
                         qPrintable(action.name), fault.name, qPrintable(ui.messages.join(QStringLiteral(" | "))),
                         int(link.transmitter()->blocks().size()), blocks);
        }
        if (n % 100 == 0) {
            const long rss = bench::residentKiB();
            const int fds = openDescriptors();
            std::printf("%8d %10ld %6d\n", n, rss, fds);
            if (n == 100) {
                rss100 = rss;
                fd100 = fds;
            }
        }
    }
    const long rssGrowth = bench::residentKiB() - rss100;
    const int fdGrowth = openDescriptors() - fd100;
    std::printf("faults mixed in:");
    for (std::size_t i = 0; i < std::size(kFaults); ++i)
        std::printf(" %s %d;", kFaults[i].name, faultCounts[i]);
    std::printf("\n");
    std::printf("outcomes: %d of %d right\n", actions - wrong, actions);
    std::printf("growth from action 100 to %d: RSS %+ld KiB (target < 1024), descriptors %+d (target 0)\n", actions,
                rssGrowth, fdGrowth);
    if (wrong > 0)
        return 1;
    return rssGrowth < 1024 && fdGrowth <= 0 ? 0 : 3;
}
