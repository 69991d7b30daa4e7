// The journal held compactly and followed: one pass reads what Journal::read() gives, later
// passes only the lines appended; a file that shrank or was replaced is read afresh; the index
// of addresses given by successful programmings; the filter's one sweep. And the file's own
// safety: readers refuse what is not a regular file, an append never follows a link, a short
// append is cut back, a line cut short is ended before the next, formulas are defused.

#include "journal/journal.h"
#include "journal/journal_store.h"
#include "base/errors.h"
#include "support/not_a_file.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/settings_record.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410 {
namespace {

QDateTime at(int minute, int offsetSeconds = 3600)
{
    return QDateTime(QDate(2026, 12, 15), QTime(6, minute, 42), QTimeZone(offsetSeconds));
}

QByteArray octalRecord(const QString& system, const QString& group, const QString& transmitter)
{
    Panel p(lars_octal::kSystem.fields, nullptr);
    p.setText(lars_octal::Nr_sys_okt, system);
    p.setText(lars_octal::Nr_grup_okt, group);
    p.setText(lars_octal::Nr_nad_okt, transmitter);
    return encodeRecord(lars_octal::kSystem.record, p);
}

QByteArray decimalRecord(const QString& system, const QString& transmitter)
{
    Panel p(lars1_decimal::kSystem.fields, nullptr);
    p.setText(lars1_decimal::MaskEdit1, system);
    p.setText(lars1_decimal::Nr_nad_dec, transmitter);
    return encodeRecord(lars1_decimal::kSystem.record, p);
}

// The address of an octal panel holding these texts.
TransmitterAddress octalAddress(const QString& system, const QString& group, const QString& transmitter)
{
    return *addressOf(lars_octal::kSystem, octalRecord(system, group, transmitter));
}

JournalEntry octal(int minute, const QString& group, const QString& transmitter, JournalResult result,
                   const QString& file = QStringLiteral("hala.okt"))
{
    return {at(minute),
            QStringLiteral("okt"),
            file,
            QStringLiteral("1"),
            transmitter,
            QStringLiteral("D4"),
            result,
            QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"),
            QStringLiteral("01 FF 1C CA A0 0C 50 10 03 00"),
            octalRecord(QStringLiteral("1"), group, transmitter)};
}

class JournalStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath(QStringLiteral("journal.csv")); }
    void appendBytes(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    qint64 fileSize() const { return QFileInfo(path()).size(); }

    QTemporaryDir dir;
};

TEST_F(JournalStoreTest, OnePassGivesEveryEntryAsStored)
{
    const Journal journal(path());
    JournalEntry quoted =
        octal(5, QStringLiteral("B"), QStringLiteral("017"), JournalResult::Ok, QStringLiteral("Łódź, hala \"B\".okt"));
    JournalEntry frequency{at(7, -5400),
                           kFrequencyAction,
                           {},
                           {},
                           {},
                           {},
                           JournalResult::Failed,
                           QStringLiteral("  Brak komunikacji"),
                           {},
                           {}};
    ASSERT_TRUE(journal.append(quoted));
    ASSERT_TRUE(journal.append(frequency));
    appendBytes("rubbish,\"\r\n");

    JournalStore store;
    JournalFollower follower(path());
    const JournalFollower::Progress p = follower.readMore(store);
    EXPECT_TRUE(p.atEnd);
    EXPECT_EQ(p.added, 2);
    EXPECT_EQ(p.skipped, 1);
    ASSERT_EQ(store.size(), 2);
    EXPECT_EQ(store.entry(0), quoted);
    EXPECT_EQ(store.entry(1), frequency);
    EXPECT_EQ(store.timeText(1), QStringLiteral("2026-12-15 06:07:42")); // in its own offset (-01:30)
    EXPECT_EQ(store.text(0, JournalStore::Text::File), QStringLiteral("Łódź, hala \"B\".okt"));
    EXPECT_EQ(journal.read(), (QList<JournalEntry>{quoted, frequency}));
}

// New lines are read alone; a file that shrank or was replaced starts the store again.
TEST_F(JournalStoreTest, FollowsAppendsAndStartsAgainWhenTheFileChanges)
{
    const Journal journal(path());
    ASSERT_TRUE(journal.append(octal(1, QStringLiteral("A"), QStringLiteral("001"), JournalResult::Ok)));
    JournalStore store;
    JournalFollower follower(path());
    EXPECT_EQ(follower.readMore(store).added, 1);

    EXPECT_EQ(follower.readMore(store).added, 0); // nothing new: nothing read
    const qint64 before = fileSize();
    ASSERT_TRUE(journal.append(octal(2, QStringLiteral("A"), QStringLiteral("002"), JournalResult::Ok)));
    JournalFollower::Progress p = follower.readMore(store);
    EXPECT_FALSE(p.restarted);
    EXPECT_EQ(p.added, 1);
    EXPECT_EQ(follower.readUpTo(), fileSize());
    EXPECT_GT(follower.readUpTo(), before);
    ASSERT_EQ(store.size(), 2);
    EXPECT_EQ(store.text(1, JournalStore::Text::Transmitter), QStringLiteral("002"));

    // Shrunk: the file now holds one other line.
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    ASSERT_TRUE(journal.append(octal(3, QStringLiteral("A"), QStringLiteral("003"), JournalResult::Ok)));
    p = follower.readMore(store);
    EXPECT_TRUE(p.restarted);
    ASSERT_EQ(store.size(), 1);
    EXPECT_EQ(store.text(0, JournalStore::Text::Transmitter), QStringLiteral("003"));

    // Replaced by a longer file (another inode): read afresh, not from the old length on.
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    const Journal otherJournal(other);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            otherJournal.append(octal(10 + i, QStringLiteral("C"), QStringLiteral("1%1").arg(i), JournalResult::Ok)));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()), 0);
    p = follower.readMore(store);
    EXPECT_TRUE(p.restarted);
    ASSERT_EQ(store.size(), 3);
    EXPECT_EQ(store.text(0, JournalStore::Text::Transmitter), QStringLiteral("10"));

    // Gone: nothing is held.
    ASSERT_TRUE(QFile::remove(path()));
    p = follower.readMore(store);
    EXPECT_TRUE(p.restarted);
    EXPECT_TRUE(store.isEmpty());
}

// Read in slices: a line split between two reads is read once, whole.
TEST_F(JournalStoreTest, SlicesSplitLinesNowhere)
{
    const Journal journal(path());
    QList<JournalEntry> written;
    for (int i = 0; i < 20; ++i) {
        written << octal(i, QStringLiteral("A"), QStringLiteral("%1").arg(i, 3, 10, QChar('0')), JournalResult::Ok);
        ASSERT_TRUE(journal.append(written.back()));
    }
    for (const qint64 slice : {qint64(1), qint64(7), qint64(100), qint64(333)}) {
        SCOPED_TRACE(slice);
        JournalStore store;
        JournalFollower follower(path());
        int rounds = 0;
        while (!follower.readMore(store, slice).atEnd)
            ++rounds;
        EXPECT_GT(rounds, 1);
        ASSERT_EQ(store.size(), written.size());
        for (qsizetype i = 0; i < store.size(); ++i)
            EXPECT_EQ(store.entry(i), written[i]);
    }
}

// A PIN not given and an interrupted exchange are stored under one word, "cancelled", as every
// journal written so far has them; read back, the message tells them apart, in both readers.
TEST_F(JournalStoreTest, CancelledLinesReadBackAsPinNotGivenOrInterruptedByTheirMessage)
{
    const struct {
        JournalResult written;
        QString message;
        JournalResult read;
    } cases[] = {
        {JournalResult::Cancelled, QStringLiteral("Podano nieprawidłowy kod !!!"), JournalResult::Cancelled},
        {JournalResult::Cancelled, {}, JournalResult::Cancelled},
        {JournalResult::Interrupted,
         QStringLiteral(
             "Programowanie przerwane !!! Nadajnik mógł przyjąć część nowych ustawień – zaprogramuj go ponownie."),
         JournalResult::Interrupted},
        // A line of an older journal that says "przerwano".
        {JournalResult::Cancelled, QStringLiteral("Programowanie: przerwano"), JournalResult::Interrupted},
        {JournalResult::Ok, QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!"), JournalResult::Ok},
        {JournalResult::Failed, QStringLiteral("Programowanie przerwane"), JournalResult::Failed},
    };
    const Journal journal(path());
    int n = 0;
    for (const auto& c : cases) {
        JournalEntry e = octal(1, QStringLiteral("A"), QStringLiteral("017"), c.written);
        e.time = at(++n);
        e.message = c.message;
        ASSERT_TRUE(journal.append(e));
    }
    const QByteArray bytes = journal.contents();
    EXPECT_EQ(bytes.count(",cancelled,"), 4) << bytes.toStdString();

    const QList<JournalEntry> entries = journal.read();
    JournalStore store;
    JournalFollower follower(path());
    follower.readMore(store);
    ASSERT_EQ(entries.size(), std::size(cases));
    ASSERT_EQ(store.size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].message.toStdString());
        EXPECT_EQ(entries[static_cast<qsizetype>(i)].result, cases[i].read);
        EXPECT_EQ(store.result(static_cast<qsizetype>(i)), cases[i].read);
    }
}

// The address index: successes only, the last one wins, LARS octal's group is part of the
// address, the other systems have none, the frequency actions give no address.
TEST_F(JournalStoreTest, AddressesGivenBySuccessfulProgrammings)
{
    const Journal journal(path());
    ASSERT_TRUE(journal.append(
        octal(1, QStringLiteral("A"), QStringLiteral("017"), JournalResult::Ok, QStringLiteral("a.okt"))));
    ASSERT_TRUE(journal.append(
        octal(2, QStringLiteral("B"), QStringLiteral("017"), JournalResult::Failed, QStringLiteral("b.okt"))));
    ASSERT_TRUE(journal.append(octal(3, QStringLiteral("C"), QStringLiteral("020"), JournalResult::Cancelled)));
    ASSERT_TRUE(journal.append(JournalEntry{at(4),
                                            QStringLiteral("dec"),
                                            QStringLiteral("d.dec"),
                                            QStringLiteral("2"),
                                            QStringLiteral("0345"),
                                            QStringLiteral("D4"),
                                            JournalResult::Ok,
                                            {},
                                            {},
                                            decimalRecord(QStringLiteral("2"), QStringLiteral("0345"))}));
    ASSERT_TRUE(journal.append(JournalEntry{at(5), kFrequencyAction, {}, {}, {}, {}, JournalResult::Ok, {}, {}, {}}));

    JournalStore store;
    JournalFollower follower(path());
    follower.readMore(store);
    const TransmitterAddress a = octalAddress(QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("017"));
    TransmitterAddress decimal =
        *addressOf(lars1_decimal::kSystem, decimalRecord(QStringLiteral("2"), QStringLiteral("0345")));
    TransmitterAddress otherSystem = decimal;
    otherSystem.system = QStringLiteral("vis");
    const struct {
        TransmitterAddress address;
        std::optional<QString> file; // of the last success
    } cases[] = {
        {a, QStringLiteral("a.okt")},
        {octalAddress(QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("017")), std::nullopt}, // failed
        {octalAddress(QStringLiteral("1"), QStringLiteral("C"), QStringLiteral("020")), std::nullopt}, // cancelled
        {octalAddress(QStringLiteral("2"), QStringLiteral("A"), QStringLiteral("017")),
         std::nullopt}, // other system number
        {decimal, QStringLiteral("d.dec")},
        {otherSystem, std::nullopt}, // other system
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.address.system + ' ' + QString::number(c.address.systemNumber) + ' ' +
                      QString::number(c.address.transmitter) + ' ' + QString::number(c.address.group))
                         .toStdString());
        const auto given = store.lastSuccess(c.address);
        ASSERT_EQ(given.has_value(), c.file.has_value());
        if (given) {
            EXPECT_EQ(given->file, *c.file);
        }
    }
    EXPECT_EQ(store.lastSuccess(a)->time, at(1));

    // The address of an entry or a context comes the same way.
    EXPECT_EQ(addressOf(octal(9, QStringLiteral("A"), QStringLiteral("017"), JournalResult::Ok)), a);
    EXPECT_FALSE(addressOf(kFrequencyAction, QByteArray()).has_value());
    EXPECT_FALSE(addressOf(kFactoryAction, QByteArray()).has_value());

    // An append keeps the index up to date: the later success names its own date and file.
    ASSERT_TRUE(journal.append(
        octal(30, QStringLiteral("A"), QStringLiteral("017"), JournalResult::Ok, QStringLiteral("znowu.okt"))));
    EXPECT_EQ(follower.readMore(store).added, 1);
    ASSERT_TRUE(store.lastSuccess(a).has_value());
    EXPECT_EQ(store.lastSuccess(a)->file, QStringLiteral("znowu.okt"));
    EXPECT_EQ(store.lastSuccess(a)->time, at(30));
}

// The programming actions keep only the index: the same answers as the whole store, from a
// store that holds no entry and a small part of its memory.
TEST_F(JournalStoreTest, AnAddressesOnlyStoreAnswersAlikeAndHoldsLittle)
{
    const Journal journal(path());
    for (int i = 0; i < 400; ++i) {
        const QString transmitter = QString::number(i % 64, 8).rightJustified(3, QLatin1Char('0'));
        const QString group(QChar('A' + i % 3));
        const JournalResult result = i % 5 == 0 ? JournalResult::Failed : JournalResult::Ok;
        ASSERT_TRUE(journal.append(octal(i % 60, group, transmitter, result, QStringLiteral("f%1.okt").arg(i))));
    }
    JournalStore whole;
    JournalStore addresses(JournalStore::Keep::AddressesOnly);
    JournalFollower(path()).readMore(whole);
    JournalFollower following(path());
    following.readMore(addresses);
    EXPECT_EQ(whole.size(), 400);
    EXPECT_EQ(addresses.size(), 0);
    EXPECT_FALSE(addresses.isEmpty());
    EXPECT_LT(addresses.memoryBytes() * 4, whole.memoryBytes());
    int given = 0;
    for (int t = 0; t < 70; ++t) {
        for (const char* g : {"A", "B", "C", "D"}) {
            const TransmitterAddress a = octalAddress(QStringLiteral("1"), QString::fromLatin1(g),
                                                      QString::number(t, 8).rightJustified(3, QLatin1Char('0')));
            const auto w = whole.lastSuccess(a);
            const auto o = addresses.lastSuccess(a);
            ASSERT_EQ(w.has_value(), o.has_value());
            if (w) {
                ++given;
                EXPECT_EQ(o->file, w->file);
                EXPECT_EQ(o->time, w->time);
            }
        }
    }
    EXPECT_GT(given, 100);
    // It follows appends as the whole store does.
    ASSERT_TRUE(journal.append(
        octal(59, QStringLiteral("D"), QStringLiteral("077"), JournalResult::Ok, QStringLiteral("nowy.okt"))));
    following.readMore(addresses);
    const auto added =
        addresses.lastSuccess(octalAddress(QStringLiteral("1"), QStringLiteral("D"), QStringLiteral("077")));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->file, QStringLiteral("nowy.okt"));
    EXPECT_EQ(following.bytesRead(), QFileInfo(path()).size());
}

// The filter's sweep: any case (Polish letters too), every shown column, the titles given.
TEST_F(JournalStoreTest, MatchFindsTheTextInAnyColumn)
{
    const Journal journal(path());
    ASSERT_TRUE(journal.append(
        octal(1, QStringLiteral("A"), QStringLiteral("017"), JournalResult::Ok, QStringLiteral("ŁÓDŹ.okt"))));
    ASSERT_TRUE(journal.append(JournalEntry{at(2),
                                            kFrequencyAction,
                                            {},
                                            {},
                                            {},
                                            QStringLiteral("G7"),
                                            JournalResult::Failed,
                                            QStringLiteral("Wystapił błąd w trakcie programowania !!!"),
                                            QStringLiteral("00 00 00 00 00 04 ** ** ** **"),
                                            {}}));
    JournalStore store;
    JournalFollower(path()).readMore(store);
    const QStringList actions = {QStringLiteral("LARS Oktalny"),
                                 QStringLiteral("x"),
                                 QStringLiteral("x"),
                                 QStringLiteral("x"),
                                 QStringLiteral("x"),
                                 QStringLiteral("Wybór częstotliwości pracy"),
                                 QStringLiteral("x")};
    const QStringList results = {QStringLiteral("poprawnie"), QStringLiteral("przerwano"), QStringLiteral("błąd")};
    const struct {
        const char* needle;
        std::vector<char> expected;
    } cases[] = {
        {"łódź", {1, 0}},    {"BŁĄD", {0, 1}},      {"g7", {0, 1}},  {"** **", {0, 1}}, {"06:01", {1, 0}},
        {"oktalny", {1, 0}}, {"POPRAWNIE", {1, 0}}, {"nic", {0, 0}}, {"", {1, 1}},      {"D4", {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        std::vector<char> matches;
        store.match(QString::fromUtf8(c.needle), actions, results, matches);
        EXPECT_EQ(matches, c.expected);
    }
}

// ---- the file's safety ----

// Every reader refuses a FIFO, a folder or a link in the journal's place at once, with the
// reason other files give; an append writes to none of them.
TEST_F(JournalStoreTest, OnlyARegularFileIsReadOrAppendedTo)
{
    const QString target = dir.filePath(QStringLiteral("target.csv"));
    ASSERT_TRUE(Journal(target).append(octal(1, QStringLiteral("A"), QStringLiteral("001"), JournalResult::Ok)));
    const QByteArray targetBytes = Journal(target).contents();
    const QByteArray native = QFile::encodeName(path());
    const QString reason = path() + QStringLiteral(": to nie jest zwykły plik");
    for (const auto& c : testing::notRegularFiles()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(testing::makeNotAFile(c, path(), target), 0);
        const Journal journal(path());
        auto refuses = [&](const std::function<void()>& read) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const FileError& e) {
                EXPECT_EQ(e.text(), reason);
            }
        };
        refuses([&] { journal.read(); });
        refuses([&] { journal.contents(); });
        refuses([&] { journal.streamTo([](const char*, qint64) { return true; }); });
        refuses([&] {
            JournalStore store;
            JournalFollower(path()).readMore(store);
        });
        EXPECT_FALSE(journal.append(octal(2, QStringLiteral("A"), QStringLiteral("002"), JournalResult::Ok)));
        EXPECT_EQ(Journal(target).contents(), targetBytes); // the link's target untouched
        ASSERT_EQ(::remove(native.constData()), 0);
    }
}

// A line cut short (no line end) does not take the next one with it.
TEST_F(JournalStoreTest, AnAppendAfterALineCutShortStartsOnANewLine)
{
    const Journal journal(path());
    const JournalEntry first = octal(1, QStringLiteral("A"), QStringLiteral("001"), JournalResult::Ok);
    const JournalEntry second = octal(2, QStringLiteral("A"), QStringLiteral("002"), JournalResult::Ok);
    ASSERT_TRUE(journal.append(first));
    appendBytes(journalLine(second).toUtf8().left(40)); // a fragment, as a full disk leaves
    const JournalEntry third = octal(3, QStringLiteral("A"), QStringLiteral("003"), JournalResult::Ok);
    ASSERT_TRUE(journal.append(third));
    int skipped = -1;
    EXPECT_EQ(journal.read(&skipped), (QList<JournalEntry>{first, third}));
    EXPECT_EQ(skipped, 1);
    EXPECT_TRUE(
        journal.contents().endsWith((QStringLiteral("\r\n") + journalLine(third) + QStringLiteral("\r\n")).toUtf8()));

    // A whole last line without its line end, or cut between the two bytes of it, or ended as
    // an editor ends lines, stays whole and readable.
    for (const char* end : {"", "\r", "\n"}) {
        SCOPED_TRACE(QByteArray(end).toHex().constData());
        QFile::remove(path());
        ASSERT_TRUE(journal.append(first));
        appendBytes(journalLine(second).toUtf8() + end);
        ASSERT_TRUE(journal.append(third));
        EXPECT_EQ(journal.read(&skipped), (QList<JournalEntry>{first, second, third}));
        EXPECT_EQ(skipped, 0);
    }
}

// Under a file-size limit the append stops short: what it wrote is cut back, the call says it
// failed, and the next append (with room again) gives a whole journal. In a child process, so
// the limit stays there.
TEST_F(JournalStoreTest, AShortAppendIsCutBack)
{
    const Journal journal(path());
    const JournalEntry first = octal(1, QStringLiteral("A"), QStringLiteral("001"), JournalResult::Ok);
    ASSERT_TRUE(journal.append(first));
    const QByteArray before = journal.contents();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The write beyond the limit fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const auto limit = static_cast<rlim_t>(before.size() + 50);
        const rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
            ::_exit(3);
        const bool ok = journal.append(octal(2, QStringLiteral("A"), QStringLiteral("002"), JournalResult::Ok));
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported written, 3: no limit";
    EXPECT_EQ(journal.contents(), before);

    const JournalEntry third = octal(3, QStringLiteral("A"), QStringLiteral("003"), JournalResult::Ok);
    ASSERT_TRUE(journal.append(third));
    int skipped = -1;
    EXPECT_EQ(journal.read(&skipped), (QList<JournalEntry>{first, third}));
    EXPECT_EQ(skipped, 0);
}

// A field a spreadsheet would evaluate is written with a leading apostrophe and reads back as
// it was; so does a field that already begins with apostrophes before such a character.
TEST_F(JournalStoreTest, FormulasAreDefusedAndReadBackAsTheyWere)
{
    const struct {
        const char* field;
        const char* stored; // as the line holds it (before CSV quoting)
    } cases[] = {
        {"=HYPERLINK(\"x\").okt", "'=HYPERLINK(\"x\").okt"},
        {"+48 600", "'+48 600"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"'=x", "''=x"},
        {"''+x", "'''+x"},
        {"'abc", "'abc"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromUtf8(c.field);
        EXPECT_EQ(defusedField(field), QString::fromUtf8(c.stored));
        EXPECT_EQ(restoredField(defusedField(field)), field);
    }

    const Journal journal(path());
    JournalEntry e = octal(1, QStringLiteral("A"), QStringLiteral("001"), JournalResult::Ok,
                           QStringLiteral("=HYPERLINK(\"http://x\").okt"));
    e.version = QStringLiteral("=2*3");
    e.message = QStringLiteral("-1 @x");
    ASSERT_TRUE(journal.append(e));
    const QByteArray bytes = journal.contents();
    EXPECT_TRUE(bytes.contains(",\"'=HYPERLINK(\"\"http://x\"\").okt\",")) << bytes.constData();
    EXPECT_TRUE(bytes.contains(",'=2*3,ok,'-1 @x,")) << bytes.constData();
    EXPECT_EQ(journal.read(), QList<JournalEntry>{e});
    EXPECT_EQ(parseJournalLine(journalLine(e)), e);
}

} // namespace
} // namespace nx410
