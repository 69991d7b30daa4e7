// The two frequency actions end to end, as the programs run them (the installer's actions):
// over a scripted link with the transmitter model on a virtual clock.

#include "actions/actions.h"
#include "frequency/blocks.h"
#include "frequency/tuning.h"
#include "settings/program_settings.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "support/wire_of.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nx410::frequency {
namespace {

using nx410::ActionOutcome;
using nx410::InstallerActions;

using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

using nx410::testing::wireOf;

QByteArray bytesOf(const Block& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

// Every send of a block is one byte.
void appendBlockSends(QList<QByteArray>& sends, const Block& block)
{
    for (uint8_t b : block)
        sends << QByteArray(1, static_cast<char>(b));
}

QList<QByteArray> sendsOf(const ScriptedLink& link)
{
    QList<QByteArray> sends;
    for (const auto& s : link.sends())
        sends << s.bytes;
    return sends;
}

// Panel 0 texts that belong to the frequency actions, in the order they were shown.
QStringList actionStatuses(const ScriptedInteraction& ui)
{
    QStringList out;
    for (const QString& entry : ui.statusHistory)
        if (entry.startsWith(QStringLiteral("progress:Programowanie")) ||
            entry.startsWith(QStringLiteral("progress:Ustawianie")) ||
            entry == QStringLiteral("progress:Weryfikacja..."))
            out << entry.mid(QStringLiteral("progress:").size());
    return out;
}

// What the factory panel is given: the new operator PIN and frequencies A-D.
struct FactoryValues {
    QString newPin;
    std::array<QString, 4> frequencies;
};

const FactoryValues kValues{
    QStringLiteral("5678"),
    {QStringLiteral("158.9625"), QStringLiteral("148.0000"), QStringLiteral("175.9999"), QStringLiteral("160.0125")}};

// The factory programming as nx410ctl factory runs it: the switch given, the panel's values set
// (the new PIN typed twice), then "Programuj".
ProgramResult programFrequenciesAndPin(InstallerActions& actions, ProgramSettings& settings,
                                       const FactoryValues& values)
{
    settings.setFactorySwitch(QStringLiteral("+TESTX"));
    actions.acceptFactorySwitch(QStringLiteral("+TESTX"));
    const QStringList frequencies(values.frequencies.begin(), values.frequencies.end());
    EXPECT_TRUE(actions.setFactoryValues(frequencies, values.newPin, values.newPin).ok());
    const ActionOutcome outcome = actions.programFactory();
    EXPECT_TRUE(outcome.program.has_value());
    return outcome.program.value_or(ProgramResult{});
}

// The working frequency's "Ustaw" for `slot`.
ProgramResult selectWorkingFrequency(InstallerActions& actions, FrequencySlot slot)
{
    const ActionOutcome outcome = actions.selectWorkingFrequency(static_cast<int>(slotIndex(slot)));
    EXPECT_TRUE(outcome.program.has_value());
    return outcome.program.value_or(ProgramResult{});
}

class FrequencyFlowTest : public ::testing::Test {
protected:
    void start(const sim::Config& config)
    {
        link.attach(config);
        actions = std::make_unique<InstallerActions>(link, clock, ui, settings, dir.path());
        actions->setJournalPath(dir.filePath(QStringLiteral("journal.csv")));
    }

    QTemporaryDir dir;
    VirtualClock clock;
    ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    std::unique_ptr<InstallerActions> actions;
};

struct FactoryCase {
    const char* version;
    const char* code;
    Block blockA; // what 158.9625 MHz as A must look like for this version
};

class FactorySequenceTest : public FrequencyFlowTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(FactorySequenceTest, FiveBlocksWithRefreshesBetween)
{
    const FactoryCase& c = GetParam();
    settings.setManufacturerCode(c.version, c.code);
    sim::Config config;
    config.versionReply = c.version;
    config.manufacturerCodes[c.version] = c.code;
    start(config);

    const ProgramResult result = programFrequenciesAndPin(*actions, settings, kValues);

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!")});
    EXPECT_FALSE(ui.busy);

    // On the line: 0xFC and the code, the PIN block, then before each frequency block the
    // refresh, 0xFC unchanged and the code in wire form again.
    const QByteArray fc(1, static_cast<char>(0xFC));
    const QByteArray code = wireOf(c.code);
    std::vector<Block> blocks{pinBlock(kValues.newPin)};
    for (FrequencySlot slot : kFrequencySlots)
        blocks.push_back(frequencyBlock(slot, kValues.frequencies[slotIndex(slot)], c.version));
    QList<QByteArray> expected;
    for (const Block& block : blocks) {
        expected << fc << code;
        appendBlockSends(expected, block);
    }
    EXPECT_EQ(sendsOf(link), expected);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(bytesOf(blocks[1]).toHex(' '), bytesOf(c.blockA).toHex(' '));

    // The transmitter took all five and now accepts the new operator PIN.
    EXPECT_EQ(link.transmitter()->blocks(), blocks);
    EXPECT_EQ(link.transmitter()->operatorPin(), QByteArray("5678"));

    EXPECT_EQ(actionStatuses(ui),
              (QStringList{
                  QStringLiteral("Programowanie hasla operatora (kod PIN) ..."),
                  QStringLiteral("Weryfikacja..."),
                  QStringLiteral("Programowanie częstotliwości A ..."),
                  QStringLiteral("Weryfikacja..."),
                  QStringLiteral("Programowanie częstotliwości B ..."),
                  QStringLiteral("Weryfikacja..."),
                  QStringLiteral("Programowanie częstotliwości C ..."),
                  QStringLiteral("Weryfikacja..."),
                  QStringLiteral("Programowanie częstotliwości D ..."),
              }));
    EXPECT_EQ(ui.progress, QString());

    // 3 s in the exchange, five echo waits of 2.5 s, four refreshes of 2 x 1.26 s.
    EXPECT_DOUBLE_EQ(clock.now(), 3000 + 5 * 2500 + 4 * 2520);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FactorySequenceTest,
    ::testing::Values(FactoryCase{"D4", "QWER", {0x18, 0xD3, 0x02, 0x08, 0x13, 0x04, 0x00, 0x00, 0x74, 0x00}},
                      FactoryCase{"G1", "ZXCV", {0x18, 0xD3, 0x02, 0x88, 0x00, 0x04, 0x00, 0x00, 0x14, 0x00}}),
    [](const auto& testInfo) { return std::string(testInfo.param.version); });

TEST_F(FrequencyFlowTest, FailedEchoOfPinBlockEndsSequence)
{
    settings.setManufacturerCode("D3", "QWER");
    sim::Config config;
    config.versionReply = "D3";
    config.manufacturerCodes["D3"] = "QWER";
    config.fault = sim::Fault::WrongEchoByte;
    config.faultByte = 7;
    start(config);

    const ProgramResult result = programFrequenciesAndPin(*actions, settings, kValues);

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::EchoFailed);
    EXPECT_EQ(result.block, 0);
    EXPECT_EQ(result.byteIndex, 7);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Wystapił błąd w trakcie programowania !!!")});
    // Exchange, PIN block, and nothing after it: no refresh, no frequency block.
    QList<QByteArray> expected{QByteArray(1, static_cast<char>(0xFC)), wireOf("QWER")};
    appendBlockSends(expected, pinBlock(kValues.newPin));
    EXPECT_EQ(sendsOf(link), expected);
    EXPECT_FALSE(actionStatuses(ui).contains(QStringLiteral("Programowanie częstotliwości A ...")));
    EXPECT_EQ(ui.progress, QString());
    EXPECT_FALSE(ui.busy);
}

TEST_F(FrequencyFlowTest, RefusedManufacturerCodeSendsNoBlock)
{
    const struct {
        const char* version;
        const char* ourCode; // what the program's settings hold for the version ("" none)
        const char* theirCode; // what the transmitter accepts
        QList<QByteArray> sends; // what goes on the line
    } cases[] = {
        {"D2", "QWER", "ASDF", {QByteArray(1, static_cast<char>(0xFC)), wireOf("QWER")}},
        // No built-in code for G2 in a fresh run: nothing follows the purpose byte.
        {"G2", "", "ASDF", {QByteArray(1, static_cast<char>(0xFC))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        VirtualClock caseClock;
        ScriptedLink caseLink{caseClock};
        ScriptedInteraction caseUi;
        ProgramSettings caseSettings;
        if (*c.ourCode)
            caseSettings.setManufacturerCode(c.version, c.ourCode);
        sim::Config config;
        config.versionReply = c.version;
        config.manufacturerCodes[c.version] = c.theirCode;
        caseLink.attach(config);
        QTemporaryDir caseDir;
        InstallerActions caseActions(caseLink, caseClock, caseUi, caseSettings, caseDir.path());
        caseActions.setJournalPath(caseDir.filePath(QStringLiteral("journal.csv")));

        const ProgramResult result = programFrequenciesAndPin(caseActions, caseSettings, kValues);

        EXPECT_EQ(result.outcome, ProgramResult::Outcome::CodeRefused);
        EXPECT_EQ(caseUi.messages, QStringList{QStringLiteral("Podano nieprawidłowy kod !!!")});
        EXPECT_EQ(sendsOf(caseLink), c.sends);
        EXPECT_TRUE(caseLink.transmitter()->blocks().empty());
        EXPECT_FALSE(caseUi.busy);
    }
}

TEST_F(FrequencyFlowTest, WorkingFrequencyCarriesSelectorAndOperatorPin)
{
    sim::Config config;
    config.versionReply = "D3";
    config.operatorPin = "4321";
    start(config);
    ui.answerPinOk(QStringLiteral("4321"));

    const ProgramResult result = selectWorkingFrequency(*actions, FrequencySlot::C);

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!")});
    EXPECT_EQ(ui.pinDialogs, 1);
    // 0xE0, the PIN in wire form, then 00 00 00 00 00 04 and the PIN's wire form again.
    const Block expectedBlock{0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x2C, 0xCC, 0x4C, 0x8C};
    QList<QByteArray> expected{QByteArray(1, static_cast<char>(0xE0)), QByteArray("\x2C\xCC\x4C\x8C", 4)};
    appendBlockSends(expected, expectedBlock);
    EXPECT_EQ(sendsOf(link), expected);
    EXPECT_EQ(link.transmitter()->blocks(), std::vector<Block>{expectedBlock});
    EXPECT_EQ(actionStatuses(ui), QStringList{QStringLiteral("Ustawianie częstotliwości...")});
    EXPECT_FALSE(ui.busy);
}

TEST_F(FrequencyFlowTest, WorkingFrequencyWithWrongPinSendsNoBlock)
{
    sim::Config config;
    config.operatorPin = "4321";
    start(config);
    ui.answerPinOk(QStringLiteral("1111"));

    const ProgramResult result = selectWorkingFrequency(*actions, FrequencySlot::B);

    EXPECT_EQ(result.outcome, ProgramResult::Outcome::CodeRefused);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Podano nieprawidłowy kod !!!")});
    EXPECT_EQ(link.sends().size(), 2u);
    EXPECT_TRUE(link.transmitter()->blocks().empty());
}

} // namespace
} // namespace nx410::frequency
