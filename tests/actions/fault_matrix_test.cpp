// Every kind of programming action against every way the transmitter can misbehave: the user
// gets exactly one message (the right one), the window is enabled again, the status bar is
// cleared, and after a failed block nothing more is sent. Each action runs as the programs run
// it: through the installer's actions.
#include "actions/actions.h"
#include "base/errors.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nx410;
using nx410::testing::ScriptedInteraction;
using nx410::testing::ScriptedLink;
using nx410::testing::VirtualClock;

namespace {

enum class Action { SingleBlock, MilcolD, WorkingFrequency, Factory };

struct Harness {
    explicit Harness(const sim::Config& config)
    {
        settings.setManufacturerCode("D4", "QWER");
        settings.setManufacturerCode("D2", "QWER");
        settings.setFactorySwitch(QStringLiteral("+TESTX"));
        link.attach(config);
        actions.acceptFactorySwitch(QStringLiteral("+TESTX"));
        // A journal of its own; the same address is programmed again without asking.
        actions.setJournalPath(dir.filePath(QStringLiteral("journal.csv")));
        actions.setProgramAgain(true);
    }
    QTemporaryDir dir;
    VirtualClock clock;
    ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    InstallerActions actions{link, clock, ui, settings, dir.path()};
    Session& session = actions.session();

    // Runs the action; a lost device ends in the message the window's boundary shows.
    void run(Action action)
    {
        try {
            switch (action) {
            case Action::SingleBlock:
                actions.programSystem(InstallerActions::systemIndex("okt"));
                break;
            case Action::MilcolD:
                actions.programSystem(InstallerActions::systemIndex("vis"));
                break;
            case Action::WorkingFrequency:
                actions.selectWorkingFrequency(1);
                break; // B
            case Action::Factory:
                actions.setFactoryValues({"158.9625", "160.0125", "148.0000", "175.9999"}, "5678", "5678");
                actions.programFactory();
                break;
            }
        } catch (const SerialPortError& e) {
            ui.message(e.text(), e.detail());
        }
    }
};

int blocksOf(Action a) { return a == Action::MilcolD ? 3 : a == Action::Factory ? 5 : 1; }

const char* nameOf(Action a)
{
    switch (a) {
    case Action::SingleBlock:
        return "single block";
    case Action::MilcolD:
        return "MILCOL D";
    case Action::WorkingFrequency:
        return "working frequency";
    case Action::Factory:
        return "factory";
    }
    return "";
}

struct Fault {
    const char* what;
    void (*configure)(sim::Config&);
    const QString* message;
    // Blocks the transmitter took in: -1 all of them, else this many.
    int blocksTaken;
};

const Fault kFaults[] = {
    {"none", [](sim::Config&) {}, &text::kProgrammed, -1},
    {"silent", [](sim::Config& c) { c.fault = sim::Fault::Silent; }, &text::kNoCommunication, 0},
    {"no acknowledgement", [](sim::Config& c) { c.fault = sim::Fault::NoAck; }, &text::kWrongCode, 0},
    {"version reply *", [](sim::Config& c) { c.versionReply = "*1"; }, &text::kBadReply, 0},
    {"version reply X", [](sim::Config& c) { c.versionReply = "X1"; }, &text::kWrongSeries, 0},
    {"one-character version reply", [](sim::Config& c) { c.versionReply = "D"; }, &text::kBadReply, 0},
    {"wrong byte 0 of the echo",
     [](sim::Config& c) {
         c.fault = sim::Fault::WrongEchoByte;
         c.faultByte = 0;
     },
     &text::kProgrammingError, 1},
    {"wrong byte 9 of the echo",
     [](sim::Config& c) {
         c.fault = sim::Fault::WrongEchoByte;
         c.faultByte = 9;
     },
     &text::kProgrammingError, 1},
    {"short echo", [](sim::Config& c) { c.fault = sim::Fault::ShortEcho; }, &text::kProgrammingError, 1},
    {"echo split 8 + 2", [](sim::Config& c) { c.fault = sim::Fault::SplitEcho; }, &text::kProgrammed, -1},
    {"more than ten bytes", [](sim::Config& c) { c.fault = sim::Fault::LongAnswer; }, &text::kProgrammed, -1},
    {"device gone at the first block",
     [](sim::Config& c) {
         c.fault = sim::Fault::Disappear;
         c.faultBlock = 1;
     },
     &text::kDeviceLost, 0},
};

TEST(FaultMatrix, EveryActionAgainstEveryFault)
{
    for (Action action : {Action::SingleBlock, Action::MilcolD, Action::WorkingFrequency, Action::Factory}) {
        for (const Fault& fault : kFaults) {
            SCOPED_TRACE(std::string(nameOf(action)) + " / " + fault.what);
            sim::Config config;
            config.manufacturerCodes["D4"] = "QWER";
            fault.configure(config);
            Harness h(config);
            h.run(action);
            EXPECT_EQ(h.ui.messages, QStringList{*fault.message});
            EXPECT_FALSE(h.ui.busy);
            EXPECT_EQ(h.ui.progress, "");
            EXPECT_EQ(h.ui.version, "");
            const int expected = fault.blocksTaken < 0 ? blocksOf(action) : fault.blocksTaken;
            EXPECT_EQ(int(h.link.transmitter()->blocks().size()), expected);
        }
    }
}

// Bytes the transmitter sends on its own between two actions land in the reply buffer while
// the program is idle; the next action clears it and is not disturbed.
TEST(FaultMatrix, UnaskedBytesBetweenActions)
{
    for (Action action : {Action::SingleBlock, Action::MilcolD, Action::WorkingFrequency, Action::Factory}) {
        SCOPED_TRACE(nameOf(action));
        sim::Config config;
        config.manufacturerCodes["D4"] = "QWER";
        config.fault = sim::Fault::Unasked;
        config.unaskedDelayMs = 3000; // after the last echo wait has ended
        Harness h(config);
        h.run(action);
        Delay(h.clock, 5 * 20000); // five idle seconds
        // They did arrive while idle: 55 AA on the line, decoded into the reply buffer.
        EXPECT_EQ(h.session.receiver().reply(0), InvertByte(0x55));
        EXPECT_EQ(h.session.receiver().reply(1), InvertByte(0xAA));
        h.run(action);
        EXPECT_EQ(h.ui.messages, (QStringList{text::kProgrammed, text::kProgrammed}));
        EXPECT_FALSE(h.ui.busy);
    }
}

// A failed block ends a multi-block action: one message, nothing more on the line.
TEST(FaultMatrix, NothingIsSentAfterAFailedBlock)
{
    for (Action action : {Action::MilcolD, Action::Factory}) {
        SCOPED_TRACE(nameOf(action));
        sim::Config config;
        config.manufacturerCodes["D4"] = "QWER";
        config.fault = sim::Fault::WrongEchoByte;
        config.faultByte = 5;
        Harness h(config);
        h.run(action);
        const auto& sends = h.link.sends();
        ASSERT_FALSE(sends.empty());
        // The last ten sends are the first block's bytes: no refresh, no second block.
        EXPECT_EQ(sends.back().atMs, sends[sends.size() - 10].atMs);
        EXPECT_EQ(h.ui.messages, QStringList{text::kProgrammingError});
        EXPECT_TRUE(h.ui.details.first().startsWith("Blok 1, bajt 5:"));
    }
}

} // namespace
