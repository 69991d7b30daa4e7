// The recorder on the real flow: a session over a scripted link with the transmitter model,
// each kind of action against each way it can end, its outcome recorded as the action layer
// records it. One line per action, with the blocks as sent and every code and PIN byte masked;
// a journal that cannot be written never changes what the action does. (That the line is there
// before the final message shows is the action layer's, tested there.)

#include "frequency/actions.h"
#include "frequency/blocks.h"
#include "journal/recorder.h"
#include "base/errors.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"
#include "support/wire_of.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410 {
namespace {

using testing::ScriptedInteraction;
using testing::ScriptedLink;
using testing::VirtualClock;

// Chosen so that no byte the exchanges carry in clear is one of theirs.
const QByteArray kOperatorPin = "7391";
const QByteArray kNewPin = "K5M8";
const QByteArray kCode = "QWER";

using nx410::testing::wireOf;

// Every whole form in which a secret could show.
QStringList leaksIn(const QByteArray& haystack)
{
    QStringList found;
    for (const QByteArray& secret : {kOperatorPin, kNewPin, kCode})
        for (const QByteArray& bytes : {secret, wireOf(secret)})
            for (const QByteArray& form :
                 {bytes, bytes.toHex().toUpper(), bytes.toHex(), bytes.toHex(' ').toUpper(), bytes.toHex(' ')})
                if (haystack.contains(form))
                    found << QString::fromLatin1(form);
    return found;
}

// One action as the action layer runs it: the exchange, then the line from the outcome it
// returned, or from what it had come to when it threw.
ProgramResult recorded(JournalRecorder& recorder, Session& session, const JournalContext& context,
                       const std::vector<BlockStep>& steps, uint8_t purpose, const QString& betweenStatus = {})
{
    try {
        const ProgramResult result = session.program(purpose, steps, betweenStatus);
        recorder.record(context, result);
        return result;
    } catch (...) {
        recorder.record(context, session.current());
        throw;
    }
}

enum class Kind { Octal, Milcol, Frequency, Factory };
enum class Ending { Programmed, CodeRefused, EchoFailed, PinCancelled };

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Octal:
        return "okt";
    case Kind::Milcol:
        return "vis";
    case Kind::Frequency:
        return "frequency";
    case Kind::Factory:
        return "factory";
    }
    return "?";
}

const char* endingName(Ending e)
{
    switch (e) {
    case Ending::Programmed:
        return "programmed";
    case Ending::CodeRefused:
        return "code refused";
    case Ending::EchoFailed:
        return "echo failed";
    case Ending::PinCancelled:
        return "PIN cancelled";
    }
    return "?";
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings.setManufacturerCode(QStringLiteral("D4"), QString::fromLatin1(kCode));
    }

    // One action of `kind` against a transmitter that ends it as `ending`.
    ProgramResult act(Kind kind, Ending ending, const Journal& journal, ScriptedInteraction& ui)
    {
        sim::Config config;
        config.versionReply = "D4";
        config.operatorPin = kOperatorPin;
        config.manufacturerCodes["D4"] = ending == Ending::CodeRefused ? QByteArray("ZZZZ") : kCode;
        if (ending == Ending::CodeRefused)
            config.operatorPin = "0000";
        if (ending == Ending::EchoFailed) {
            config.fault = sim::Fault::WrongEchoByte;
            config.faultByte = 2; // never a PIN byte
        }
        newLink();
        link->attach(config);
        ui.setDefaultPin(QString::fromLatin1(kOperatorPin));
        if (ending == Ending::PinCancelled)
            ui.answerPin({PinAnswer::Kind::Cancel, {}});

        JournalRecorder recorder(&journal);
        Session session(*link, *clock, ui, settings);
        struct NoteFailure {
            const JournalRecorder& recorder;
            bool& failed;
            ~NoteFailure() { failed = recorder.lastWriteFailed(); }
        } noteFailure{recorder, writeFailed};
        switch (kind) {
        case Kind::Octal:
        case Kind::Milcol: {
            const SystemSpec& sys = kind == Kind::Octal ? lars_octal::kSystem : milcol_d::kSystem;
            panel = std::make_unique<Panel>(sys.fields, &ui);
            panel->setText(transmitterNumberField(sys), QStringLiteral("017"));
            return recorded(recorder, session,
                            systemContext(sys, *panel, dir.filePath(QStringLiteral("hala 3, \"B\".x"))),
                            sys.programming(*panel), kPurposeParameters);
        }
        case Kind::Frequency:
            return recorded(recorder, session, frequencyContext(),
                            {frequency::SetCzest(session, frequency::FrequencySlot::C)}, kPurposeParameters);
        case Kind::Factory: {
            frequency::FactoryValues values{QString::fromLatin1(kNewPin),
                                            {QStringLiteral("158.9625"), QStringLiteral("148.0000"),
                                             QStringLiteral("175.9999"), QStringLiteral("160.0125")}};
            factoryValues = values;
            return recorded(recorder, session, factoryContext(), frequency::factorySequence(session, values),
                            kPurposeFactory, QStringLiteral("Weryfikacja..."));
        }
        }
        return {};
    }

    // The blocks the action sends when all goes well, masked as the journal must write them.
    QStringList expectedBlocks(Kind kind) const
    {
        const uint16_t pinBytes = 0x3C0;
        switch (kind) {
        case Kind::Octal:
            return {formatBlock(lars_octal::Przepis_okt(*panel), 0)};
        case Kind::Milcol:
            return {formatBlock(milcol_d::Przepis_vis(*panel), 0), formatBlock(milcol_d::Przepis_vis2(*panel), 0),
                    formatBlock(milcol_d::Przepis_vis3(*panel), 0)};
        case Kind::Frequency:
            return {formatBlock(frequency::workingFrequencyBlock(frequency::FrequencySlot::C, wireOf(kOperatorPin)),
                                pinBytes)};
        case Kind::Factory: {
            QStringList blocks{formatBlock(frequency::pinBlock(factoryValues.newPin), pinBytes)};
            for (frequency::FrequencySlot slot : frequency::kFrequencySlots)
                blocks << formatBlock(frequency::frequencyBlock(slot,
                                                                factoryValues.frequencies[frequency::slotIndex(slot)],
                                                                QStringLiteral("D4")),
                                      0);
            return blocks;
        }
        }
        return {};
    }

    // A fresh line for each action: the clock drives the link it was made with.
    void newLink()
    {
        link.reset();
        clock = std::make_unique<VirtualClock>();
        link = std::make_unique<ScriptedLink>(*clock);
    }

    QTemporaryDir dir;
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<ScriptedLink> link;
    ProgramSettings settings;
    std::unique_ptr<Panel> panel;
    frequency::FactoryValues factoryValues;
    // The last action's line could not be written (the final message's details say so).
    bool writeFailed = false;
};

TEST_F(RecorderTest, OneMaskedLineForEachKindAndEnding)
{
    for (Kind kind : {Kind::Octal, Kind::Milcol, Kind::Frequency, Kind::Factory}) {
        for (Ending ending : {Ending::Programmed, Ending::CodeRefused, Ending::EchoFailed, Ending::PinCancelled}) {
            if (kind == Kind::Factory && ending == Ending::PinCancelled)
                continue; // the factory exchange asks for no PIN
            SCOPED_TRACE(std::string(kindName(kind)) + ", " + endingName(ending));
            const Journal journal(dir.filePath(QStringLiteral("%1-%2.csv").arg(int(kind)).arg(int(ending))));
            ScriptedInteraction ui;
            const ProgramResult result = act(kind, ending, journal, ui);

            const QList<JournalEntry> entries = journal.read();
            ASSERT_EQ(entries.size(), 1);
            const JournalEntry& e = entries[0];
            const bool system = kind == Kind::Octal || kind == Kind::Milcol;
            EXPECT_EQ(e.action, QString::fromLatin1(kindName(kind)));
            EXPECT_EQ(e.version, QStringLiteral("D4"));
            EXPECT_EQ(e.file, system ? QStringLiteral("hala 3, \"B\".x") : QString());
            EXPECT_EQ(e.transmitter, system ? QStringLiteral("017") : QString());
            EXPECT_EQ(e.system,
                      kind == Kind::Octal        ? QStringLiteral("0")
                          : kind == Kind::Milcol ? QStringLiteral("001")
                                                 : QString());
            if (kind == Kind::Octal)
                EXPECT_EQ(e.record, encodeRecord(lars_octal::kSystem.record, *panel));
            else if (kind == Kind::Milcol)
                EXPECT_EQ(e.record.size(), 140);
            else
                EXPECT_TRUE(e.record.isEmpty());

            const QStringList all = expectedBlocks(kind);
            switch (ending) {
            case Ending::Programmed:
                EXPECT_TRUE(result.ok());
                EXPECT_EQ(e.result, JournalResult::Ok);
                EXPECT_EQ(e.message, text::kProgrammed);
                EXPECT_EQ(e.blocks, all.join(QStringLiteral(" / ")));
                break;
            case Ending::CodeRefused:
                EXPECT_EQ(e.result, JournalResult::Failed);
                EXPECT_EQ(e.message, text::kWrongCode);
                EXPECT_EQ(e.blocks, QString());
                break;
            case Ending::EchoFailed:
                EXPECT_EQ(e.result, JournalResult::Failed);
                EXPECT_EQ(e.message, text::kProgrammingError);
                EXPECT_EQ(e.blocks, all.first()) << "only the block that failed was sent";
                break;
            case Ending::PinCancelled:
                EXPECT_EQ(e.result, JournalResult::Cancelled);
                EXPECT_EQ(e.message, text::kWrongCode);
                EXPECT_EQ(e.blocks, QString());
                break;
            }

            // The final message is the action layer's to show, with the outcome's message.
            EXPECT_TRUE(ui.messages.isEmpty());
            EXPECT_EQ(result.message, e.message);
            EXPECT_FALSE(writeFailed);
            EXPECT_EQ(leaksIn(journal.contents()), QStringList());
        }
    }
}

TEST_F(RecorderTest, UnwritableJournalDoesNotStopTheAction)
{
    QFile blocker(dir.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (Ending ending : {Ending::Programmed, Ending::EchoFailed}) {
        SCOPED_TRACE(endingName(ending));
        const Journal journal(dir.filePath(QStringLiteral("plik/journal.csv")));
        ScriptedInteraction ui;
        const ProgramResult result = act(Kind::Milcol, ending, journal, ui);

        EXPECT_EQ(result.ok(), ending == Ending::Programmed);
        // The same outcome as with a journal; the recorder says the line is missing.
        EXPECT_EQ(result.message, ending == Ending::Programmed ? text::kProgrammed : text::kProgrammingError);
        EXPECT_TRUE(writeFailed);
        if (ending == Ending::EchoFailed) {
            EXPECT_TRUE(result.detail.startsWith(QStringLiteral("Blok 1, bajt 2:"))) << "the echo report is kept";
        }
        // All three MILCOL D blocks went out despite the journal, or the first that failed.
        EXPECT_EQ(link->transmitter()->blocks().size(), ending == Ending::Programmed ? 3u : 1u);
    }
}

TEST_F(RecorderTest, ActionThatEndsWithoutAMessageIsJournaled)
{
    // A field that holds no number stops the action after the code, before any block.
    const Journal journal(dir.filePath(QStringLiteral("j.csv")));
    ScriptedInteraction ui;
    sim::Config config;
    config.operatorPin = kOperatorPin;
    newLink();
    link->attach(config);
    ui.setDefaultPin(QString::fromLatin1(kOperatorPin));
    JournalRecorder recorder(&journal);
    Session session(*link, *clock, ui, settings);
    Panel p(lars_octal::kSystem.fields, &ui);
    p.setText(lars_octal::Czas_testh_okt, QStringLiteral("_"));
    EXPECT_THROW(recorded(recorder, session, systemContext(lars_octal::kSystem, p), lars_octal::kSystem.programming(p),
                          kPurposeParameters),
                 InvalidNumber);

    const QList<JournalEntry> entries = journal.read();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].result, JournalResult::Failed);
    EXPECT_EQ(entries[0].message, QString());
    EXPECT_EQ(entries[0].blocks, QString());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(RecorderTest, LostDeviceIsJournaledAndPassedOn)
{
    QFile blocker(dir.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "journal writable" : "journal unwritable");
        const Journal journal(dir.filePath(writable ? QStringLiteral("j.csv") : QStringLiteral("plik/j.csv")));
        ScriptedInteraction ui;
        sim::Config config;
        config.operatorPin = kOperatorPin;
        config.fault = sim::Fault::Disappear;
        config.faultBlock = 2;
        newLink();
        link->attach(config);
        ui.setDefaultPin(QString::fromLatin1(kOperatorPin));
        JournalRecorder recorder(&journal);
        Session session(*link, *clock, ui, settings);
        Panel p(milcol_d::kSystem.fields, &ui);

        QString shown;
        try {
            recorded(recorder, session, systemContext(milcol_d::kSystem, p), milcol_d::kSystem.programming(p),
                     kPurposeParameters);
            ADD_FAILURE() << "the lost device must reach the front end's boundary";
        } catch (const SerialPortError& e) {
            shown = e.text();
        }
        EXPECT_EQ(shown, text::kDeviceLost);
        EXPECT_EQ(recorder.lastWriteFailed(), !writable);
        if (writable) {
            const QList<JournalEntry> entries = journal.read();
            ASSERT_EQ(entries.size(), 1);
            EXPECT_EQ(entries[0].result, JournalResult::Failed);
            EXPECT_EQ(entries[0].message,
                      QString(text::kDeviceLost).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
            EXPECT_EQ(entries[0].blocks.count(QStringLiteral(" / ")), 1) << "two blocks had gone out";
        }
    }
}

} // namespace
} // namespace nx410

namespace nx410 {
namespace {

TEST(SystemContext, AddressAsEachPanelShowsIt)
{
    // The start values of each panel as the installer sees them: system (or network) number
    // and transmitter number, spelled out for the systems whose panels these are.
    const struct {
        const char* id;
        const char* system;
        const char* transmitter;
    } known[] = {
        {"okt", "0", "001"}, {"dec", "1", "0001"}, {"vis", "001", "001"}, {"nok", "001", "001"}, {"mul", "001", "001"},
    };
    for (const auto& k : known)
        EXPECT_NE(systemForExtension(QString::fromLatin1(k.id)), nullptr) << k.id;
    for (const SystemSpec* sys : allSystems()) {
        const QString id = QString::fromLatin1(sys->id);
        SCOPED_TRACE(sys->id);
        Panel p(sys->fields, nullptr);
        const JournalContext ctx = systemContext(*sys, p, QStringLiteral("/home/jan/obiekty/hala.") + id);
        EXPECT_EQ(ctx.action, id);
        // Every system's address is the panel's shown text of its two number fields.
        ASSERT_GE(systemNumberField(*sys), 0);
        ASSERT_GE(transmitterNumberField(*sys), 0);
        EXPECT_EQ(ctx.system, p.shownText(systemNumberField(*sys)));
        EXPECT_EQ(ctx.transmitter, p.shownText(transmitterNumberField(*sys)));
        EXPECT_FALSE(ctx.transmitter.isEmpty());
        for (const auto& k : known) {
            if (id != QLatin1String(k.id))
                continue;
            EXPECT_EQ(ctx.system, QString::fromLatin1(k.system));
            EXPECT_EQ(ctx.transmitter, QString::fromLatin1(k.transmitter));
        }
        EXPECT_EQ(ctx.file, QStringLiteral("hala.") + id);
        EXPECT_EQ(ctx.record.size(), sys->record.size);
    }
}

} // namespace
} // namespace nx410
