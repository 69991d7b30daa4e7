// A misbehaving transmitter seen through the window: for every registered system's "Programuj"
// and for the two frequency actions, faults of the transmitter model. The user gets the one
// right message, the work area and the menu take input again, the status bar is empty, nothing
// is sent after the block that failed, and the frequency panels close whatever the outcome.

#include "app_fixture.h"
#include "link/messages.h"
#include "systems/system.h"
#include "window_interaction.h"

#include <string>
#include <vector>

namespace nx410::testing {
namespace {

struct FaultCase {
    std::string name;
    const char* show; // the menu choice that shows the action's panel
    std::string action; // its "Programuj" or "Ustaw"
    const char* panel; // the panel, hidden afterwards when `closes`
    bool closes;
    sim::Fault fault;
    int faultBlock; // Disappear: the block at which the transmitter goes
    QString message;
    size_t blocksTaken; // blocks the transmitter took in
    int codesSent; // exchanges opened or refreshed up to the code
};

// The frequency actions: not systems, so named here.
const FaultCase kFrequencyCases[] = {
    {"working frequency, silent", "Wybr1Click", "Button7Click", "GroupBox4", true, sim::Fault::Silent, 1,
     text::kNoCommunication, 0, 0},
    {"working frequency, wrong echo", "Wybr1Click", "Button7Click", "GroupBox4", true, sim::Fault::WrongEchoByte, 1,
     text::kProgrammingError, 1, 1},
    {"working frequency, gone at the block", "Wybr1Click", "Button7Click", "GroupBox4", true, sim::Fault::Disappear, 1,
     text::kDeviceLost, 0, 1},
    {"factory, code refused", "Programowanie1Click", "Button25Click", "GroupBox8", true, sim::Fault::NoAck, 1,
     text::kWrongCode, 0, 1},
    {"factory, short echo", "Programowanie1Click", "Button25Click", "GroupBox8", true, sim::Fault::ShortEcho, 1,
     text::kProgrammingError, 1, 1},
    {"factory, gone at frequency B", "Programowanie1Click", "Button25Click", "GroupBox8", true, sim::Fault::Disappear,
     3, text::kDeviceLost, 2, 3},
};

// A system's "Programuj" against each fault: the same outcome for every system, with the
// blocks it takes counted from its own table. An echo fault spoils the first block; a system
// of more than one block also loses the transmitter as its second block arrives, after one
// refresh of the exchange.
std::vector<FaultCase> systemCases(const SystemSpec& sys, std::size_t blocks)
{
    struct Fault {
        const char* what;
        sim::Fault fault;
        int faultBlock;
        QString message;
        size_t blocksTaken;
        int codesSent;
    };
    std::vector<Fault> faults = {
        {"silent", sim::Fault::Silent, 1, text::kNoCommunication, 0, 0},
        {"code refused", sim::Fault::NoAck, 1, text::kWrongCode, 0, 1},
        {"short echo", sim::Fault::ShortEcho, 1, text::kProgrammingError, 1, 1},
        {"wrong echo", sim::Fault::WrongEchoByte, 1, text::kProgrammingError, 1, 1},
        {"gone at the block", sim::Fault::Disappear, 1, text::kDeviceLost, 0, 1},
    };
    if (blocks > 1)
        faults.push_back({"gone at the second block", sim::Fault::Disappear, 2, text::kDeviceLost, 1, 2});
    std::vector<FaultCase> cases;
    for (const Fault& f : faults)
        cases.push_back({std::string(sys.caption) + ", " + f.what, sys.menuHandler,
                         std::string(sys.program.name) + "Click", sys.groupBox, false, f.fault, f.faultBlock, f.message,
                         f.blocksTaken, f.codesSent});
    return cases;
}

class WindowFaults : public AppTest {
protected:
    // Runs one case in a window of its own.
    void check(const FaultCase& c)
    {
        SCOPED_TRACE(c.name);
        VirtualClock caseClock;
        ScriptedLink caseLink(caseClock);
        WindowInteraction caseUi;
        sim::Config transmitter;
        transmitter.manufacturerCodes["D4"] = "QWER";
        transmitter.fault = c.fault;
        transmitter.faultBlock = c.faultBlock;
        caseLink.attach(transmitter);
        TForm1 window(caseLink, caseClock, caseUi, settings, dir.path(), {QStringLiteral("nx410-setup"), kTestSwitch});
        caseUi.attach(&window);
        run(window, c.show);
        ASSERT_FALSE(window.findChild<QGroupBox*>(QString::fromLatin1(c.panel))->isHidden());

        run(window, QString::fromStdString(c.action));

        EXPECT_EQ(caseUi.messages, QStringList{c.message});
        EXPECT_GE(caseUi.busyChanges, 2) << "the window was disabled while the action ran";
        EXPECT_TRUE(WindowInteraction::windowTakesInput(window));
        EXPECT_TRUE(WindowInteraction::statusBarEmpty(window));
        EXPECT_EQ(window.findChild<QGroupBox*>(QString::fromLatin1(c.panel))->isHidden(), c.closes);
        // After the failed step nothing more went out: no exchange refresh, no further block.
        EXPECT_EQ(caseLink.transmitter()->blocks().size(), c.blocksTaken);
        int codes = 0;
        for (const ScriptedLink::Sent& sent : caseLink.sends())
            codes += sent.bytes.size() == 4;
        EXPECT_EQ(codes, c.codesSent);
    }
};

TEST_F(WindowFaults, EverySystemsProgrammingThroughTheWindow)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    start();
    const auto systems = allSystems();
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const SystemSpec& sys = *systems[i];
        // The blocks of one "Programuj" of the panel as it starts.
        const std::size_t blocks = sys.programming(form->systemModel(static_cast<int>(i))).size();
        ASSERT_GE(blocks, 1u) << sys.id;
        for (const FaultCase& c : systemCases(sys, blocks))
            check(c);
    }
}

TEST_F(WindowFaults, FrequencyActionsThroughTheWindow)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    for (const FaultCase& c : kFrequencyCases)
        check(c);
}

} // namespace
} // namespace nx410::testing
