// nx410-bench-actions: runs each kind of programming action once against nx410-sim over a
// serial device at the line's real pace, and prints for each its wall time, the sum of its
// fixed waits (the least it can take), and the process's CPU time (user + system) during it.
//
//   nx410-bench-actions --device PATH --pin PIN --code VERSION=CODE [--rounds N]
//
// The PIN dialog is answered at once with PIN; CODE is the manufacturer code the simulator
// accepts for its version reply VERSION. One line per action:
//   ACTION <name> <wall s> <floor s> <cpu s> <outcome>
// Exit status 0 when every action programmed the transmitter, 1 when one did not, 2 on usage.

#include "frequency/actions.h"
#include "frequency/texts.h"
#include "link/clock.h"
#include "link/interaction.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "link/session.h"
#include "systems/panel.h"
#include "systems/system.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

using namespace nx410;

// Answers the PIN dialog at once; keeps the messages so that a failure can be told.
class InstantInteraction : public Interaction {
public:
    explicit InstantInteraction(QString pin) : pin_(std::move(pin)) {}

    void message(const QString& text, const QString& detail) override { messages << (text + ' ' + detail).trimmed(); }
    PinAnswer askPin() override { return {PinAnswer::Kind::Ok, pin_}; }
    std::optional<QString> chooseOpenFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const FileDialogRequest&) override { return std::nullopt; }
    void showProgress(const QString&) override {}
    void showVersion(const QString&) override {}
    void setBusy(bool) override {}

    QStringList messages;

private:
    QString pin_;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

const char* outcomeName(ProgramResult::Outcome outcome)
{
    switch (outcome) {
    case ProgramResult::Outcome::Programmed:
        return "programmed";
    case ProgramResult::Outcome::EchoFailed:
        return "echo-failed";
    case ProgramResult::Outcome::CodeRefused:
        return "code-refused";
    case ProgramResult::Outcome::Abandoned:
        return "abandoned";
    case ProgramResult::Outcome::Interrupted:
        return "interrupted";
    }
    return "unknown";
}

// The fixed waits of each action, in seconds: 1.5 s twice in the opening exchange, 2.5 s per
// block, and two waits of 63 slices of 20 ms (1.26 s) in each refresh between blocks.
constexpr double kOpening = 2 * 1.5;
constexpr double kEcho = 2.5;
constexpr double kRefresh = 2 * 1.26;
constexpr double floorSeconds(int blocks) { return kOpening + blocks * kEcho + (blocks - 1) * kRefresh; }

struct Action {
    const char* name;
    double floor;
    std::function<ProgramResult()> run;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption deviceOption("device", "The simulator's serial device.", "PATH");
    const QCommandLineOption pinOption("pin", "The operator PIN the simulator accepts.", "PIN");
    const QCommandLineOption codeOption("code", "The manufacturer code the simulator accepts.", "VERSION=CODE");
    const QCommandLineOption roundsOption("rounds", "Run every action this many times (default 1).", "N", "1");
    parser.addOptions({deviceOption, pinOption, codeOption, roundsOption});
    parser.process(app);
    const QString device = parser.value(deviceOption);
    const QString pin = parser.value(pinOption);
    const QString code = parser.value(codeOption);
    const int rounds = parser.value(roundsOption).toInt();
    if (device.isEmpty() || pin.size() != 4 || code.section('=', 1).size() != 4 || rounds < 1) {
        std::fprintf(stderr, "usage: nx410-bench-actions --device PATH --pin PIN --code VERSION=CODE [--rounds N]\n");
        return 2;
    }

    ProgramSettings settings;
    settings.setManufacturerCode(code.section('=', 0, 0), code.section('=', 1));
    EventLoopClock clock; // real time
    SerialLink link(device, clock);
    InstantInteraction ui(pin);
    Session session(link, clock, ui, settings);
    try {
        link.open();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(device), e.what());
        return 1;
    }

    const SystemSpec* larsOctal = systemForExtension(QStringLiteral("okt"));
    const SystemSpec* milcolD = systemForExtension(QStringLiteral("vis"));
    Panel larsPanel(larsOctal->fields, &ui);
    Panel milcolPanel(milcolD->fields, &ui);
    frequency::FactoryValues factory;
    factory.newPin = pin; // the transmitter keeps the PIN the other actions use
    factory.frequencies.fill(QStringLiteral("158.9625"));

    const std::vector<Action> actions{
        {"lars-octal", floorSeconds(1),
         [&] { return session.program(kPurposeParameters, larsOctal->programming(larsPanel)); }},
        {"milcol-d", floorSeconds(3),
         [&] { return session.program(kPurposeParameters, milcolD->programming(milcolPanel)); }},
        {"working-frequency", floorSeconds(1),
         [&] {
             return session.program(kPurposeParameters, {frequency::SetCzest(session, frequency::FrequencySlot::B)});
         }},
        {"factory", floorSeconds(5),
         [&] {
             return session.program(kPurposeFactory, frequency::factorySequence(session, factory),
                                    frequency::kVerifyingStatus);
         }},
    };

    bool allProgrammed = true;
    for (int round = 0; round < rounds; ++round) {
        for (const Action& action : actions) {
            ui.messages.clear();
            QElapsedTimer wall;
            const double cpuBefore = cpuSeconds();
            wall.start();
            ProgramResult result;
            try {
                result = action.run();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s: %s\n", action.name, e.what());
            }
            const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
            const double cpu = cpuSeconds() - cpuBefore;
            std::printf("ACTION %s %.3f %.2f %.4f %s\n", action.name, wallSeconds, action.floor, cpu,
                        outcomeName(result.outcome));
            std::fflush(stdout);
            if (!result.ok()) {
                allProgrammed = false;
                std::fprintf(stderr, "%s did not program the transmitter (%s): %s\n", action.name,
                             outcomeName(result.outcome), qPrintable(ui.messages.join(QStringLiteral(" | "))));
            }
        }
    }
    return allProgrammed ? 0 : 1;
}
