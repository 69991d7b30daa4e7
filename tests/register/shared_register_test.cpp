// The team's register on a PostgreSQL server of the test's own: two laptops (two local
// registers, each with its own connection and installer name) share one server. The server
// decides every reservation of an address; each laptop keeps its own copy of its rows; the
// holder index is what lets only one of two laptops reserving at once have the address; the
// URI's password never appears in a message.

#include "register/register.h"
#include "register/register_browser.h"
#include "register/shared_register.h"
#include "support/pg_server.h"
#include "systems/address.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <atomic>
#include <thread>
#include <memory>

namespace nx410 {
namespace {

using testing::PgServer;

TransmitterAddress octal(const QString& transmitter)
{
    Panel p(lars_octal::kSystem.fields, nullptr);
    p.setText(lars_octal::Nr_sys_okt, QStringLiteral("1"));
    p.setText(lars_octal::Nr_grup_okt, QStringLiteral("A"));
    p.setText(lars_octal::Nr_nad_okt, transmitter);
    return *addressOf(lars_octal::kSystem, p);
}

JournalEntry entry(const QString& file, JournalResult result)
{
    JournalEntry e;
    e.time = QDateTime(QDate(2026, 12, 15), QTime(6, 5, 42), QTimeZone(3600));
    e.action = QStringLiteral("okt");
    e.file = file;
    e.system = QStringLiteral("1");
    e.transmitter = QStringLiteral("017");
    e.result = result;
    return e;
}

// ---- the URI and the settings: no server needed ----

TEST(SharedRegisterNames, TheServerIsNamedWithoutUserOrPassword)
{
    struct Case {
        const char* url;
        const char* server;
        const char* password;
    };
    const Case cases[] = {
        {"postgresql://marek:sekret1@biuro.example/nx410", "biuro.example/nx410", "sekret1"},
        {"postgresql://marek:p%40ss%3Aw0rd@biuro.example:6543/nx410?sslmode=require", "biuro.example:6543/nx410",
         "p@ss:w0rd"},
        {"postgres://biuro.example:5432/zespol", "biuro.example/zespol", ""},
        {"postgresql:///nx410?host=/run/postgresql", "/run/postgresql/nx410", ""},
        {"host=db.local dbname=team user=ola password=Xyz123", "db.local/team", "Xyz123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(serverNameOf(url), QString::fromLatin1(c.server));
        EXPECT_FALSE(serverNameOf(url).contains(QLatin1String("marek")));
        if (*c.password) {
            const QString said = QStringLiteral("a: %1 (%2)").arg(QString::fromLatin1(c.password), url);
            const QString told = withoutPassword(said, url);
            EXPECT_FALSE(told.contains(QString::fromLatin1(c.password))) << told.toStdString();
            EXPECT_TRUE(told.contains(QLatin1String("***")));
            // As the URI writes it, percent-encoded, it is gone as well.
            EXPECT_FALSE(told.contains(QLatin1String("p%40ss")));
        }
    }
}

TEST(SharedRegisterNames, SettingsFileNamesTheServerAndTheEnvironmentWins)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx410.conf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[register]\nurl=postgresql://marek@biuro.example/nx410\ninstaller=Marek (laptop 2)\n");
    f.close();
    const QByteArray saved = qgetenv("NX410_REGISTER_URL");
    const bool wasSet = qEnvironmentVariableIsSet("NX410_REGISTER_URL");

    qunsetenv("NX410_REGISTER_URL");
    SharedRegisterSettings s = sharedRegisterSettings(path);
    EXPECT_EQ(s.url, QStringLiteral("postgresql://marek@biuro.example/nx410"));
    EXPECT_EQ(s.installer, QStringLiteral("Marek (laptop 2)"));
    EXPECT_TRUE(sharedRegisterSettings(dir.filePath(QStringLiteral("none.conf"))).url.isEmpty());
    EXPECT_EQ(sharedRegisterSettings(dir.filePath(QStringLiteral("none.conf"))).installer, defaultInstallerName());
    EXPECT_TRUE(defaultInstallerName().contains(QLatin1Char('@')));

    qputenv("NX410_REGISTER_URL", "postgresql://ola@inny.example/nx410");
    EXPECT_EQ(sharedRegisterSettings(path).url, QStringLiteral("postgresql://ola@inny.example/nx410"));
    // Set and empty: the local register alone, whatever the file says.
    qputenv("NX410_REGISTER_URL", "");
    EXPECT_TRUE(sharedRegisterSettings(path).url.isEmpty());

    if (wasSet)
        qputenv("NX410_REGISTER_URL", saved);
    else
        qunsetenv("NX410_REGISTER_URL");
}

// ---- against a real server ----

class SharedRegisterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new PgServer; }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        if (!server_->unavailable().isEmpty())
            GTEST_SKIP() << server_->unavailable().toStdString();
        ASSERT_TRUE(server_->running()) << server_->failure().toStdString();
        // Each test on an empty register.
        server_->query(QStringLiteral("DROP TABLE IF EXISTS nx410_actions, nx410_schema"));
    }
    // A laptop: its own local register, attached to the server under `installer`.
    std::unique_ptr<Register> laptop(const QString& installer, const QString& url = {})
    {
        auto dir = std::make_unique<QTemporaryDir>();
        auto reg = std::make_unique<Register>(dir->filePath(QStringLiteral("register.sqlite")));
        reg->open();
        reg->attachShared(std::make_unique<SharedRegister>(url.isEmpty() ? server_->url() : url, installer));
        dirs_.push_back(std::move(dir));
        return reg;
    }
    static PgServer* server_;
    std::vector<std::unique_ptr<QTemporaryDir>> dirs_;
};

PgServer* SharedRegisterTest::server_ = nullptr;

TEST_F(SharedRegisterTest, TheProgramCreatesTheSchemaAndRefusesANewerOne)
{
    SharedRegister first(server_->url(), QStringLiteral("a"));
    first.connect();
    EXPECT_EQ(server_->query(QStringLiteral("SELECT max(version) FROM nx410_schema")),
              QString::number(SharedRegister::kSchemaVersion));
    // The holder index is there: two rows holding one address are refused by the server.
    const QString insert = QStringLiteral(
        "INSERT INTO nx410_actions (installer, time, msecs, action, result, address_system, system_number,"
        " group_number, transmitter_number, holds) VALUES ('x', '', 0, 'okt', 'ok', 'okt', 1, 0, 15, true)");
    EXPECT_EQ(server_->query(insert), QString());
    EXPECT_TRUE(server_->query(insert).contains(QLatin1String("nx410_actions_holder"))) << "unique index on holders";
    // A second copy finds it made.
    SharedRegister second(server_->url(), QStringLiteral("b"));
    EXPECT_NO_THROW(second.connect());

    server_->query(QStringLiteral("UPDATE nx410_schema SET version = 99"));
    SharedRegister newer(server_->url(), QStringLiteral("c"));
    try {
        newer.connect();
        FAIL() << "a newer schema was taken";
    } catch (const RegisterError& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("rejestr na serwerze w nowszej wersji (99)")))
            << e.text().toStdString();
    }
}

TEST_F(SharedRegisterTest, OneLaptopsRunHoldsTheAddressAgainstTheOther)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    auto b = laptop(QStringLiteral("ola@laptop2"));
    const TransmitterAddress address = octal(QStringLiteral("017"));

    const Register::Reservation first =
        a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(first.kind, Register::Reservation::Kind::Reserved);
    const Register::Reservation busy =
        b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(busy.kind, Register::Reservation::Kind::Busy);
    EXPECT_EQ(busy.other->installer, QStringLiteral("marek@laptop1"));
    EXPECT_EQ(busy.other->file, QStringLiteral("a.okt"));
    EXPECT_TRUE(busy.other->started.isValid());
    // Even with "again": a run under way is never joined.
    EXPECT_EQ(b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), true, {}).kind,
              Register::Reservation::Kind::Busy);

    a->complete(first.row, entry(QStringLiteral("a.okt"), JournalResult::Ok), true);
    // The local copy holds the row as the journal does.
    EXPECT_EQ(a->count(), 1);
    EXPECT_EQ(b->count(), 0);

    // Given now: the other laptop is asked, naming who, when and the file.
    const Register::Reservation given =
        b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(given.kind, Register::Reservation::Kind::Given);
    EXPECT_EQ(given.given->installer, QStringLiteral("marek@laptop1"));
    EXPECT_EQ(given.given->file, QStringLiteral("a.okt"));
    EXPECT_EQ(given.given->time, entry({}, JournalResult::Ok).time);
    EXPECT_FALSE(given.given->interrupted);
    const auto last = b->lastGiven(address);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->installer, QStringLiteral("marek@laptop1"));
    // Another transmitter number is free.
    const TransmitterAddress other = octal(QStringLiteral("020"));
    EXPECT_EQ(b->reserve(&other, entry(QStringLiteral("c.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);

    // Yes, again: the new run holds it; the first laptop is now refused.
    const Register::Reservation again =
        b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, given.given->row);
    ASSERT_EQ(again.kind, Register::Reservation::Kind::Reserved);
    const Register::Reservation refused =
        a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(refused.kind, Register::Reservation::Kind::Busy);
    EXPECT_EQ(refused.other->installer, QStringLiteral("ola@laptop2"));

    // The run fails: the address stays given by the first laptop, whose row holds it again.
    b->complete(again.row, entry(QStringLiteral("b.okt"), JournalResult::Failed), false);
    const Register::Reservation afterFailure =
        a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(afterFailure.kind, Register::Reservation::Kind::Given);
    EXPECT_EQ(afterFailure.given->installer, QStringLiteral("marek@laptop1"));
    EXPECT_EQ(
        server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE holds AND transmitter_number = %1")
                           .arg(address.transmitter)),
        QStringLiteral("1"));
    EXPECT_EQ(
        server_->query(QStringLiteral("SELECT installer FROM nx410_actions WHERE holds AND transmitter_number = %1")
                           .arg(address.transmitter)),
        QStringLiteral("marek@laptop1"));
}

TEST_F(SharedRegisterTest, AnAbandonedRunAfterItsLastBlockCountsAsGiven)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    auto b = laptop(QStringLiteral("ola@laptop2"));
    const TransmitterAddress address = octal(QStringLiteral("031"));
    const auto run = a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(run.kind, Register::Reservation::Kind::Reserved);
    a->lastBlockBegun(run.row);
    a->abandon(run.row);
    const auto asked = b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(asked.kind, Register::Reservation::Kind::Given);
    EXPECT_TRUE(asked.given->interrupted);
    EXPECT_EQ(asked.given->installer, QStringLiteral("marek@laptop1"));

    // Abandoned before its last block: nothing given, nothing held.
    const TransmitterAddress early = octal(QStringLiteral("032"));
    const auto cut = a->reserve(&early, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    a->abandon(cut.row);
    EXPECT_EQ(b->reserve(&early, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);
}

// A run of this laptop whose process is gone holds the address no longer: the next reservation
// takes it as interrupted, as the local register does. Another laptop's run is never judged
// from here.
TEST_F(SharedRegisterTest, ARunWhoseProcessDiedOnThisLaptopIsTakenAsInterrupted)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    auto b = laptop(QStringLiteral("marek@laptop1"));
    const TransmitterAddress mine = octal(QStringLiteral("060"));
    const TransmitterAddress theirs = octal(QStringLiteral("061"));
    ASSERT_EQ(a->reserve(&mine, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);
    ASSERT_EQ(a->reserve(&theirs, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);
    // Both runs' process is gone (no process has this id); the second run was another laptop's.
    const QString dead = QStringLiteral("UPDATE nx410_actions SET owner = split_part(owner, ':', 1) || ':999999999:1'");
    EXPECT_EQ(server_->query(dead), QString());
    EXPECT_EQ(
        server_->query(QStringLiteral("UPDATE nx410_actions SET host = 'inny-laptop' WHERE transmitter_number = %1")
                           .arg(theirs.transmitter)),
        QString());

    EXPECT_EQ(b->reserve(&mine, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);
    EXPECT_EQ(server_->query(QStringLiteral("SELECT result FROM nx410_actions WHERE file = 'a.okt' AND"
                                            " transmitter_number = %1")
                                 .arg(mine.transmitter)),
              QStringLiteral("interrupted"));
    EXPECT_EQ(b->reserve(&theirs, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Busy);
}

// Many laptops reserving the same addresses at the same moment: every address is had by
// exactly one of them. The holder index refuses each later insert; the loser reads again and
// finds the winner's run.
TEST_F(SharedRegisterTest, LaptopsReservingAtOnceNeverBothHaveOneAddress)
{
    constexpr int kAddresses = 40;
    constexpr int kLaptops = 4;
    std::vector<std::unique_ptr<SharedRegister>> laptops;
    for (int i = 0; i < kLaptops; ++i) {
        laptops.push_back(std::make_unique<SharedRegister>(server_->url(), QStringLiteral("laptop%1").arg(i)));
        laptops.back()->connect();
    }
    std::vector<TransmitterAddress> addresses;
    for (int n = 0; n < kAddresses; ++n)
        addresses.push_back(octal(QString::number(0100 + n, 8))); // octal digits, as the panel takes them
    std::atomic<int> reserved[kAddresses] = {};
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kLaptops; ++i) {
        threads.emplace_back(QThread::create([&, i] {
            while (!go)
                QThread::yieldCurrentThread();
            for (int n = 0; n < kAddresses; ++n) {
                try {
                    const auto r = laptops[static_cast<std::size_t>(i)]->reserve(
                        &addresses[static_cast<std::size_t>(n)], entry(QStringLiteral("x.okt"), JournalResult::Failed),
                        false, {});
                    if (r.kind == Register::Reservation::Kind::Reserved)
                        ++reserved[n];
                } catch (const RegisterError&) {
                    ++failures;
                }
            }
        }));
        threads.back()->start();
    }
    go = true;
    for (auto& t : threads)
        ASSERT_TRUE(t->wait(120000));
    EXPECT_EQ(failures, 0);
    for (int n = 0; n < kAddresses; ++n)
        EXPECT_EQ(reserved[n], 1) << "address " << n;
    EXPECT_EQ(server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE result = 'running'")),
              QString::number(kAddresses));
}

TEST_F(SharedRegisterTest, AWrongPasswordIsToldInPolishWithoutThePassword)
{
    const QString wrong = QStringLiteral("Zle-Haslo-5521");
    auto a = laptop(QStringLiteral("marek@laptop1"), server_->url(wrong));
    const TransmitterAddress address = octal(QStringLiteral("040"));
    try {
        a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
        FAIL() << "reserved with a wrong password";
    } catch (const RegisterError& e) {
        const QString text = e.text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("serwer rejestru %1: ").arg(serverNameOf(server_->url()))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("serwer nie przyjął hasła lub nazwy użytkownika")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(wrong));
        EXPECT_FALSE(text.contains(QLatin1String(PgServer::kPassword)));
    }
}

TEST_F(SharedRegisterTest, AServerOutOfReachStopsTheReservationWithItsReason)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    const TransmitterAddress address = octal(QStringLiteral("050"));
    const auto first = a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(first.kind, Register::Reservation::Kind::Reserved);
    a->complete(first.row, entry(QStringLiteral("a.okt"), JournalResult::Ok), true);
    server_->stop();
    const TransmitterAddress next = octal(QStringLiteral("051"));
    try {
        a->reserve(&next, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
        ADD_FAILURE() << "reserved without the server";
    } catch (const RegisterError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("serwer rejestru "))) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains(QLatin1String(PgServer::kPassword)));
    }
    // Back again: the same copy connects anew and finds what was given.
    ASSERT_TRUE(server_->restart()) << server_->failure().toStdString();
    const auto asked = a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    EXPECT_EQ(asked.kind, Register::Reservation::Kind::Given);
    EXPECT_EQ(a->reserve(&next, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);
}

// ---- without the server, and back ----

TEST_F(SharedRegisterTest, RowsMadeWithoutTheServerAreSentWhenItIsBack)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    const TransmitterAddress early = octal(QStringLiteral("060"));
    const TransmitterAddress offline = octal(QStringLiteral("061"));
    // A run reserved on the server whose outcome the server never hears (it stopped meanwhile).
    const auto online = a->reserve(&early, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(online.kind, Register::Reservation::Kind::Reserved);
    server_->stop();
    a->complete(online.row, entry(QStringLiteral("a.okt"), JournalResult::Ok), true);
    // The reservation says the team's register is out of reach, not the laptop's own.
    EXPECT_THROW(a->reserve(&offline, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {}),
                 TeamRegisterUnreachable);
    const auto here = a->reserveWithoutTeam(&offline, entry(QStringLiteral("b.okt"), JournalResult::Failed));
    ASSERT_EQ(here.kind, Register::Reservation::Kind::Reserved);
    a->complete(here.row, entry(QStringLiteral("b.okt"), JournalResult::Ok), true);
    EXPECT_EQ(a->unsentCount(), 2);
    const Register::Sending out = a->sendUnsent();
    EXPECT_EQ(out.sent, 0);
    EXPECT_TRUE(out.failure.startsWith(QStringLiteral("serwer rejestru "))) << out.failure.toStdString();

    ASSERT_TRUE(server_->restart()) << server_->failure().toStdString();
    // The next reservation sends them first.
    const TransmitterAddress later = octal(QStringLiteral("062"));
    EXPECT_EQ(a->reserve(&later, entry(QStringLiteral("c.okt"), JournalResult::Failed), false, {}).kind,
              Register::Reservation::Kind::Reserved);
    EXPECT_EQ(a->unsentCount(), 0);
    EXPECT_EQ(server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE result = 'running'")),
              QStringLiteral("1"))
        << "only the new run is under way";
    EXPECT_EQ(server_->query(QStringLiteral("SELECT string_agg(file || ':' || result || ':' || given || ':' || holds"
                                            " || ':' || offline, ',' ORDER BY id) FROM nx410_actions"
                                            " WHERE transmitter_number IN (%1, %2)")
                                 .arg(early.transmitter)
                                 .arg(offline.transmitter)),
              QStringLiteral("a.okt:ok:true:true:false,b.okt:ok:true:true:true"));
    // Once only, however often it is sent.
    EXPECT_EQ(a->sendUnsent().sent, 0);
    EXPECT_EQ(server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions")), QStringLiteral("3"));
    // The colleague's laptop is asked about the address given offline.
    auto b = laptop(QStringLiteral("ola@laptop2"));
    const auto asked = b->reserve(&offline, entry(QStringLiteral("d.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(asked.kind, Register::Reservation::Kind::Given);
    EXPECT_EQ(asked.given->installer, QStringLiteral("marek@laptop1"));
}

// An address a colleague gave while this laptop was offline: written all the same (the record
// is true), holding nothing, naming the colleague's row; marked here. One the same installer gave
// before simply moves the hold.
TEST_F(SharedRegisterTest, AnAddressAColleagueGaveMeanwhileIsAConflict)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    auto b = laptop(QStringLiteral("ola@laptop2"));
    const TransmitterAddress address = octal(QStringLiteral("070"));
    const TransmitterAddress mine = octal(QStringLiteral("071"));
    const auto own = a->reserve(&mine, entry(QStringLiteral("m.okt"), JournalResult::Failed), false, {});
    a->complete(own.row, entry(QStringLiteral("m.okt"), JournalResult::Ok), true);

    server_->stop();
    const auto x = a->reserveWithoutTeam(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed));
    a->complete(x.row, entry(QStringLiteral("a.okt"), JournalResult::Ok), true);
    const auto y = a->reserveWithoutTeam(&mine, entry(QStringLiteral("m2.okt"), JournalResult::Failed));
    a->complete(y.row, entry(QStringLiteral("m2.okt"), JournalResult::Ok), true);
    ASSERT_TRUE(server_->restart()) << server_->failure().toStdString();
    JournalEntry colleague = entry(QStringLiteral("b.okt"), JournalResult::Ok);
    colleague.time = colleague.time.addSecs(600);
    const auto z = b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {});
    ASSERT_EQ(z.kind, Register::Reservation::Kind::Reserved);
    b->complete(z.row, colleague, true);

    const Register::Sending sent = a->sendUnsent();
    EXPECT_EQ(sent.sent, 2);
    EXPECT_TRUE(sent.failure.isEmpty()) << sent.failure.toStdString();
    ASSERT_EQ(sent.conflicts.size(), 1);
    const RegisterConflict& c = sent.conflicts.first();
    EXPECT_EQ(c.file, QStringLiteral("a.okt"));
    EXPECT_EQ(c.installer, QStringLiteral("marek@laptop1"));
    EXPECT_EQ(c.otherInstaller, QStringLiteral("ola@laptop2"));
    EXPECT_EQ(c.otherTime, colleague.time);
    EXPECT_EQ(c.time, entry({}, JournalResult::Ok).time);
    // On the server: both given, the colleague's row holds, this one names it.
    EXPECT_EQ(server_->query(QStringLiteral("SELECT string_agg(installer || ':' || given || ':' || holds || ':' ||"
                                            " coalesce((SELECT o.installer FROM nx410_actions o WHERE o.id ="
                                            " a.conflict_with), '-'), ',' ORDER BY id) FROM nx410_actions a"
                                            " WHERE transmitter_number = %1")
                                 .arg(address.transmitter)),
              QStringLiteral("ola@laptop2:true:true:-,marek@laptop1:true:false:ola@laptop2"));
    // This installer's own earlier giving: no conflict, the newer row holds.
    EXPECT_EQ(server_->query(QStringLiteral("SELECT string_agg(file || ':' || holds, ',' ORDER BY id) FROM"
                                            " nx410_actions WHERE transmitter_number = %1")
                                 .arg(mine.transmitter)),
              QStringLiteral("m.okt:false,m2.okt:true"));
    // Kept here: listed until shown, then among all.
    EXPECT_EQ(a->conflicts(Register::Conflicts::NotShown).size(), 1);
    a->markConflicts(Register::Conflicts::NotShown);
    EXPECT_TRUE(a->conflicts(Register::Conflicts::NotShown).isEmpty());
    EXPECT_EQ(a->conflicts(Register::Conflicts::NotTold).size(), 1);
    EXPECT_EQ(a->conflicts().size(), 1);
    EXPECT_TRUE(b->conflicts().isEmpty());
    // The journal window's row names the colleague; the others none.
    RegisterBrowser browser(a->path());
    browser.open();
    EXPECT_EQ(browser.row(x.row)->conflictWith, QStringLiteral("ola@laptop2"));
    EXPECT_EQ(browser.row(y.row)->conflictWith, QString());
}

// The server restarted while a reservation waits inside its transaction: the reservation fails
// with its reason, nothing of it stays on the server or under way here, and afterwards exactly
// one of two laptops gets the address.
TEST_F(SharedRegisterTest, AServerRestartedDuringAReservationLeavesNothingHalfWritten)
{
    auto a = laptop(QStringLiteral("marek@laptop1"));
    auto b = laptop(QStringLiteral("ola@laptop2"));
    const TransmitterAddress address = octal(QStringLiteral("075"));
    // The schema made; then another session holds the table, so that the reservation waits
    // inside its transaction.
    EXPECT_EQ(a->unsentCount(), 0);
    SharedRegister(server_->url(), QStringLiteral("x")).connect();
    const QByteArray conninfo = server_->url().toUtf8();
    PGconn* locker = PQconnectdb(conninfo.constData());
    ASSERT_EQ(PQstatus(locker), CONNECTION_OK);
    PQclear(PQexec(locker, "BEGIN"));
    PQclear(PQexec(locker, "LOCK TABLE nx410_actions IN ACCESS EXCLUSIVE MODE"));
    std::atomic<int> outcome{0}; // 1 reserved, 2 refused by an error
    QString reason;
    std::thread waiting([&] {
        try {
            a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
            outcome = 1;
        } catch (const RegisterError& e) {
            reason = e.text();
            outcome = 2;
        }
    });
    // Waiting for the lock, then the server goes down and comes back.
    for (int i = 0; i < 600 &&
         server_->query(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE"
                                       " wait_event_type = 'Lock'")) != QStringLiteral("1");
         ++i)
        QThread::msleep(50);
    ASSERT_TRUE(server_->restart()) << server_->failure().toStdString();
    waiting.join();
    PQfinish(locker);
    if (outcome == 2) {
        EXPECT_TRUE(reason.startsWith(QStringLiteral("serwer rejestru "))) << reason.toStdString();
        EXPECT_EQ(server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions")), QStringLiteral("0"));
    } else {
        ASSERT_EQ(outcome, 1);
        EXPECT_EQ(server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE holds")),
                  QStringLiteral("1"));
    }
    // Now both laptops try: exactly one has it.
    const auto first = a->reserve(&address, entry(QStringLiteral("a.okt"), JournalResult::Failed), false, {});
    const auto second = b->reserve(&address, entry(QStringLiteral("b.okt"), JournalResult::Failed), false, {});
    EXPECT_EQ((first.kind == Register::Reservation::Kind::Reserved) +
                  (second.kind == Register::Reservation::Kind::Reserved),
              outcome == 1 ? 0 : 1);
    EXPECT_EQ(second.kind, Register::Reservation::Kind::Busy);
    EXPECT_EQ(server_->query(QStringLiteral("SELECT count(*) FROM nx410_actions WHERE holds")), QStringLiteral("1"));
}

} // namespace
} // namespace nx410
