// The team's register out of reach, as the window meets it (through the scripted interaction),
// against a PostgreSQL server of the test's own: the question before programming without the
// team's check (no: nothing sent; yes: programmed, the row kept to send), the rows sent when the
// server is back, and an address a colleague gave meanwhile told at the next start.

#include "actions_bench.h"

#include "actions/actions.h"
#include "register/register.h"
#include "register/shared_register.h"
#include "support/pg_server.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nx410 {
namespace {

using testing::ActionsBench;
using testing::PgServer;

int okt() { return InstallerActions::systemIndex(QStringLiteral("okt")); }

class OfflineRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.unavailable().isEmpty())
            GTEST_SKIP() << server.unavailable().toStdString();
        ASSERT_TRUE(server.running()) << server.failure().toStdString();
        qputenv("NX410_REGISTER_URL", server.url().toUtf8());
        bench.remake();
        setOctal(QStringLiteral("017"));
    }
    void TearDown() override { qunsetenv("NX410_REGISTER_URL"); }

    void setOctal(const QString& transmitter)
    {
        Panel& panel = bench.actions->systemModel(okt());
        panel.setText(lars_octal::Nr_sys_okt, QStringLiteral("1"));
        panel.setText(lars_octal::Nr_grup_okt, QStringLiteral("A"));
        panel.setText(lars_octal::Nr_nad_okt, transmitter);
        record = encodeRecord(lars_octal::kSystem.record, panel);
        ASSERT_TRUE(bench.actions->loadRecord(okt(), record, bench.dir.filePath(QStringLiteral("site.okt"))).ok());
    }
    ActionOutcome program(bool* sent)
    {
        bench.link.clearSent();
        const ActionOutcome outcome = bench.actions->programSystem(okt());
        *sent = !bench.link.sentBytes().isEmpty();
        return outcome;
    }

    PgServer server;
    ActionsBench bench;
    QByteArray record;
};

TEST_F(OfflineRegisterTest, TheWindowAsksSendsLaterAndTellsAConflictAtTheNextStart)
{
    server.stop();
    bool sent = true;
    // Asked; the default answer, no: nothing goes down the line.
    const ActionOutcome no = program(&sent);
    EXPECT_EQ(no.result, ActionOutcome::Result::Cancelled);
    EXPECT_FALSE(sent);
    ASSERT_EQ(bench.ui.questions.size(), 1);
    const QString& question = bench.ui.questions.front();
    EXPECT_TRUE(question.startsWith(QStringLiteral("Rejestr zespołu jest poza zasięgiem (serwer rejestru ")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral(" Programować bez sprawdzenia w rejestrze zespołu?")));
    EXPECT_FALSE(question.contains(QLatin1String(PgServer::kPassword)));
    EXPECT_EQ(no.message, teamUnreachableText(no.teamUnreachable));

    // Yes: programmed, and kept here to be sent.
    bench.ui.answerYesNo(true);
    ASSERT_TRUE(program(&sent).ok());
    EXPECT_TRUE(sent);
    const Register::Sending waiting = [&] {
        Register local(Register::pathBeside(bench.journalPath));
        return local.sendUnsent();
    }();
    EXPECT_EQ(waiting.unsent, 1);

    // Back in reach; a colleague gives the same address before this laptop sends its row.
    ASSERT_TRUE(server.restart()) << server.failure().toStdString();
    QTemporaryDir colleagueDir;
    Register colleague(colleagueDir.filePath(QStringLiteral("register.sqlite")));
    colleague.open();
    colleague.attachShared(std::make_unique<SharedRegister>(server.url(), QStringLiteral("ola@laptop2")));
    Panel panel(lars_octal::kSystem.fields, nullptr);
    panel.setText(lars_octal::Nr_sys_okt, QStringLiteral("1"));
    panel.setText(lars_octal::Nr_grup_okt, QStringLiteral("A"));
    panel.setText(lars_octal::Nr_nad_okt, QStringLiteral("017"));
    const TransmitterAddress address = *addressOf(lars_octal::kSystem, panel);
    JournalEntry theirs;
    theirs.time = QDateTime::currentDateTime();
    theirs.time = theirs.time.toOffsetFromUtc(theirs.time.offsetFromUtc());
    theirs.action = QStringLiteral("okt");
    theirs.file = QStringLiteral("b.okt");
    theirs.result = JournalResult::Ok;
    const auto r = colleague.reserve(&address, theirs, false, {});
    ASSERT_EQ(r.kind, Register::Reservation::Kind::Reserved);
    colleague.complete(r.row, theirs, true);

    // The next start: the row goes to the server, and the window tells the conflict once.
    bench.ui.messages.clear();
    bench.remake();
    bench.actions->tellRegisterAtStart();
    ASSERT_EQ(bench.ui.messages.size(), 1);
    const QString told = bench.ui.messages.front();
    EXPECT_TRUE(told.contains(QStringLiteral("Konflikt: adres (system LARS Oktalny, nr systemu 1, grupa A, nadajnik "
                                             "017) nadał ")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("(plik site.okt) bez sprawdzenia w rejestrze zespołu, a nadał go też "
                                             "ola@laptop2 %1.")
                                  .arg(theirs.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")))))
        << told.toStdString();
    EXPECT_EQ(server.query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE offline AND NOT holds AND"
                                          " conflict_with IS NOT NULL")),
              QStringLiteral("1"));
    bench.remake();
    bench.actions->tellRegisterAtStart();
    EXPECT_EQ(bench.ui.messages.size(), 1) << "told once";
}

} // namespace
} // namespace nx410
