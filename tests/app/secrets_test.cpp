// The operator PIN and the manufacturer code never leave the program in clear: not on standard
// output or error, not in the serial trace, not in config.dat
// (whose PIN slot is written empty even when FPIN holds a PIN), not in a settings file, not in
// a message the user sees. Each is looked for as its characters, their wire form (the bytes on
// the line) and both as hex. The working-frequency action and the factory action run through
// the window, as they succeed and as their echo fails in ways that put secret bytes in play.

#include "frequency/factory_fields.h"
#include "app_fixture.h"
#include "ctl/ctl_run.h"
#include "frequency/blocks.h"
#include "link/session.h"
#include "link/trace.h"
#include "link/wire.h"
#include "support/sim_process.h"
#include "systems/system.h"
#include "support/wire_of.h"

#include <QRadioButton>
#include <QRegularExpression>
#include <cstdio>
#include <iostream>
#include <set>
#include <unistd.h>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410::testing {
namespace {

// Chosen so that neither their characters nor their wire bytes equal a byte the exchanges
// carry in clear (checked below, before anything is looked for).
const QByteArray kOperatorPin = "7391";
const QByteArray kNewPin = "K5M8";
const QByteArray kCode = "QWER";

const QString kProgrammed = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");
const QString kProgrammingError = QStringLiteral("Wystapił błąd w trakcie programowania !!!");

QByteArray bytesOf(const Block& block) { return QByteArray(reinterpret_cast<const char*>(block.data()), 10); }

// Every form in which a secret could show: characters, wire bytes, and both as hex.
QList<QByteArray> formsOf(const QByteArray& secret)
{
    QList<QByteArray> forms;
    for (const QByteArray& bytes : {secret, wireOf(secret)}) {
        forms << bytes << bytes.toHex().toUpper() << bytes.toHex() << bytes.toHex(' ').toUpper() << bytes.toHex(' ');
    }
    return forms;
}

// The single bytes of all secrets, characters and wire form, as the two-digit hex a trace or
// an echo report prints.
std::set<QString> secretBytesAsHex()
{
    std::set<QString> all;
    for (const QByteArray& secret : {kOperatorPin, kNewPin, kCode})
        for (const QByteArray& bytes : {secret, wireOf(secret)})
            for (char c : bytes)
                all.insert(QString::fromLatin1(QByteArray(1, c).toHex().toUpper()));
    return all;
}

// The secrets' whole forms that a text or file holds.
QStringList leaksIn(const QByteArray& haystack)
{
    QStringList found;
    for (const QByteArray& secret : {kOperatorPin, kNewPin, kCode})
        for (const QByteArray& form : formsOf(secret))
            if (haystack.contains(form))
                found << QStringLiteral("\"%1\"").arg(QString::fromLatin1(form.toHex(' ')));
    return found;
}

// The same, and every single secret byte written as a hex word, as a trace or an echo report
// writes bytes. Only for texts made of such words and fixed texts.
QStringList leaksInHexText(const QByteArray& text)
{
    QStringList found = leaksIn(text);
    static const QRegularExpression hexWord(QStringLiteral("\\b[0-9A-F]{2}\\b"));
    const std::set<QString> secretHex = secretBytesAsHex();
    for (const auto& m : hexWord.globalMatch(QString::fromUtf8(text)))
        if (secretHex.count(m.captured()))
            found << m.captured();
    return found;
}

// A trace without its time stamps.
QByteArray traceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(no trace)";
    QByteArray text;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            text += line.mid(line.indexOf(' ') + 1) + '\n';
    return text;
}

// Standard output and error of this process go to files while it lives.
class CapturedOutput {
public:
    CapturedOutput()
    {
        flushAll();
        for (int i = 0; i < 2; ++i) {
            files_[i] = std::tmpfile();
            saved_[i] = ::dup(kFds[i]);
            ::dup2(::fileno(files_[i]), kFds[i]);
        }
    }
    ~CapturedOutput() { finish(); }

    // Puts the streams back; returns what was written to both.
    QByteArray finish()
    {
        if (done_)
            return text_;
        done_ = true;
        flushAll();
        for (int i = 0; i < 2; ++i) {
            ::dup2(saved_[i], kFds[i]);
            ::close(saved_[i]);
            std::rewind(files_[i]);
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, files_[i])) > 0;)
                text_.append(buffer, qsizetype(n));
            std::fclose(files_[i]);
        }
        return text_;
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    static constexpr int kFds[2] = {STDOUT_FILENO, STDERR_FILENO};
    std::FILE* files_[2] = {};
    int saved_[2] = {-1, -1};
    bool done_ = false;
    QByteArray text_;
};

enum class Action { WorkingFrequency, Factory };

struct SecretCase {
    const char* name;
    Action action;
    sim::Fault fault;
    int faultByte;
    bool echoInTwoBursts; // no transmitter model: the answers below, the echo split 6 + 4
    QString message;
};

const SecretCase kCases[] = {
    {"working frequency", Action::WorkingFrequency, sim::Fault::None, 0, false, kProgrammed},
    {"working frequency, echo split after eight bytes", Action::WorkingFrequency, sim::Fault::SplitEcho, 0, false,
     kProgrammed},
    {"working frequency, a PIN byte echoed wrong", Action::WorkingFrequency, sim::Fault::WrongEchoByte, 7, false,
     kProgrammingError},
    {"working frequency, echo in bursts of six and four", Action::WorkingFrequency, sim::Fault::None, 0, true,
     kProgrammingError},
    {"factory", Action::Factory, sim::Fault::None, 0, false, kProgrammed},
    {"factory, a new-PIN byte echoed wrong", Action::Factory, sim::Fault::WrongEchoByte, 8, false, kProgrammingError},
};

TEST_F(AppTest, SecretsChosenForTheseTestsDifferFromEveryByteSentInClear)
{
    // Purpose bytes, version reply "D4", acknowledgement, the PIN block's and working-frequency
    // block's leading bytes, and every frequency block of the panel's start values.
    QByteArray clear = QByteArray::fromHex("E0FC222C60") + bytesOf(frequency::pinBlock(QString())).left(6);
    for (const auto slot : frequency::kFrequencySlots) {
        clear += bytesOf(frequency::workingFrequencyBlock(slot, {})).left(6);
        clear += bytesOf(frequency::frequencyBlock(slot, QStringLiteral("158.9625"), QStringLiteral("D4")));
    }
    const std::set<QString> secretHex = secretBytesAsHex();
    for (char c : clear)
        EXPECT_EQ(secretHex.count(QString::fromLatin1(QByteArray(1, c).toHex().toUpper())), 0u) << int(uint8_t(c));
}

TEST_F(AppTest, NoSecretLeavesTheWindowInClear)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QString::fromLatin1(kCode));
    for (const SecretCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        const auto at = [&](const QString& name) { return QDir(data.path()).filePath(name); };
        // An older config.dat with the new PIN in its slot: FPIN shows it.
        QByteArray config(kConfigRecordSize, '\0');
        config[0] = 1;
        for (int slot = 0; slot < 4; ++slot)
            config.replace(4 + 9 * slot, 9,
                           QByteArray("\x08"
                                      "158.9625"));
        config[40] = 4;
        config.replace(41, 4, kNewPin);
        {
            QFile file(at(kConfigFileName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(config);
        }

        VirtualClock caseClock;
        ScriptedLink caseLink(caseClock);
        ScriptedInteraction caseUi;
        caseUi.setDefaultPin(QString::fromLatin1(kOperatorPin));
        caseUi.answerNewPinAgain({PinAnswer::Kind::Ok, QString::fromLatin1(kNewPin)});
        if (c.echoInTwoBursts) {
            // After the purpose byte at 0 ms, the code at 1500 ms and the block at 3000 ms.
            caseLink.arriveAt(100, wireOf("D4"));
            caseLink.arriveAt(1600, wireOf("\x06"));
            const Block block = frequency::workingFrequencyBlock(frequency::FrequencySlot::C, wireOf(kOperatorPin));
            caseLink.arriveAt(3700, bytesOf(block).left(6));
            caseLink.arriveAt(4200, bytesOf(block).mid(6));
        } else {
            sim::Config transmitter;
            transmitter.operatorPin = kOperatorPin;
            transmitter.manufacturerCodes["D4"] = kCode;
            transmitter.fault = c.fault;
            transmitter.faultByte = c.faultByte;
            caseLink.attach(transmitter);
        }
        const QString tracePath = at(QStringLiteral("trace.txt"));
        QString fpinAtClose;

        CapturedOutput output;
        {
            TForm1 window(caseLink, caseClock, caseUi, settings, data.path(),
                          {QStringLiteral("nx410-setup"), kTestSwitch});
            Trace trace(tracePath);
            window.actions().setTrace(&trace);
            if (c.action == Action::WorkingFrequency) {
                run(window, "Wybr1Click");
                window.findChild<QRadioButton*>(QStringLiteral("RadioButton3"))->setChecked(true);
                run(window, "Button7Click");
            } else {
                run(window, "Programowanie1Click");
                run(window, "Button25Click");
            }
            window.actions().setTrace(nullptr);
            for (const SystemSpec* system : allSystems()) {
                caseUi.answerSave(at(QStringLiteral("zapis.") + QString::fromLatin1(system->id)));
                window.saveSettingsFile(TForm1::systemIndex(system->id));
            }
            fpinAtClose = window.factoryModel().plainText(factory_fields::FPIN);
            run(window, "FormClose");
        }
        const QByteArray printed = output.finish();

        EXPECT_EQ(caseUi.messages.value(0), c.message) << caseUi.details.join('\n').toStdString();
        EXPECT_EQ(fpinAtClose, QString::fromLatin1(kNewPin));
        EXPECT_EQ(leaksIn(printed), QStringList{}) << "on standard output or error";
        EXPECT_EQ(leaksInHexText((caseUi.messages + caseUi.details).join('\n').toUtf8()), QStringList{})
            << "in a message";
        const QByteArray traced = traceText(tracePath);
        EXPECT_TRUE(traced.contains("> ** ** ** **")) << "the code went out, masked:\n" << traced.toStdString();
        EXPECT_EQ(leaksInHexText(traced), QStringList{}) << "in the trace:\n" << traced.toStdString();

        QFile configFile(at(kConfigFileName));
        ASSERT_TRUE(configFile.open(QIODevice::ReadOnly));
        const QByteArray written = configFile.readAll();
        ASSERT_EQ(written.size(), kConfigRecordSize);
        EXPECT_EQ(written.mid(40), QByteArray(5, '\0')) << "the PIN slot is written empty";
        EXPECT_EQ(leaksIn(written), QStringList{}) << "in config.dat";
        for (const SystemSpec* system : allSystems()) {
            QFile saved(at(QStringLiteral("zapis.") + QString::fromLatin1(system->id)));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << system->id;
            EXPECT_EQ(leaksIn(saved.readAll()), QStringList{}) << "in the settings file of " << system->id;
        }
    }
}

// The same for the program a technician runs on a terminal: nx410ctl with its trace, the
// transmitter echoing a PIN byte wrongly, so the echo report goes to standard error.
TEST(SecretsOfTheCommandLine, NoSecretInWhatNx410ctlPrintsOrTraces)
{
    ensureCoreApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int faultByte : {0, 6, 9}) {
        SCOPED_TRACE(faultByte);
        const QString trace = dir.filePath(QStringLiteral("trace%1.txt").arg(faultByte));
        SimProcess sim({QStringLiteral("--speedup"), QStringLiteral("10"), QStringLiteral("--pin"),
                        QString::fromLatin1(kOperatorPin), QStringLiteral("--fault"),
                        QStringLiteral("wrong-byte:%1").arg(faultByte)});
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        const CtlRun run =
            runCtl({QStringLiteral("select-frequency"), QStringLiteral("C"), QStringLiteral("--port"), sim.device(),
                    QStringLiteral("--speedup"), QStringLiteral("10"), QStringLiteral("--trace"), trace},
                   kOperatorPin + '\n');
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.contains(kProgrammingError)) << run.out.toStdString();
        EXPECT_EQ(leaksInHexText((run.out + run.err).toUtf8()), QStringList{}) << run.err.toStdString();
        EXPECT_EQ(leaksInHexText(traceText(trace)), QStringList{}) << traceText(trace).toStdString();
    }
}

} // namespace
} // namespace nx410::testing
