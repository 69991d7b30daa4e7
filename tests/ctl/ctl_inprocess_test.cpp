// nx410ctl's commands run in this process, on a scripted link with the transmitter model on
// the other end and a virtual clock: the same path down to the link as the program takes,
// without a process or a pseudo-terminal.

#include "ctl/commands.h"
#include "ctl/files.h"
#include "ctl/options.h"
#include "ctl/terminal_interaction.h"
#include "frequency/blocks.h"
#include "frequency/texts.h"
#include "journal/journal.h"
#include "support/forget_journal.h"
#include "ports/serial_ports.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "link/wire.h"
#include "support/scripted_link.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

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
        // Standard input is the test's text: a terminal only where a test says so.
        ui.setInteractive(interactive);
        ctl::Context context{out, err, ui, settings, clock, &link, &journal, &ports, userSettings};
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
    Journal journal{dir.filePath(QStringLiteral("journal.csv"))};
    FixedSerialPorts ports;
    QString userSettings = dir.filePath(QStringLiteral("config/nx410.conf"));
    bool interactive = false;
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
        const CtlResult programmed =
            run({QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM1")},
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
        // Each case a transmitter of its own: no address given before.
        nx410::testing::forgetJournal(journal.path());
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
        const CtlResult r = run(
            {QStringLiteral("select-frequency"), letter.toLower(), QStringLiteral("--port"), QStringLiteral("COM1")},
            QStringLiteral("7391\n"));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, text::kProgrammed + "\n");
        const Block expected = frequency::workingFrequencyBlock(slot, wire(QByteArrayLiteral("7391")));
        ASSERT_EQ(link.transmitter()->blocks().size(), 1u);
        EXPECT_EQ(link.transmitter()->blocks()[0], expected);
    }

    link.attach(sim::Config{});
    link.clearSent();
    const CtlResult bad =
        run({QStringLiteral("select-frequency"), QStringLiteral("E"), QStringLiteral("--port"), QStringLiteral("COM1")},
            QStringLiteral("1234\n"));
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(link.sentBytes().isEmpty());
}

// factory programs the new PIN and frequencies A-D with the manufacturer code, as the window's
// factory panel does; only with the program's own factory switch, and a new PIN that is four
// letters or digits. Refused, it sends nothing.
TEST_F(CtlInProcess, FactoryProgramsThePinAndFrequenciesWithTheSwitch)
{
    settings.setFactorySwitch(QStringLiteral("+TESTX"));
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    const QStringList frequencies{QStringLiteral("148.0000"), QStringLiteral("158.9625"), QStringLiteral("160.1250"),
                                  QStringLiteral("175.0000")};
    const auto factory = [&](const QString& given, const QString& input) {
        return run(QStringList{QStringLiteral("factory"), QStringLiteral("--port"), QStringLiteral("COM1"),
                               QStringLiteral("--switch"), given} +
                       frequencies,
                   input);
    };

    sim::Config config;
    config.manufacturerCodes["D4"] = "QWER";
    link.attach(config);
    const CtlResult r = factory(QStringLiteral("+TESTX"), QStringLiteral("K5M8\nK5M8\n"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, text::kProgrammed + "\n");
    ASSERT_EQ(link.transmitter()->blocks().size(), 5u);
    EXPECT_EQ(link.transmitter()->blocks()[0], frequency::pinBlock(QStringLiteral("K5M8")));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(link.transmitter()->blocks()[i + 1],
                  frequency::frequencyBlock(frequency::kFrequencySlots[i], frequencies[static_cast<int>(i)],
                                            QStringLiteral("D4")));
    EXPECT_FALSE(r.out.contains(QLatin1String("K5M8")));
    EXPECT_FALSE(r.err.contains(QLatin1String("K5M8")));

    const struct {
        const char* given;
        const char* input;
    } refused[] = {
        {"+testx", "K5M8\nK5M8\n"}, // the switch in another case
        {"+TESTY", "K5M8\nK5M8\n"},
        {"+TESTX", "K5\nK5\n"}, // a PIN of two characters
        {"+TESTX", "K5M8!\nK5M8!\n"}, // five, one of them no letter or digit
        {"+TESTX", ""}, // no PIN at all
        {"+TESTX", "K5M8\n"}, // not repeated
        {"+TESTX", "K5M8\nK5N8\n"}, // repeated with a mistake
    };
    const int journaled = static_cast<int>(journal.read().size());
    for (const auto& c : refused) {
        SCOPED_TRACE(c.input);
        link.attach(config);
        link.clearSent();
        const int opened = link.openCount();
        const CtlResult no = factory(QString::fromLatin1(c.given), QString::fromLatin1(c.input));
        EXPECT_EQ(no.code, 2);
        EXPECT_TRUE(link.sentBytes().isEmpty());
        EXPECT_EQ(link.openCount(), opened) << "the port was opened";
        EXPECT_TRUE(link.transmitter()->blocks().empty());
        EXPECT_FALSE(no.err.contains(QLatin1String("K5"))) << "the new PIN was shown";
        EXPECT_FALSE(no.out.contains(QLatin1String("K5")));
    }
    EXPECT_EQ(static_cast<int>(journal.read().size()), journaled) << "a refused run was journaled";
    const CtlResult mismatch = factory(QStringLiteral("+TESTX"), QStringLiteral("K5M8\nK5N8\n"));
    EXPECT_EQ(mismatch.err, frequency::kNewPinMismatch + "\n" + frequency::kNothingSent + "\n");
}

// Every input of the factory command is checked before the port is opened, and a refusal quotes
// what was typed: a frequency in another form (too short, a decimal comma, letters), out of
// range, or missing is never found half way, after the new PIN and A and B have gone out.
// A decimal comma is refused as the factory panel's fields refuse it (their point is fixed),
// by frequency-block alike.
TEST_F(CtlInProcess, FactoryChecksEveryFrequencyBeforeThePortOpens)
{
    settings.setFactorySwitch(QStringLiteral("+TESTX"));
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    sim::Config config;
    config.manufacturerCodes["D4"] = "QWER";
    struct Case {
        const char* third;
        QString err;
    };
    const QString form = QStringLiteral(": ") + frequency::kFrequencyFormProblem;
    const Case cases[] = {
        {"160", "Częstotliwość C: '160'" + form},
        {"160.", "Częstotliwość C: '160.'" + form},
        {"158,9625", "Częstotliwość C: '158,9625'" + form},
        {"158.96250", "Częstotliwość C: '158.96250'" + form},
        {"abc.defg", "Częstotliwość C: 'abc.defg'" + form},
        {" 58.9625", "Częstotliwość C: ' 58.9625'" + form},
        {"147.9999", "Częstotliwość C: '147.9999': " + frequency::kFrequencyTooLow},
        {"176.0000", "Częstotliwość C: '176.0000': " + frequency::kFrequencyTooHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.third);
        link.attach(config);
        link.clearSent();
        const int opened = link.openCount();
        const CtlResult r = run({QStringLiteral("factory"), QStringLiteral("--port"), QStringLiteral("COM1"),
                                 QStringLiteral("--switch"), QStringLiteral("+TESTX"), QStringLiteral("158.9625"),
                                 QStringLiteral("159.0000"), QLatin1String(c.third), QStringLiteral("161.0000")},
                                QStringLiteral("4321\n4321\n"));
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(r.err, c.err + "\n" + frequency::kNothingSent + "\n");
        EXPECT_EQ(link.openCount(), opened) << "the port was opened";
        EXPECT_TRUE(link.sentBytes().isEmpty());
        EXPECT_TRUE(link.transmitter()->blocks().empty());
        EXPECT_TRUE(journal.read().isEmpty()) << "nothing was sent: nothing to journal";

        // frequency-block takes and refuses the same texts, quoted the same way.
        const CtlResult block =
            run({QStringLiteral("frequency-block"), QLatin1String(c.third), QStringLiteral("--version"),
                 QStringLiteral("D4"), QStringLiteral("--slot"), QStringLiteral("C")});
        EXPECT_EQ(block.code, 2);
        EXPECT_EQ(block.out, QString());
        EXPECT_EQ(block.err, c.err.mid(QStringLiteral("Częstotliwość C: ").size()) + "\n");
    }
}

// frequency-block takes what the factory panel takes: only the MHz part is checked, 148 to 175.
// Outside it the window's message is printed after the text as typed, and no block.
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
        {"147.9999", 2, "'147.9999': " + frequency::kFrequencyTooLow + "\n"},
        {"176.0000", 2, "'176.0000': " + frequency::kFrequencyTooHigh + "\n"},
        {"999.0000", 2, "'999.0000': " + frequency::kFrequencyTooHigh + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CtlResult r = run({QStringLiteral("frequency-block"), QLatin1String(c.text), QStringLiteral("--version"),
                                 QStringLiteral("D4"), QStringLiteral("--slot"), QStringLiteral("A")});
        EXPECT_EQ(r.code, c.code);
        if (c.code == 0) {
            const Block block =
                frequency::frequencyBlock(frequency::FrequencySlot::A, QLatin1String(c.text), QStringLiteral("D4"));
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

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every programming action of nx410ctl leaves one journal line, whatever its end, with the
// blocks that went out masked where they carry the PIN; "journal" prints the file as stored.
TEST_F(CtlInProcess, EveryProgrammingActionIsJournaled)
{
    const QString file = newFile(QStringLiteral("okt"), QStringLiteral("obiekt, \"A\""));
    const QByteArray record = fileBytes(file);
    struct Case {
        const char* what;
        QStringList args;
        QString input;
        sim::Fault fault;
        bool openable;
        JournalResult result;
        QString action;
        QString message;
        int blocks; // blocks noted in the line
    };
    // One transmitter programmed again and again: --again, so that each outcome reaches it.
    const QStringList program{QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM1"),
                              QStringLiteral("--again")};
    const QStringList select{QStringLiteral("select-frequency"), QStringLiteral("B"), QStringLiteral("--port"),
                             QStringLiteral("COM1")};
    const Case cases[] = {
        {"verified", program, "1234\n", sim::Fault::None, true, JournalResult::Ok, "okt", text::kProgrammed, 1},
        {"refused code", program, "4321\n", sim::Fault::None, true, JournalResult::Failed, "okt", text::kWrongCode, 0},
        {"cancelled", program, "****\n", sim::Fault::None, true, JournalResult::Cancelled, "okt", text::kWrongCode, 0},
        {"wrong echo", program, "1234\n", sim::Fault::WrongEchoByte, true, JournalResult::Failed, "okt",
         text::kProgrammingError, 1},
        {"no port", program, "1234\n", sim::Fault::None, false, JournalResult::Failed, "okt", text::kNoPort, 0},
        {"working frequency", select, "1234\n", sim::Fault::None, true, JournalResult::Ok, "frequency",
         text::kProgrammed, 1},
    };
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Config config;
        config.fault = c.fault;
        link.attach(config);
        link.setOpenable(c.openable);
        const CtlResult r = run(c.args, c.input);
        ++lines;
        const QList<JournalEntry> entries = journal.read();
        ASSERT_EQ(entries.size(), lines);
        const JournalEntry& e = entries.last();
        EXPECT_EQ(e.action, c.action);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.message,
                  QString(c.message).replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" ")));
        EXPECT_EQ(e.blocks.isEmpty() ? 0 : static_cast<int>(e.blocks.split(kBlockSeparator).size()), c.blocks);
        if (c.action == QLatin1String("okt")) {
            EXPECT_EQ(e.file, QStringLiteral("obiekt, \"A\".okt"));
            EXPECT_EQ(e.record, record);
        } else {
            EXPECT_EQ(e.blocks, QStringLiteral("00 00 00 00 00 08 ** ** ** **"));
            EXPECT_TRUE(e.record.isEmpty());
        }
        EXPECT_EQ(e.version, c.openable && c.fault != sim::Fault::Silent ? QStringLiteral("D4") : QString());
    }
    const QByteArray stored = fileBytes(journal.path());
    for (const char* pin : {"1234", "4321"})
        EXPECT_FALSE(stored.contains(pin)) << pin;

    const CtlResult printed = run({QStringLiteral("journal")});
    EXPECT_EQ(printed.code, 0);
    EXPECT_EQ(printed.out.toUtf8(), stored);
    EXPECT_TRUE(printed.out.startsWith(
        QStringLiteral("time,action,file,system,transmitter,version,result,message,blocks,record")));
}

// program --next: after a verified success the transmitter number stored in the file goes one
// up in its own notation, and nothing else in the file changes; at the top of the range, or
// after a failure, the file stays as it was. Every system of the registry.
TEST_F(CtlInProcess, NextAdvancesTheStoredTransmitterNumber)
{
    for (const SystemSpec* sys : allSystems()) {
        SCOPED_TRACE(sys->id);
        const QString file = newFile(QLatin1String(sys->id));
        Panel panel(sys->fields, nullptr);
        const int field = transmitterNumberField(*sys);
        const int width = static_cast<int>(panel.masked(field).length());
        const int base = sys->transmitterNumber.base;
        auto number = [&](int value) { return QStringLiteral("%1").arg(value, width, base, QLatin1Char('0')); };
        struct Case {
            const char* what;
            QString stored;
            QString input;
            QString after; // the number the file then holds
            bool said; // a line on standard error says the file was left
            int code;
        };
        const Case cases[] = {
            {"one below a new digit", number(base - 1), "1234\n", number(base), false, 0},
            {"top of the range", number(sys->transmitterNumber.highest), "1234\n",
             number(sys->transmitterNumber.highest), true, 0},
            {"programming failed", number(5), "9999\n", number(5), false, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            panel.resetToStart();
            panel.setText(field, c.stored);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(encodeRecord(sys->record, panel) + QByteArray("after the record"));
            f.close();
            const QByteArray before = fileBytes(file);

            link.attach(sim::Config{});
            const CtlResult r = run({QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM1"),
                                     QStringLiteral("--next")},
                                    c.input);
            EXPECT_EQ(r.code, c.code) << r.err.toStdString();
            EXPECT_EQ(!r.err.isEmpty(), c.said) << r.err.toStdString();
            const QByteArray after = fileBytes(file);
            Panel reread(sys->fields, nullptr);
            applyRecord(sys->record, after, reread);
            EXPECT_EQ(reread.shownText(field), c.after);
            // Only the number's slot may differ.
            panel.setText(field, c.after);
            EXPECT_EQ(after, encodeRecord(sys->record, panel) + QByteArray("after the record"));
            if (c.after == c.stored) {
                EXPECT_EQ(after, before);
            }
        }
    }
}

// program --next never gives two transmitters one number: a second run while the first holds
// the file is refused before it sends anything (exit 2); a file that the user changed or that
// was cut short while the transmitter was programmed is left as it is, the user is told, and
// the exit status (3) says that the number was not advanced.
TEST_F(CtlInProcess, NextNeverWritesOverAChangeNorRunsTwiceAtOnce)
{
    const SystemSpec& sys = *systemForExtension(QStringLiteral("okt"));
    const QString file = newFile(QStringLiteral("okt"), QStringLiteral("seria"));
    Panel panel(sys.fields, nullptr);
    const int field = transmitterNumberField(sys);
    auto recordWith = [&](const QString& number) {
        panel.resetToStart();
        panel.setText(field, number);
        return encodeRecord(sys.record, panel);
    };
    auto put = [&](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // What happens to the file two seconds into the run (the transmitter is being programmed).
    std::function<void()> meanwhile;
    std::optional<double> armedAt;
    clock.onAdvance([&](double now) {
        if (!armedAt)
            armedAt = now;
        if (meanwhile && now - *armedAt >= 2000) {
            const auto once = std::move(meanwhile);
            meanwhile = nullptr;
            once();
        }
    });
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool held; // another run holds the file
        int code;
        QString said;
        QByteArray after;
    };
    const QByteArray start = recordWith(QStringLiteral("005"));
    const Case cases[] = {
        {"nothing happens", {}, false, 0, {}, recordWith(QStringLiteral("006"))},
        {"another run holds the file", {}, true, 2, QStringLiteral("używany"), start},
        {"the user saves another number", [&] { put(recordWith(QStringLiteral("010"))); }, false, 3,
         QStringLiteral("zmienił się"), recordWith(QStringLiteral("010"))},
        {"the file is cut short", [&] { put(start.left(30)); }, false, 3, QStringLiteral("skrócony"), start.left(30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(start);
        nx410::testing::forgetJournal(journal.path()); // each case a series of its own: 005 not given before
        link.attach(sim::Config{});
        link.clearSent();
        armedAt.reset();
        meanwhile = c.meanwhile;
        std::unique_ptr<SeriesFile> holder;
        if (c.held)
            holder = std::make_unique<SeriesFile>(file);
        const CtlResult r = run({QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM1"),
                                 QStringLiteral("--next")},
                                QStringLiteral("1234\n"));
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        if (c.said.isEmpty())
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(fileBytes(file), c.after);
        if (c.held)
            EXPECT_TRUE(link.sends().empty()) << "a refused run sent something";
        else
            EXPECT_TRUE(r.out.contains(text::kProgrammed)) << r.out.toStdString();
    }
}

// An address the journal shows as given: without a terminal "program" refuses (exit 2, one
// line on standard error naming the date and the file, nothing sent, nothing journaled) unless
// --again is given; at a terminal it asks, and only "t" programs. With --next the series stops
// at that number instead of skipping it.
TEST_F(CtlInProcess, AnAddressGivenBeforeIsNeverProgrammedAgainUnasked)
{
    const QString file = newFile(QStringLiteral("okt"), QStringLiteral("seria"));
    const QStringList program{QStringLiteral("program"), file, QStringLiteral("--port"), QStringLiteral("COM1")};
    link.attach(sim::Config{});
    ASSERT_EQ(run(program, QStringLiteral("1234\n")).code, 0);
    ASSERT_EQ(journal.read().size(), 1);
    const QString when = journal.read().front().time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const QString notAgain =
        QStringLiteral("Nie zaprogramowano ponownie: do nadajnika nic nie wysłano, a dziennik pozostał bez zmian.\n");
    const QString said =
        QStringLiteral("Ten adres (system LARS Oktalny, nr systemu 0, grupa A, nadajnik 001) został już "
                       "zaprogramowany %1 (plik seria.okt).")
            .arg(when);
    const QByteArray record = fileBytes(file);

    const struct {
        const char* what;
        QStringList extra;
        bool terminal;
        QString input;
        int code;
        bool programmed;
        QString err;
    } cases[] = {
        {"no terminal",
         {},
         false,
         "1234\n",
         2,
         false,
         said + " Nic nie wysłano; aby zaprogramować go ponownie, dodaj --again.\n"},
        {"no terminal, --next",
         {QStringLiteral("--next")},
         false,
         "1234\n",
         2,
         false,
         said + " Nic nie wysłano; aby zaprogramować go ponownie, dodaj --again.\n"},
        // A no is said: nothing sent, the journal as it was.
        {"at a terminal, no", {}, true, "n\n1234\n", 1, false, said + " Zaprogramować go ponownie? [t/N] " + notAgain},
        {"at a terminal, end of input", {}, true, "", 1, false, said + " Zaprogramować go ponownie? [t/N] " + notAgain},
        {"at a terminal, yes", {}, true, "t\n1234\n", 0, true, said + " Zaprogramować go ponownie? [t/N] "},
        {"--again", {QStringLiteral("--again")}, false, "1234\n", 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype lines = journal.read().size();
        link.attach(sim::Config{});
        link.clearSent();
        interactive = c.terminal;
        const CtlResult r = run(program + c.extra, c.input);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(!link.sentBytes().isEmpty(), c.programmed);
        EXPECT_EQ(journal.read().size(), lines + (c.programmed ? 1 : 0));
        if (c.programmed)
            EXPECT_EQ(r.out, text::kProgrammed + QLatin1Char('\n'));
        else
            EXPECT_EQ(r.out, "");
        EXPECT_EQ(fileBytes(file), record) << "the series does not move past the number";
    }
}

// ports: the mapping of COM1..COM4 as it stands now (the environment included), a blank line,
// then the devices present, one a line.
TEST_F(CtlInProcess, PortsListsTheMappingThenTheDevices)
{
    settings.setPortDevice(3, QStringLiteral("/dev/ttyUSB0"));
    qputenv("NX410_COM2", "/dev/pts/9");
    SerialDevice ftdi;
    ftdi.path = QStringLiteral("/dev/ttyUSB0");
    ftdi.stableName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1-if00-port0");
    ftdi.description = QStringLiteral("FT232R USB UART");
    ftdi.usb = true;
    ftdi.vendorId = 0x0403;
    ftdi.productId = 0x6001;
    SerialDevice pl2303 = ftdi;
    pl2303.path = QStringLiteral("/dev/ttyUSB1");
    pl2303.stableName = QStringLiteral("/dev/serial/by-id/usb-Prolific_USB-Serial_Controller-if00-port0");
    pl2303.description = QStringLiteral("USB-Serial Controller");
    pl2303.vendorId = 0x067b;
    pl2303.productId = 0x2303;
    SerialDevice builtIn;
    builtIn.path = QStringLiteral("/dev/ttyS0");
    builtIn.accessible = false;
    ports.setDevices({builtIn, pl2303, ftdi});

    const CtlResult r = run({QStringLiteral("ports")});
    qunsetenv("NX410_COM2");
    EXPECT_EQ(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8) << r.out.toStdString();
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{"COM1 = /dev/ttyS0", "COM2 = /dev/pts/9", "COM3 = /dev/ttyUSB0", "COM4 = /dev/ttyS3", ""}));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral(
        "/dev/ttyUSB0\t/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1-if00-port0\tFT232R USB UART\t0403:6001\tok\t")))
        << "an FTDI chip cannot run 150 baud: " << lines[5].toStdString();
    EXPECT_EQ(lines[6],
              QStringLiteral("/dev/ttyUSB1\t/dev/serial/by-id/"
                             "usb-Prolific_USB-Serial_Controller-if00-port0\tUSB-Serial Controller\t067b:2303\tok"));
    EXPECT_EQ(lines[7], QStringLiteral("/dev/ttyS0\t-\t-\t-\tbrak dostępu"));
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 8);
}

// ports --map stores the choice in the user's file (its other lines kept) where the window and
// the next run find it; a COM name outside COM1..COM4 is a usage error and writes nothing.
TEST_F(CtlInProcess, PortsMapStoresTheChoice)
{
    QDir().mkpath(QFileInfo(userSettings).path());
    {
        QFile f(userSettings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# my adapters\n[ports]\nCOM1=/dev/ttyUSB3\n\n[other]\nkey=value\n");
    }
    const CtlResult mapped = run({QStringLiteral("ports"), QStringLiteral("--map"), QStringLiteral("COM4"),
                                  QStringLiteral("/dev/serial/by-id/usb-FTDI_X-if00-port0")});
    EXPECT_EQ(mapped.code, 0) << mapped.err.toStdString();
    EXPECT_EQ(
        fileBytes(userSettings),
        "# my "
        "adapters\n[ports]\nCOM1=/dev/ttyUSB3\nCOM4=/dev/serial/by-id/usb-FTDI_X-if00-port0\n\n[other]\nkey=value\n");
    EXPECT_EQ(ProgramSettings::fromFile(userSettings).deviceForPort(4),
              QStringLiteral("/dev/serial/by-id/usb-FTDI_X-if00-port0"));

    const QByteArray before = fileBytes(userSettings);
    for (const char* wrong : {"COM5", "COM0", "ttyS0", "COM"}) {
        SCOPED_TRACE(wrong);
        const CtlResult r = run(
            {QStringLiteral("ports"), QStringLiteral("--map"), QLatin1String(wrong), QStringLiteral("/dev/ttyUSB0")});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(fileBytes(userSettings), before);
    }
    EXPECT_EQ(run({QStringLiteral("ports"), QStringLiteral("--map"), QStringLiteral("COM1")}).code, 2);
    EXPECT_EQ(run({QStringLiteral("ports"), QStringLiteral("/dev/ttyUSB0")}).code, 2);
}

// ports --map takes a bare device name as one in /dev, stores a device that is not there now
// with a warning (its adapter may be unplugged), confirms what it stored and where, and refuses
// a name that is not UTF-8 (it would be stored as another device's name).
TEST_F(CtlInProcess, PortsMapNamesWhatItStoredAndWhere)
{
    struct Case {
        const char* what;
        QString given;
        int code;
        QString stored; // empty: nothing stored
        bool warned;
    };
    const QString absent = QStringLiteral("/dev/nx410-absent-adapter");
    const Case cases[] = {
        {"a bare name present", QStringLiteral("null"), 0, QStringLiteral("/dev/null"), false},
        {"a bare name absent", QStringLiteral("nx410-absent-adapter"), 0, absent, true},
        {"a path absent", absent, 0, absent, true},
        {"a name that is not UTF-8", ctl::argumentFromNative(QByteArray("/dev/tty\xb3")), 2, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(userSettings);
        const CtlResult r = run({QStringLiteral("ports"), QStringLiteral("--map"), QStringLiteral("COM2"), c.given});
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(QFile::exists(userSettings));
            EXPECT_EQ(r.out, "");
            const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
            EXPECT_TRUE(lines[0].contains(QStringLiteral("UTF-8"))) << r.err.toStdString();
            EXPECT_TRUE(lines[0].contains(QStringLiteral("\\xb3"))) << "the byte is shown escaped";
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Zobacz 'nx410ctl ports --help'."))) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(ProgramSettings::fromFile(userSettings).deviceForPort(2), c.stored);
        EXPECT_EQ(r.out, QStringLiteral("COM2 = %1 zapisano w %2\n").arg(c.stored, userSettings));
        EXPECT_EQ(r.err.contains(QStringLiteral("uwaga")), c.warned) << r.err.toStdString();
        if (c.warned) {
            EXPECT_TRUE(r.err.contains(c.stored)) << r.err.toStdString();
        }
    }
}

// ports --map stores only what can be a device: an empty name, a folder, a regular file (also
// through a link) and a name with ".." are refused with the reason and a usage line, nothing
// stored; any name that is not a path is one in /dev, stored as that full path.
TEST_F(CtlInProcess, PortsMapRefusesWhatIsNoDevice)
{
    const QTemporaryDir scratch;
    const QString regular = scratch.filePath(QStringLiteral("plik.txt"));
    {
        QFile f(regular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no device\n");
    }
    const QString linkToFile = scratch.filePath(QStringLiteral("port-link"));
    ASSERT_TRUE(QFile::link(regular, linkToFile));
    struct Case {
        QString given;
        const char* says; // null: stored
        QString stored;
    };
    const Case cases[] = {
        {QString(), "nie podano nazwy urządzenia", {}},
        {QStringLiteral("  "), "nie podano nazwy urządzenia", {}},
        {scratch.path(), "jest folderem", {}},
        {QStringLiteral("/dev/"), "jest folderem", {}},
        {regular, "jest zwykłym plikiem", {}},
        {linkToFile, "jest zwykłym plikiem", {}},
        {QStringLiteral("../../etc"), "\"..\"", {}},
        {QStringLiteral("/dev/../etc/passwd"), "\"..\"", {}},
        {QStringLiteral("pts/1"), nullptr, QStringLiteral("/dev/pts/1")},
        {QStringLiteral("nx410-absent-adapter"), nullptr, QStringLiteral("/dev/nx410-absent-adapter")},
        {QStringLiteral("/dev/nx410-absent-adapter"), nullptr, QStringLiteral("/dev/nx410-absent-adapter")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        QFile::remove(userSettings);
        const CtlResult r = run({QStringLiteral("ports"), QStringLiteral("--map"), QStringLiteral("COM2"), c.given});
        if (c.says) {
            EXPECT_EQ(r.code, 2);
            EXPECT_FALSE(QFile::exists(userSettings)) << "something was stored";
            EXPECT_EQ(r.out, "");
            const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("nx410ctl ports: "))) << r.err.toStdString();
            EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.says))) << r.err.toStdString();
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Zobacz 'nx410ctl ports --help'."))) << r.err.toStdString();
            continue;
        }
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(ProgramSettings::fromFile(userSettings).deviceForPort(2), c.stored);
        EXPECT_EQ(r.out, QStringLiteral("COM2 = %1 zapisano w %2\n").arg(c.stored, userSettings));
    }
}

// ports prints names with their control characters escaped: a device name cannot drive the
// terminal.
TEST_F(CtlInProcess, PortsEscapesControlCharacters)
{
    settings.setPortDevice(1, QStringLiteral("/dev/tty\x1b[2J"));
    SerialDevice odd;
    odd.path = QStringLiteral("/dev/ttyUSB\x07");
    odd.description = QStringLiteral("Adapter\x1b]0;title\x07");
    ports.setDevices({odd});
    const CtlResult r = run({QStringLiteral("ports")});
    EXPECT_EQ(r.code, 0);
    for (const QChar c : r.out)
        EXPECT_TRUE(c == QLatin1Char('\n') || c == QLatin1Char('\t') || c.unicode() >= 0x20) << int(c.unicode());
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("COM1 = /dev/tty\\x1b[2J\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("/dev/ttyUSB\\x07\t-\tAdapter\\x1b]0;title\\x07\t")))
        << r.out.toStdString();
}

} // namespace
