// nx410ctl journal for people and for programs, and the sheet of a journal entry: a journal
// of known entries is laid in a data folder of the test's own, read into the register at the
// first run, and listed by real nx410ctl processes (through a pipe, and on a pseudo-terminal
// as a person sees it).

#include "ctl/ctl_run.h"
#include "journal/journal.h"
#include "link/messages.h"
#include "support/xlsx_part.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using nx410::JournalEntry;
using nx410::JournalResult;
using nx410::testing::CtlRun;
using nx410::testing::runCtl;

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// nx410ctl with standard output on a pseudo-terminal, as at a person's terminal: what it
// wrote there, and its exit code.
std::pair<QByteArray, int> onTerminal(const QStringList& args, const QString& dataHome)
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {"<no pty>", -1};
    const QByteArray program = QFile::encodeName(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
    std::vector<QByteArray> argv{program};
    for (const QString& a : args)
        argv.push_back(a.toUtf8());
    const QByteArray home = "XDG_DATA_HOME=" + QFile::encodeName(dataHome);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        ::putenv(const_cast<char*>(home.constData()));
        std::vector<char*> raw;
        for (QByteArray& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(program.constData(), raw.data());
        ::_exit(127);
    }
    ::close(slave);
    QByteArray shown;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            shown.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO: the program closed its side
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class CtlJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid() && work.isValid());
        // A LARS octal file for group C, transmitter 017, and a MILCOL D file, as nx410ctl makes them.
        const QString okt = work.filePath("apteka.okt");
        ASSERT_EQ(runCtl({"new", "okt", okt}).exitCode, 0);
        ASSERT_EQ(runCtl({"set", okt, "grupa=C", "numer_nadajnika=017"}).exitCode, 0);
        const QString vis = work.filePath("sklep.vis");
        ASSERT_EQ(runCtl({"new", "vis", vis}).exitCode, 0);
        const QByteArray oktRecord = contentsOf(okt);
        const QByteArray visRecord = contentsOf(vis);
        const QString block = QStringLiteral("01 02 03 04 05 06 07 08 09 0A");
        const QString two = block + nx410::kBlockSeparator + block;
        const QString three = two + nx410::kBlockSeparator + block;
        entries = {
            {at("2026-12-14T10:00:00+01:00"), "okt", "apteka.okt", "0", "017", "D4", JournalResult::Ok,
             "Programowanie zakończone pomyślnie", three, oktRecord},
            {at("2026-12-15T09:30:00+01:00"), "vis", "sklep.vis", "", "", "D4", JournalResult::Failed,
             nx410::text::kProgrammingError, two, visRecord},
            {at("2026-12-15T11:00:00+01:00"), "frequency", "", "", "", "", JournalResult::Cancelled, "", "", {}},
            {at("2026-12-16T08:05:00+01:00"), "okt", "apteka.okt", "0", "017", "D4", JournalResult::Interrupted,
             "Programowanie przerwane !!!", three, oktRecord},
        };
        QByteArray file = (nx410::csvLine(nx410::journalColumns()) + QStringLiteral("\r\n")).toUtf8();
        for (const JournalEntry& e : entries) {
            const QString line = nx410::journalLine(e);
            lines << line;
            file += (line + QStringLiteral("\r\n")).toUtf8();
        }
        ASSERT_TRUE(QDir().mkpath(data.filePath("nx410")));
        QFile journal(data.filePath("nx410/journal.csv"));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(file);
        journal.close();
        csv = file;
    }

    CtlRun ctl(const QStringList& args)
    {
        return runCtl(args, {}, {}, {QStringLiteral("XDG_DATA_HOME=") + data.path()});
    }

    // The numbers of the entries a table lists (the first cell of each row under the header).
    static QList<int> numbersOf(const QString& table)
    {
        QList<int> numbers;
        const QStringList rows = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 2; i < rows.size(); ++i)
            numbers << rows[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toInt();
        return numbers;
    }

    QTemporaryDir data;
    QTemporaryDir work;
    QList<JournalEntry> entries;
    QStringList lines;
    QByteArray csv;
};

// Each entry's row as the journal window words it: number, time, action, file, address (system
// number/group/transmitter), result and the blocks verified of those sent.
TEST_F(CtlJournal, TableWordsEachEntryAsTheWindowDoes)
{
    const CtlRun run = ctl({"journal", "--table"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList rows = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 6) << run.out.toStdString();
    const QStringList header = rows[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(rows[0].simplified(), QStringLiteral("Nr Data i godzina Czynność Plik Adres Wynik Sprawdzone bloki"));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("--"))) << rows[1].toStdString();
    struct Expected {
        const char* row;
    };
    const Expected expected[] = {
        {"1 2026-12-14 10:00:00 LARS Oktalny apteka.okt 0/C/017 poprawnie 3 z 3"},
        {"2 2026-12-15 09:30:00 MILCOL D sklep.vis"},
        {"3 2026-12-15 11:00:00 Wybór częstotliwości pracy - - przerwano 0 z 0"},
        {"4 2026-12-16 08:05:00 LARS Oktalny apteka.okt 0/C/017 przerwano sygnałem 2 lub 3 z 3"},
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rows[i + 2].simplified().startsWith(QString::fromUtf8(expected[i].row)))
            << rows[i + 2].toStdString();
    // The failed MILCOL D programming: its echo differed at the second block, the first verified.
    EXPECT_TRUE(rows[3].simplified().endsWith(QStringLiteral("błąd 1 z 2"))) << rows[3].toStdString();
    // The columns line up: every row's result begins where the header's "Wynik" does.
    const qsizetype resultColumn = rows[0].indexOf(QStringLiteral("Wynik"));
    EXPECT_EQ(rows[2].mid(resultColumn, 9), QStringLiteral("poprawnie"));
    EXPECT_EQ(rows[5].mid(resultColumn, 18), QStringLiteral("przerwano sygnałem"));
    EXPECT_FALSE(header.isEmpty());
}

// The conditions pick entries out and each entry keeps its number; a table through a pipe and
// the journal's CSV of the same conditions list the same entries.
TEST_F(CtlJournal, ConditionsKeepEachEntrysNumber)
{
    struct Case {
        QStringList args;
        QList<int> numbers;
    };
    const Case cases[] = {
        {{}, {1, 2, 3, 4}},
        {{"--since", "2026-12-15"}, {2, 3, 4}},
        {{"--until", "2026-12-15"}, {1, 2, 3}},
        {{"--since", "2026-12-15", "--until", "2026-12-15"}, {2, 3}},
        {{"--system", "okt"}, {1, 4}},
        {{"--system", "vis"}, {2}},
        {{"--address", "C/017"}, {1, 4}},
        {{"--address", "c/017"}, {1, 4}},
        {{"--address", "B/017"}, {}},
        {{"--result", "ok"}, {1}},
        {{"--result", "failed"}, {2}},
        {{"--result", "no-pin"}, {3}},
        {{"--result", "interrupted"}, {4}},
        {{"--system", "okt", "--result", "interrupted"}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CtlRun table = ctl(QStringList{"journal", "--table"} + c.args);
        ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
        if (c.numbers.isEmpty())
            EXPECT_EQ(table.out, QStringLiteral("Żaden wpis dziennika nie spełnia podanych warunków.\n"));
        else
            EXPECT_EQ(numbersOf(table.out), c.numbers) << table.out.toStdString();
        // Through a pipe: the journal's CSV, the header and each entry's line as journal.csv holds it.
        const CtlRun piped = ctl(QStringList{"journal"} + c.args);
        ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
        QString expected = nx410::csvLine(nx410::journalColumns()) + QStringLiteral("\r\n");
        for (const int n : c.numbers)
            expected += lines[n - 1] + QStringLiteral("\r\n");
        EXPECT_EQ(piped.out, expected);
    }
    // No condition: byte for byte the file as it was.
    EXPECT_EQ(ctl({"journal"}).out.toUtf8(), csv);
    EXPECT_EQ(ctl({"journal", "--csv"}).out.toUtf8(), csv);
}

// What the conditions do not take is a usage error naming the option (exit 2, nothing printed).
TEST_F(CtlJournal, WrongConditionsAreRefused)
{
    const QList<QStringList> wrong = {
        {"--since", "2026-13-01"}, {"--until", "15.12.2026"},
        {"--since", "2026-12-1"},  {"--result", "cancelled"},
        {"--system", "xyz"},       {"--csv", "--table"},
        {"--xlsx", "d.csv"},       {"--xlsx", "d.xlsx", "--system", "okt"},
    };
    for (const QStringList& args : wrong) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CtlRun run = ctl(QStringList{"journal"} + args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.endsWith(QStringLiteral("Zobacz 'nx410ctl journal --help'.\n"))) << run.err.toStdString();
    }
}

// --xlsx writes the whole journal as the window's "Eksportuj" does: a workbook whose cells
// keep "017" as text; a place that is no regular file is refused and left as it was.
TEST_F(CtlJournal, XlsxIsTheWholeJournalAsASpreadsheet)
{
    const QString book = work.filePath(QStringLiteral("dziennik.xlsx"));
    const CtlRun run = ctl({"journal", "--xlsx", book});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    const auto sheet = nx410::testing::xlsxPart(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_TRUE(sheet) << "unzip (Debian's unzip package) could not read the workbook";
    EXPECT_TRUE(sheet->contains("<t>017</t>"));
    EXPECT_TRUE(sheet->contains("<t>Programowanie przerwane !!!</t>"));
    EXPECT_FALSE(sheet->contains("r=\"A6\"")); // the header and four entries

    const QString folder = work.filePath(QStringLiteral("folder.xlsx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const CtlRun refused = ctl({"journal", "--xlsx", folder});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(folder)) << refused.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// At a terminal the table without asking, --csv the CSV; an empty journal is one line there and
// the header alone through a pipe.
TEST_F(CtlJournal, TerminalGetsTheTableAndAnEmptyJournalSaysSo)
{
    const auto [table, code] = onTerminal({"journal"}, data.path());
    EXPECT_EQ(code, 0);
    const QString shown = QString::fromUtf8(table).remove(QLatin1Char('\r'));
    EXPECT_EQ(numbersOf(shown), (QList<int>{1, 2, 3, 4})) << table.toStdString();
    EXPECT_EQ(shown, ctl({"journal", "--table"}).out);
    const auto [asCsv, csvCode] = onTerminal({"journal", "--csv"}, data.path());
    EXPECT_EQ(csvCode, 0);
    EXPECT_EQ(QByteArray(asCsv).replace("\r\r\n", "\r\n"), csv);

    const QTemporaryDir empty;
    const auto [nothing, emptyCode] = onTerminal({"journal"}, empty.path());
    EXPECT_EQ(emptyCode, 0);
    EXPECT_EQ(QString::fromUtf8(nothing), QStringLiteral("Dziennik programowania jest pusty.\r\n"));
    const CtlRun header = runCtl({"journal"}, {}, {}, {QStringLiteral("XDG_DATA_HOME=") + empty.path()});
    EXPECT_EQ(header.exitCode, 0);
    EXPECT_EQ(header.out, nx410::csvLine(nx410::journalColumns()) + QStringLiteral("\r\n"));
}

// sheet --entry N is the sheet of entry N as `journal` numbers it, made from its record (the
// address, the result); --last the last programming of a transmitter; a number with no entry
// is refused and writes nothing.
TEST_F(CtlJournal, SheetOfAnEntryByItsNumber)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    auto textOf = [](const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    struct Case {
        QStringList args;
        QStringList holds;
        QStringList lacks;
    };
    const Case cases[] = {
        {{"--entry", "1"}, {"017", "zaprogramowano poprawnie", "apteka.okt"}, {"przerwano"}},
        {{"--entry", "2"}, {"błąd programowania", "sklep.vis"}, {"apteka.okt"}},
        // The last programming of a transmitter: entry 4 (entry 3 selected a frequency).
        {{"--last"}, {"017", "przerwano sygnałem"}, {"Wybór częstotliwości"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString pdf = work.filePath(QStringLiteral("protokol-%1.pdf").arg(c.args.join('-')));
        const CtlRun run = ctl(QStringList{"sheet"} + c.args + QStringList{pdf});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString text = textOf(pdf);
        for (const QString& h : c.holds)
            EXPECT_TRUE(text.contains(h)) << h.toStdString() << " in " << text.toStdString();
        for (const QString& l : c.lacks)
            EXPECT_FALSE(text.contains(l)) << l.toStdString();
    }
    const QString none = work.filePath("none.pdf");
    const CtlRun missing = ctl({"sheet", "--entry", "9", none});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("nie ma wpisu nr 9"))) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    for (const QStringList& wrong : QList<QStringList>{{"--entry", "0", none},
                                                       {"--entry", "x", none},
                                                       {"--entry", "1", "--last", none},
                                                       {"--entry", "1", work.filePath("apteka.okt"), none}}) {
        SCOPED_TRACE(wrong.join(' ').toStdString());
        EXPECT_EQ(ctl(QStringList{"sheet"} + wrong).exitCode, 2);
        EXPECT_FALSE(QFile::exists(none));
    }
    // An empty journal has no last programming.
    const QTemporaryDir empty;
    const CtlRun nothing = runCtl({"sheet", "--last", none}, {}, {}, {QStringLiteral("XDG_DATA_HOME=") + empty.path()});
    EXPECT_EQ(nothing.exitCode, 2);
    EXPECT_FALSE(QFile::exists(none));
}

} // namespace
