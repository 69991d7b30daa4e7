// A misbehaving transmitter seen through the window: for each kind of programming action a few
// faults of the transmitter model. The user gets the one right message, the work area and the
// menu take input again, the status bar is empty, nothing is sent after the block that failed,
// and the frequency panels close whatever the outcome.

#include "app_fixture.h"
#include "link/messages.h"
#include "window_interaction.h"

namespace nx410::testing {
namespace {

struct FaultCase {
    const char* name;
    const char* show;    // the menu choice that shows the action's panel
    const char* action;  // its "Programuj" or "Ustaw"
    const char* panel;         // the panel, hidden afterwards when `closes`
    bool closes;
    sim::Fault fault;
    int faultBlock;            // Disappear: the block at which the transmitter goes
    QString message;
    size_t blocksTaken;        // blocks the transmitter took in
    int codesSent;             // exchanges opened or refreshed up to the code
};

const FaultCase kCases[] = {
    {"LARS octal, silent", "LarsOkltalny1Click", "Button1Click", "GroupBox1", false,
     sim::Fault::Silent, 1, text::kNoCommunication, 0, 0},
    {"LARS1 decimal, code refused", "LARSDecymalny1Click", "Button2Click", "GroupBox2", false,
     sim::Fault::NoAck, 1, text::kWrongCode, 0, 1},
    {"Centurion NR4-K3, short echo", "CenturionNR4K31Click", "Button9Click", "GroupBox5", false,
     sim::Fault::ShortEcho, 1, text::kProgrammingError, 1, 1},
    {"Centurion MULTI, gone at the block", "CenturionMulti1Click", "Button11Click", "GroupBox6", false,
     sim::Fault::Disappear, 1, text::kDeviceLost, 0, 1},
    {"MILCOL D, wrong echo", "MILCOLD1Click", "Button5Click", "GroupBox3", false,
     sim::Fault::WrongEchoByte, 1, text::kProgrammingError, 1, 1},
    {"MILCOL D, gone at the second block", "MILCOLD1Click", "Button5Click", "GroupBox3", false,
     sim::Fault::Disappear, 2, text::kDeviceLost, 1, 2},
    {"working frequency, silent", "Wybr1Click", "Button7Click", "GroupBox4", true, sim::Fault::Silent,
     1, text::kNoCommunication, 0, 0},
    {"working frequency, wrong echo", "Wybr1Click", "Button7Click", "GroupBox4", true,
     sim::Fault::WrongEchoByte, 1, text::kProgrammingError, 1, 1},
    {"working frequency, gone at the block", "Wybr1Click", "Button7Click", "GroupBox4", true,
     sim::Fault::Disappear, 1, text::kDeviceLost, 0, 1},
    {"factory, code refused", "Programowanie1Click", "Button25Click", "GroupBox8", true,
     sim::Fault::NoAck, 1, text::kWrongCode, 0, 1},
    {"factory, short echo", "Programowanie1Click", "Button25Click", "GroupBox8", true,
     sim::Fault::ShortEcho, 1, text::kProgrammingError, 1, 1},
    {"factory, gone at frequency B", "Programowanie1Click", "Button25Click", "GroupBox8", true,
     sim::Fault::Disappear, 3, text::kDeviceLost, 2, 3},
};

TEST_F(AppTest, TransmitterFaultsThroughTheWindow)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    for (const FaultCase& c : kCases) {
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

        run(window, c.action);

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
}

} // namespace
} // namespace nx410::testing
