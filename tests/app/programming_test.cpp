// Programming actions from the window over a scripted link with the transmitter model:
// "Programuj" of LARS octal, "Ustaw" of the working frequency, "Programuj" of the factory
// panel, and the exception hook's part in them.

#include "frequency/factory_fields.h"
#include "app_fixture.h"
#include "frequency/blocks.h"
#include "frequency/texts.h"
#include "link/wire.h"
#include "systems/lars_octal/lars_octal.h"
#include "support/wire_of.h"

#include <QFileInfo>
#include <QRadioButton>

#include <optional>

namespace nx410::testing {
namespace {

// Runs the window's click handlers by name and checks both ends of the result: the messages,
// dialogs and panels on the user's side, and the bytes sent and blocks accepted on the
// transmitter's side. The link is given its transmitter model or missing port before start(),
// because the handlers then run against whatever it holds. Tests that run one outcome use the
// fixture's link, interaction and form; two table tests build a fresh set for each row, and the
// last table reuses the fixture's and resets it in each round. Messages are compared as whole
// lists, so an extra message fails a test just as a missing one does.
const QString kProgrammed = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");
const QString kProgrammingError = QStringLiteral("Wystapił błąd w trakcie programowania !!!");
const QString kWrongCode = QStringLiteral("Podano nieprawidłowy kod !!!");
// Compared character for character, so the leading spaces and the doubled carriage return are part
// of what the tests require.
const QString kNoCommunication = QStringLiteral("                        Brak komunikacji z NX410 !!!\r\r\n"
                                                "Sprawdź połączenie i ustaw nadajnik w tryb programowania !");

// Keeps one list element per send, so a comparison checks how the bytes were grouped as well as
// their order.
QList<QByteArray> sendsOf(const ScriptedLink& link)
{
    QList<QByteArray> sends;
    for (const auto& s : link.sends())
        sends << s.bytes;
    return sends;
}

// A block is expected as ten sends of one byte each; the same ten bytes in a single send would not
// compare equal. The code before it is the opposite case: four bytes in one send.
void appendBlock(QList<QByteArray>& sends, const QByteArray& block)
{
    for (char b : block)
        sends << QByteArray(1, b);
}

int okt() { return TForm1::systemIndex("okt"); }

TEST_F(AppTest, ProgramLarsOctalEndToEnd)
{
    link.attach(sim::Config{});
    start();
    run(*form, "LarsOkltalny1Click");
    run(*form, "Button1Click");

    // The worked example of the panel's start values, in wire form.
    const QByteArray block = QByteArray::fromHex("01FF1CCAA00C50100300");
    // An exchange starts with the purpose byte E0, then the code in wire form. The block follows
    // only after these two, so the full list here has 2 + 10 = 12 sends.
    QList<QByteArray> expected{QByteArray(1, static_cast<char>(0xE0)), wireOf("1234")};
    appendBlock(expected, block);
    EXPECT_EQ(sendsOf(link), expected);
    EXPECT_EQ(ui.messages, QStringList{kProgrammed});
    EXPECT_EQ(ui.pinDialogs, 1);
    EXPECT_FALSE(ui.busy);
    // At least one change to busy and one back. Without this, the check above would also pass if
    // the window had never become busy.
    EXPECT_GE(ui.busyChanges, 2);
    // Must stop the test on failure, since the next check indexes the first block.
    ASSERT_EQ(link.transmitter()->blocks().size(), 1u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(link.transmitter()->blocks()[0].data()), 10).toHex(),
              block.toHex());
    EXPECT_EQ(ui.progress, QString());
    EXPECT_EQ(ui.version, QString());
}

TEST_F(AppTest, ProgramOutcomesReachTheUser)
{
    const struct {
        const char* name;
        sim::Fault fault;
        const char* pin;
        QString message;
    } cases[] = {
        {"wrong pin", sim::Fault::None, "9999", kWrongCode},
        {"wrong echo", sim::Fault::WrongEchoByte, "1234", kProgrammingError},
        {"short echo", sim::Fault::ShortEcho, "1234", kProgrammingError},
        {"silent", sim::Fault::Silent, "1234", kNoCommunication},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clock, link and interaction are new for each row, so no message, send or elapsed time
        // carries over. The window comes last because it is built on them and has to be destroyed
        // first.
        VirtualClock caseClock;
        ScriptedLink caseLink(caseClock);
        ScriptedInteraction caseUi;
        sim::Config config;
        config.fault = c.fault;
        caseLink.attach(config);
        // Only the first row types a code the transmitter does not hold; in the others the code is
        // right, so the fault alone decides the message.
        caseUi.setDefaultPin(QString::fromLatin1(c.pin));
        TForm1 window(caseLink, caseClock, caseUi, settings, dir.path(), {QStringLiteral("nx410-setup")});
        run(window, "Button1Click");
        EXPECT_EQ(caseUi.messages, QStringList{c.message});
        EXPECT_FALSE(caseUi.busy);
    }
}

TEST_F(AppTest, AFieldThatCannotBeReadIsNamedAndNothingIsSent)
{
    link.attach(sim::Config{});
    start();
    run(*form, "LarsOkltalny1Click");
    form->systemModel(okt()).setText(lars_octal::Czas_testh_okt, QString()); // both hour digits empty
    ui.messages.clear();
    run(*form, "Button1Click");
    // One message naming the field by its label; the exchange never started.
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Pole \"Czas powtarzania testów [h]\" nie zawiera poprawnej "
                                         "liczby. Nic nie zostało wysłane do nadajnika.")});
    // The field is refused before the operator is even asked for the PIN.
    EXPECT_EQ(ui.pinDialogs, 0);
    EXPECT_TRUE(sendsOf(link).isEmpty());
    EXPECT_EQ(ui.progress, QString());
    EXPECT_EQ(ui.version, QString());
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(AppTest, ClosedPortIsReportedByTheExchange)
{
    link.setMissingPorts({1});
    start();
    // Drops anything said while starting with port 1 missing, so the list below holds only what
    // the button press reported.
    ui.messages.clear();
    run(*form, "Button1Click");
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Wybierz właściwy port COM !!!")});
    EXPECT_FALSE(ui.busy);
}

TEST_F(AppTest, WorkingFrequencyIsSetAndThePanelClosesWhateverTheOutcome)
{
    const struct {
        int button; // RadioButton1..4
        sim::Fault fault;
        QString message;
    } cases[] = {
        {1, sim::Fault::None, kProgrammed},
        {3, sim::Fault::None, kProgrammed},
        {4, sim::Fault::WrongEchoByte, kProgrammingError},
        {2, sim::Fault::Silent, kNoCommunication},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        VirtualClock caseClock;
        ScriptedLink caseLink(caseClock);
        ScriptedInteraction caseUi;
        sim::Config config;
        config.fault = c.fault;
        caseLink.attach(config);
        TForm1 window(caseLink, caseClock, caseUi, settings, dir.path(), {QStringLiteral("nx410-setup")});
        run(window, "Wybr1Click");
        // The choice has to be made before Button7Click, which sends the selector of the checked
        // button.
        window.findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(c.button))->setChecked(true);
        run(window, "Button7Click");
        EXPECT_EQ(caseUi.messages, QStringList{c.message});
        // isHidden() asks about the panel itself; isVisible() would also be false if just the
        // window around it were not shown.
        EXPECT_TRUE(window.findChild<QGroupBox*>(QStringLiteral("GroupBox4"))->isHidden());
        EXPECT_FALSE(caseUi.busy);
        // With no answers the exchange does not run to its end, so the full list below does not
        // apply. It does apply to the wrong echo, which is found only after the whole block has
        // gone out.
        if (c.fault == sim::Fault::Silent)
            continue;
        // Buttons count from 1 and slots from 0: RadioButton3 gives index 2, frequency C.
        const auto slot = frequency::kFrequencySlots[c.button - 1];
        QList<QByteArray> expected{QByteArray(1, static_cast<char>(0xE0)), wireOf("1234")};
        // Laid out by hand: bytes 0-4 zero, the selector in byte 5, the PIN's wire form in bytes
        // 6-9. A changed layout in the program therefore shows up here.
        QByteArray block(5, '\0');
        block += static_cast<char>(frequency::selectorWire(slot));
        block += wireOf("1234");
        appendBlock(expected, block);
        EXPECT_EQ(sendsOf(caseLink), expected);
    }
}

TEST_F(AppTest, FactoryProgrammingSendsPinAndFourFrequencies)
{
    // The program's copy of the code, stored under the version the transmitter replies. The
    // model's copy below must match it, or the exchange is refused.
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    sim::Config config;
    config.manufacturerCodes["D4"] = "QWER";
    link.attach(config);
    start({kTestSwitch});
    run(*form, "Programowanie1Click");
    Panel& model = form->factoryModel();
    // Fa and Fc are left alone, so the blocks expected for them carry the panel's start value,
    // 158.9625.
    model.setText(factory_fields::FPIN, QStringLiteral("5678"));
    model.setText(factory_fields::Fb, QStringLiteral("148.0000"));
    model.setText(factory_fields::Fd, QStringLiteral("175.9999"));
    run(*form, "Button25Click");

    EXPECT_EQ(ui.messages, QStringList{kProgrammed});
    EXPECT_EQ(ui.newPinAgainDialogs, 1) << "the new PIN is typed twice";
    EXPECT_TRUE(shownPanels().isEmpty());
    EXPECT_FALSE(ui.busy);
    const auto& blocks = link.transmitter()->blocks();
    // One PIN block, then frequencies A to D; the loop below reads up to index 4, so a shorter
    // list must stop the test here.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0], frequency::pinBlock(QStringLiteral("5678")));
    const QString texts[4] = {QStringLiteral("158.9625"), QStringLiteral("148.0000"), QStringLiteral("158.9625"),
                              QStringLiteral("175.9999")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(blocks[i + 1],
                  frequency::frequencyBlock(frequency::kFrequencySlots[i], texts[i], QStringLiteral("D4")));
    EXPECT_EQ(link.transmitter()->operatorPin(), QByteArray("5678"));
}

// Everything the factory panel holds is checked before the exchange begins, and the new PIN is
// typed again ("Powtórz nowy kod PIN"): a frequency left unfinished (the range check runs only
// when a field is left), a new PIN not filled in, a repeat that differs or is cancelled. Each
// is refused with nothing sent, nothing journaled and the panel left open for the correction;
// before, an unfinished frequency C stopped the action after the new PIN, A and B had gone out.
TEST_F(AppTest, FactoryProgrammingChecksEverythingBeforeAnythingIsSent)
{
    settings.setManufacturerCode(QStringLiteral("D4"), QStringLiteral("QWER"));
    sim::Config config;
    config.manufacturerCodes["D4"] = "QWER";
    struct Case {
        const char* name;
        // Each row changes this one field and leaves the rest at their start values.
        int field;
        const char* text;
        std::optional<PinAnswer> repeat; // nothing: the panel's PIN typed again
        QStringList messages;
        int repeatsAsked;
    };
    // Follows the field's label and its text as the panel shows it, with blanks as underscores:
    // "15" typed into frequency C is reported as '15_.____', an empty field as '___.____'.
    const QString notForm =
        QStringLiteral(": ") + frequency::kFrequencyFormProblem + QStringLiteral("\n") + frequency::kNothingSent;
    const QString nothingSent = QStringLiteral("\n") + frequency::kNothingSent;
    // The first four rows expect no repeat dialog, so the frequencies and the form of the new PIN
    // are checked before the PIN is asked for again. Cancelling or closing that dialog ends the
    // action without a message.
    const Case cases[] = {
        {"frequency C unfinished",
         factory_fields::Fc,
         "15",
         std::nullopt,
         {"Częstotliwość C: '15_.____'" + notForm},
         0},
        {"frequency A emptied", factory_fields::Fa, "", std::nullopt, {"Częstotliwość A: '___.____'" + notForm}, 0},
        {"frequency D above the range",
         factory_fields::Fd,
         "180.0000",
         std::nullopt,
         {"Częstotliwość D: '180.0000': " + frequency::kFrequencyTooHigh + nothingSent},
         0},
        {"new PIN of two characters",
         factory_fields::FPIN,
         "K5",
         std::nullopt,
         {frequency::kNewPinFormProblem + nothingSent},
         0},
        {"repeat differs",
         factory_fields::FPIN,
         "K5M8",
         PinAnswer{PinAnswer::Kind::Ok, QStringLiteral("K5N8")},
         {frequency::kNewPinMismatch + nothingSent},
         1},
        {"repeat cut short",
         factory_fields::FPIN,
         "K5M8",
         PinAnswer{PinAnswer::Kind::Ok, QStringLiteral("K5M ")},
         {frequency::kNewPinMismatch + nothingSent},
         1},
        {"repeat cancelled", factory_fields::FPIN, "K5M8", PinAnswer{PinAnswer::Kind::Cancel, {}}, {}, 1},
        {"repeat closed", factory_fields::FPIN, "K5M8", PinAnswer{PinAnswer::Kind::Closed, {}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's link and interaction serve all rows, so the model, the sent bytes, the
        // messages and the dialog count are renewed before each one.
        link.attach(config);
        link.clearSent();
        ui.messages.clear();
        ui.newPinAgainDialogs = 0;
        start({kTestSwitch});
        // The same path in every round and never removed: a row that wrote a journal would make
        // the rows after it fail too.
        const QString journalPath = path(QStringLiteral("journal.csv"));
        form->setJournalPath(journalPath);
        run(*form, "Programowanie1Click");
        form->factoryModel().setText(c.field, QLatin1String(c.text));
        if (c.repeat)
            ui.answerNewPinAgain(*c.repeat);
        run(*form, "Button25Click");
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(ui.newPinAgainDialogs, c.repeatsAsked);
        EXPECT_TRUE(link.sentBytes().isEmpty()) << "sent: " << link.sentBytes().toHex(' ').toStdString();
        EXPECT_TRUE(link.transmitter()->blocks().empty());
        EXPECT_FALSE(QFileInfo::exists(journalPath)) << "nothing was sent: nothing to journal";
        EXPECT_FALSE(ui.busy);
        EXPECT_EQ(shownPanels(), QStringList{QStringLiteral("GroupBox8")}) << "the panel stays for the correction";
        EXPECT_FALSE(ui.messages.join('|').contains(QLatin1String("K5M8"))) << "the new PIN was shown";
    }
}

} // namespace
} // namespace nx410::testing
