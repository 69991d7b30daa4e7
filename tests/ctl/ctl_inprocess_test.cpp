// nx410ctl's commands run in this process, on a scripted link with the transmitter model on
// the other end and a virtual clock: the same path down to the link as the program takes,
// without a process or a pseudo-terminal.

#include "ctl/commands.h"
#include "ctl/options.h"
#include "ctl/terminal_interaction.h"
#include "frequency/blocks.h"
#include "frequency/texts.h"
#include "link/messages.h"
#include "link/program_settings.h"
#include "link/serial_link.h"
#include "link/wire.h"
#include "support/scripted_link.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"
#include "systems/system.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nx410;

namespace {

struct CtlResult {
    int code = -1;
    QString out;
    QString err;
};

QByteArray wire(const QByteArray& plain)
{
    QByteArray b = plain;
    for (auto& c : b)
        c = static_cast<char>(InvertByte(static_cast<uint8_t>(c)));
    return b;
}

QString hex(const sim::Block& block)
{
    QStringList parts;
    for (uint8_t b : block)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

class CtlInProcess : public ::testing::Test {
protected:
    void SetUp() override { nx410::testing::ensureCoreApplication(); }

    // Parses the arguments as the program does and runs the command on the scripted link,
    // with `input` as standard input.
    CtlResult run(const QStringList& arguments, const QString& input = {})
    {
        CtlResult r;
        QString inText = input;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        QTextStream in(&inText, QIODevice::ReadOnly);
        const ctl::ParseOutcome parsed = ctl::parseArguments(QStringList{QStringLiteral("nx410ctl")} + arguments);
        if (!parsed.invocation) {
            r.code = parsed.exitCode;
            r.out = parsed.out;
            r.err = parsed.err;
            return r;
        }
        ctl::TerminalInteraction ui(out, err, in);
        ctl::Context context{out, err, ui, settings, clock, &link};
        r.code = ctl::execute(*parsed.invocation, context);
        out.flush();
        err.flush();
        return r;
    }

    // A settings file of `system` with its panel's start values; returns its path.
    QString newFile(const QString& system, const QString& name = QStringLiteral("site"))
    {
        const QString path = dir.filePath(QStringLiteral("%1.%2").arg(name, system));
        const CtlResult created = run({QStringLiteral("new"), system, path});
        EXPECT_EQ(created.code, 0) << created.err.toStdString();
        return path;
    }

    QStringList transmitterBlocks()
    {
        QStringList blocks;
        for (const sim::Block& b : link.transmitter()->blocks())
            blocks << hex(b);
        return blocks;
    }

    QTemporaryDir dir;
    nx410::testing::VirtualClock clock;
    nx410::testing::ScriptedLink link{clock};
    ProgramSettings settings;
};

// Every system of the registry: "program" sends exactly the blocks "encode" lists, the
// transmitter echoes them, and the window's success message is printed.
TEST_F(CtlInProcess, ProgramsEverySystemWithTheBlocksEncodeLists)
{
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        const QString file = newFile(QLatin1String(sys->id));
        const CtlResult encoded = run({QStringLiteral("encode"), file});
        ASSERT_EQ(encoded.code, 0);
        const QStringList expected = encoded.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(expected.isEmpty());

        link.attach(sim::Config{});
        const CtlResult programmed = run({QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM1")},
                                   QStringLiteral("1234\n"));
        EXPECT_EQ(programmed.code, 0) << programmed.err.toStdString();
        EXPECT_EQ(programmed.out, text::kProgrammed + QLatin1Char('\n'));
        EXPECT_EQ(programmed.err, "");
        EXPECT_EQ(transmitterBlocks(), expected);
        EXPECT_FALSE(link.isOpen()) << "the port is closed after the action";
    }
}

// What the transmitter (or the user) does decides the message, its detail and the exit code.
TEST_F(CtlInProcess, ProgramOutcomes)
{
    struct Case {
        const char* what;
        sim::Fault fault;
        int faultByte;
        QString input;
        bool openable;
        int code;
        QString out;
        QString err;
        int blocksEchoed;
    };
    const Case cases[] = {
        {"verified", sim::Fault::None, 0, "1234\n", true, 0, text::kProgrammed + "\n", "", 1},
        {"PIN typed with a carriage return", sim::Fault::None, 0, "1234\r\n", true, 0, text::kProgrammed + "\n", "", 1},
        {"wrong PIN", sim::Fault::None, 0, "9999\n", true, 1, text::kWrongCode + "\n", "", 0},
        {"four asterisks cancel", sim::Fault::None, 0, "****\n", true, 1, text::kWrongCode + "\n", "", 0},
        {"no PIN at all (end of input)", sim::Fault::None, 0, "", true, 1, text::kWrongCode + "\n", "", 0},
        {"wrong echo byte", sim::Fault::WrongEchoByte, 4, "1234\n", true, 1, text::kProgrammingError + "\n",
         "Blok 1, bajt 4: wysłano A0, odebrano 5F.\n", 1},
        {"silent transmitter", sim::Fault::Silent, 0, "1234\n", true, 1, text::kNoCommunication + "\n", "", 0},
        {"no acknowledgement", sim::Fault::NoAck, 0, "1234\n", true, 1, text::kWrongCode + "\n", "", 0},
        {"port cannot be opened", sim::Fault::None, 0, "1234\n", false, 1, text::kNoPort + "\n", "", 0},
    };
    const QString file = newFile(QStringLiteral("okt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Config config;
        config.fault = c.fault;
        config.faultByte = c.faultByte;
        link.attach(config);
        link.setOpenable(c.openable);
        link.clearSent();
        const CtlResult r = run({QStringLiteral("program"), file, QStringLiteral("--port=COM1")}, c.input);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        if (c.openable) {
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_TRUE(link.sentBytes().isEmpty());
        }
        EXPECT_EQ(static_cast<int>(link.transmitter()->blocks().size()), c.blocksEchoed);
        EXPECT_FALSE(r.out.contains(QStringLiteral("1234")));
        EXPECT_FALSE(r.err.contains(QStringLiteral("1234")));
    }
}

// The window's field rules run as the file is loaded; their messages come before the result.
TEST_F(CtlInProcess, ProgramPrintsTheLoadRulesMessagesFirst)
{
    const QString file = newFile(QStringLiteral("dec"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(1);
    f.write("9"); // system number 9: the rule allows 0-7 and resets it
    f.close();
    link.attach(sim::Config{});
    const CtlResult r = run({QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM2")},
                      QStringLiteral("1234\n"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("Wpisz wartość z zakresu 0-7\n") + text::kProgrammed + "\n");
}

// select-frequency sends the working-frequency block of the chosen slot with the PIN as the
// transmitter received it; a letter outside A-D is a usage error and sends nothing.
TEST_F(CtlInProcess, SelectFrequencySendsTheSlotsBlock)
{
    for (const auto slot : frequency::kFrequencySlots) {
        const QString letter(QLatin1Char(frequency::slotLetter(slot)));
        SCOPED_TRACE(letter.toStdString());
        sim::Config config;
        config.operatorPin = "7391";
        link.attach(config);
        const CtlResult r = run({QStringLiteral("select-frequency"), letter.toLower(), QStringLiteral("--port"),
                           QStringLiteral("COM1")},
                          QStringLiteral("7391\n"));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, text::kProgrammed + "\n");
        const Block expected = frequency::workingFrequencyBlock(slot, wire(QByteArrayLiteral("7391")));
        ASSERT_EQ(link.transmitter()->blocks().size(), 1u);
        EXPECT_EQ(link.transmitter()->blocks()[0], expected);
    }

    link.attach(sim::Config{});
    link.clearSent();
    const CtlResult bad = run({QStringLiteral("select-frequency"), QStringLiteral("E"), QStringLiteral("--port"),
                         QStringLiteral("COM1")},
                        QStringLiteral("1234\n"));
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(link.sentBytes().isEmpty());
}

// frequency-block takes what the factory panel takes: only the MHz part is checked, 148 to 175.
// Outside it the window's message is printed and no block.
TEST_F(CtlInProcess, FrequencyBlockKeepsToTheFactoryPanelsRange)
{
    struct Case {
        const char* text;
        int code;
        QString err;
    };
    const Case cases[] = {
        {"148.0000", 0, ""},
        {"175.9999", 0, ""},
        {"147.9999", 2, frequency::kFrequencyTooLow + "\n"},
        {"176.0000", 2, frequency::kFrequencyTooHigh + "\n"},
        {"999.0000", 2, frequency::kFrequencyTooHigh + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CtlResult r = run({QStringLiteral("frequency-block"), QLatin1String(c.text), QStringLiteral("--version"),
                                 QStringLiteral("D4"), QStringLiteral("--slot"), QStringLiteral("A")});
        EXPECT_EQ(r.code, c.code);
        if (c.code == 0) {
            const Block block = frequency::frequencyBlock(frequency::FrequencySlot::A, QLatin1String(c.text), QStringLiteral("D4"));
            EXPECT_EQ(r.out, hex(block) + "\n");
        } else {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
    }
}

// --port names COM1..COM4 through the settings' mapping and anything else as a device path.
TEST(CtlPort, SerialLinkForMapsComNamesAndTakesPaths)
{
    nx410::testing::ensureCoreApplication();
    ProgramSettings settings;
    settings.setPortDevice(3, QStringLiteral("/dev/ttyUSB0"));
    nx410::testing::VirtualClock clock;
    struct Case {
        const char* port;
        const char* name;
        const char* device;
        int number;
    };
    const Case cases[] = {
        {"COM3", "COM3", "/dev/ttyUSB0", 3},
        {"com3", "COM3", "/dev/ttyUSB0", 3},
        {"/dev/pts/7", "/dev/pts/7", "/dev/pts/7", 0},
        {"/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const auto link = ctl::serialLinkFor(QLatin1String(c.port), settings, clock);
        EXPECT_EQ(link->portName(), QLatin1String(c.name));
        EXPECT_EQ(link->device(), QLatin1String(c.device));
        EXPECT_EQ(link->portNumber(), c.number);
    }
}

} // namespace
