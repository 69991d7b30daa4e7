// nx410ctl and the files it is given: only regular files are read or written, never a FIFO,
// a device or a folder (and nothing blocks on one); "new" writes only a file of its own
// system; a write cut short leaves the old file as it was; output that cannot be written is
// an error; a file name that is not UTF-8 can still be read by its exact bytes.

#include "ctl/ctl_run.h"
#include "ctl/files.h"
#include "journal/journal.h"
#include "link/messages.h"
#include "support/not_a_file.h"
#include "support/sim_process.h"
#include "base/errors.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <tuple>
#include <unistd.h>

using nx410::testing::runCtl;

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class CtlFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        good = dir.filePath("good.okt");
        ASSERT_EQ(runCtl({"new", "okt", good}).exitCode, 0);
        fifo = dir.filePath("pipe.okt");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        device = dir.filePath("device.okt");
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
        folder = dir.filePath("folder.okt");
        ASSERT_TRUE(QDir().mkdir(folder));
    }

    QTemporaryDir dir;
    QString good;
    QString fifo;
    QString device;
    QString folder;
};

// Each reader, given something that is not a regular file, says so at once (exit 2) instead
// of waiting on it.
TEST_F(CtlFiles, ReadersTakeOnlyRegularFiles)
{
    for (const QString& path : {fifo, device, folder}) {
        for (const char* command : {"show", "encode"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(command), path).toStdString());
            QElapsedTimer timer;
            timer.start();
            const auto run = runCtl({command, path});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_LT(timer.elapsed(), 10000);
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("nx410ctl: ") + path + QStringLiteral(": ")))
                << run.err.toStdString();
            EXPECT_EQ(run.out, "");
        }
        SCOPED_TRACE(path.toStdString());
        const auto program = runCtl({"program", path, "--port", "/dev/nx410-no-such-port"}, "1234\n");
        EXPECT_EQ(program.exitCode, 2);
        EXPECT_EQ(program.out, "") << "the port is not even tried";
    }
}

// A FIFO where the user's settings file belongs is not read: the commands that take the
// user's settings (series numbering, the ports) still finish at once.
TEST_F(CtlFiles, AUserSettingsFileThatIsNoFileIsNotWaitedOn)
{
    const QString config = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config + "/nx410"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(config + "/nx410/nx410.conf").constData(), 0600), 0);
    const QStringList environment{"XDG_CONFIG_HOME=" + config};
    QElapsedTimer timer;
    timer.start();
    const auto sheet = runCtl({"sheet", good, dir.filePath("good.pdf")}, {}, {}, environment);
    EXPECT_EQ(sheet.exitCode, 0) << sheet.err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("good.pdf")).isFile());
    const auto program = runCtl({"program", good, "--port", "/dev/nx410-no-such-port"}, "1234\n", {}, environment);
    EXPECT_NE(program.exitCode, -1) << "still waiting";
    EXPECT_NE(program.exitCode, 0);
    EXPECT_LT(timer.elapsed(), 20000);
}

// "new" writes a regular file of its own system and nothing else; what it refuses it leaves
// exactly as it was.
TEST_F(CtlFiles, NewWritesOnlyAFileOfItsSystem)
{
    const QString vis = dir.filePath("other.vis");
    ASSERT_EQ(runCtl({"new", "vis", vis}).exitCode, 0);
    const QByteArray visBefore = contentsOf(vis);
    const QString bare = dir.filePath("noextension");

    struct Case {
        QString path;
        const char* says;
    };
    const Case cases[] = {
        {fifo, "to nie jest zwykły plik"},   {device, "to nie jest zwykły plik"},
        {folder, "to nie jest zwykły plik"}, {vis, "rozszerzenie .okt"},
        {bare, "rozszerzenie .okt"},         {QStringLiteral("/dev/null"), "rozszerzenie .okt"},
    };
    // A reader on the FIFO would see anything written into it.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto run = runCtl({"new", "okt", c.path});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the FIFO";
    ::close(reader);
    EXPECT_EQ(contentsOf(vis), visBefore);
    EXPECT_FALSE(QFile::exists(bare));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4)
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).join(' ').toStdString();

    // Upper-case extensions name the same system.
    const auto upper = runCtl({"new", "okt", dir.filePath("SITE.OKT")});
    EXPECT_EQ(upper.exitCode, 0) << upper.err.toStdString();
}

// "new" never replaces an existing file (a customer's settings) unless --force is given: exit 2
// with the reason and the file byte for byte. A file not there yet is written without --force.
TEST_F(CtlFiles, NewNeverReplacesAFileUnlessForced)
{
    const QString customer = dir.filePath("klient.okt");
    ASSERT_EQ(runCtl({"new", "okt", customer}).exitCode, 0);
    ASSERT_EQ(runCtl({"set", customer, "grupa=C", "numer_nadajnika=017"}).exitCode, 0);
    const QByteArray kept = contentsOf(customer);
    struct Case {
        QStringList args;
        int code;
        QString path;
        QByteArray after; // when refused
    };
    const Case cases[] = {
        {{"new", "okt", customer}, 2, customer, kept},
        {{"new", "--force", "okt", customer}, 0, customer, {}},
        {{"new", "okt", dir.filePath("nowy.okt")}, 0, dir.filePath("nowy.okt"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto run = runCtl(c.args);
        EXPECT_EQ(run.exitCode, c.code) << run.err.toStdString();
        if (c.code == 2) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("już istnieje"))) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(c.path)) << "the message names the file: " << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("--force"))) << run.err.toStdString();
            EXPECT_TRUE(run.err.endsWith(QStringLiteral("Zobacz 'nx410ctl new --help'.\n"))) << run.err.toStdString();
            EXPECT_EQ(contentsOf(c.path), c.after);
        } else {
            EXPECT_EQ(contentsOf(c.path), contentsOf(good));
        }
    }
}

// "new" over an existing file replaces the record and keeps what follows it, as the window's
// save does; a write cut short by the file-size limit leaves the old file byte for byte and
// no temporary file behind. The file's permissions stay.
TEST_F(CtlFiles, NewReplacesWholeOrNotAtAll)
{
    const QString path = dir.filePath("site.okt");
    const QByteArray old = QByteArray(96, 'x') + QByteArray("tail kept");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    QProcess limited;
    limited.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
    limited.setArguments({"new", "--force", "okt", path});
    limited.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{50, 50};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    limited.start();
    ASSERT_TRUE(limited.waitForFinished(20000));
    EXPECT_EQ(limited.exitCode(), 2);
    EXPECT_EQ(contentsOf(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4)
        << "a temporary file was left: "
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    ASSERT_EQ(runCtl({"new", "--force", "okt", path}).exitCode, 0);
    const QByteArray now = contentsOf(path);
    EXPECT_EQ(now.size(), old.size());
    EXPECT_EQ(now.left(96), contentsOf(good));
    EXPECT_TRUE(now.endsWith("tail kept"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Runs nx410ctl with a file-size limit of `bytes`, SIGXFSZ left as the shell leaves it: the
// program itself must turn the limit into a failed write.
nx410::testing::CtlRun runCtlLimited(const QStringList& args, rlim_t bytes)
{
    QProcess limited;
    limited.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
    limited.setArguments(args);
    limited.setChildProcessModifier([bytes] {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    limited.start();
    limited.waitForFinished(30000);
    return {limited.exitStatus() == QProcess::NormalExit ? limited.exitCode() : -1,
            QString::fromUtf8(limited.readAllStandardOutput()), QString::fromUtf8(limited.readAllStandardError())};
}

// What a command said last on standard error (a platform notice may come before it).
std::string lastLine(const QString& err)
{
    const QStringList lines = err.split(QChar('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.last().toStdString();
}

QStringList allEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Under a file-size limit "new" fails with a message and leaves neither a torn file nor a
// temporary one, also when nothing ignored SIGXFSZ for it.
TEST_F(CtlFiles, NewUnderAFileSizeLimitFailsCleanly)
{
    const QString path = dir.filePath("site.okt");
    const QByteArray old = QByteArray(96, 'x') + QByteArray(200, 't');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QStringList before = allEntries(dir.path());
    const auto run = runCtlLimited({"new", "--force", "okt", path}, 100);
    EXPECT_EQ(run.exitCode, 2) << "killed by SIGXFSZ?";
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_EQ(contentsOf(path), old);
    EXPECT_EQ(allEntries(dir.path()), before);
}

// Each of the three programs turns a file-size limit into a failed write, however the shell
// that started it left SIGXFSZ: its help, written into a file the limit cuts short, ends the
// program normally instead of killing it.
TEST_F(CtlFiles, EveryProgramSurvivesAFileSizeLimit)
{
    for (const char* program : {"nx410ctl", "nx410-setup", "nx410-sim"}) {
        SCOPED_TRACE(program);
        const QString output = dir.filePath(QStringLiteral("%1.txt").arg(QLatin1String(program)));
        QProcess limited;
        limited.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QLatin1Char('/') + QLatin1String(program));
        limited.setArguments({"--help"});
        limited.setStandardOutputFile(output);
        limited.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        limited.start();
        ASSERT_TRUE(limited.waitForFinished(20000));
        EXPECT_EQ(limited.exitStatus(), QProcess::NormalExit) << "killed by signal " << limited.exitCode();
        EXPECT_LE(QFileInfo(output).size(), 16);
    }
}

// A file-size limit that lets nx410ctl program the transmitter but not append the journal's
// line: the success is told (exit 0, as the transmitter holds its settings) and so is the
// journal line that could not be written; the journal keeps no piece of it.
TEST_F(CtlFiles, ProgrammedUnderAFileSizeLimitTellsBothAndTearsNoLine)
{
    nx410::testing::ensureCoreApplication();
    const QString journal = dir.filePath("nx410/journal.csv");
    ASSERT_TRUE(QDir(dir.path()).mkpath("nx410"));
    // The journal a first run leaves, under no limit.
    const QString file = dir.filePath("site.okt");
    ASSERT_EQ(runCtl({"new", "okt", file}).exitCode, 0);
    nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const auto programOnce = [&](rlim_t limitBytes) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", dir.path());
        run.setProcessEnvironment(env);
        run.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + "/nx410ctl");
        run.setArguments({"program", file, "--again", "--port", sim.device(), "--speedup", "10"});
        run.setChildProcessModifier([limitBytes] {
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{limitBytes, limitBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        run.start();
        run.write("4821\n");
        run.closeWriteChannel();
        run.waitForFinished(30000);
        return nx410::testing::CtlRun{run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1,
                                      QString::fromUtf8(run.readAllStandardOutput()),
                                      QString::fromUtf8(run.readAllStandardError())};
    };
    const auto first = programOnce(RLIM_INFINITY);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QByteArray before = contentsOf(journal);
    ASSERT_TRUE(before.endsWith('\n'));

    // The limit at the journal's end (the append's first byte is refused) and a little beyond
    // it (the append is cut short).
    for (const rlim_t beyond : {rlim_t{0}, rlim_t{40}}) {
        SCOPED_TRACE(beyond);
        const auto limited = programOnce(static_cast<rlim_t>(before.size()) + beyond);
        EXPECT_EQ(limited.exitCode, 0) << "killed by SIGXFSZ? " << limited.err.toStdString();
        EXPECT_EQ(limited.out, nx410::text::kProgrammed + QStringLiteral("\n"));
        EXPECT_TRUE(limited.err.contains(nx410::kJournalNotWritten)) << limited.err.toStdString();
        EXPECT_EQ(contentsOf(journal), before);
    }
}

// "new" through a link named like a settings file writes only a settings file: a link to any
// other file is refused and that file stays as it was.
TEST_F(CtlFiles, NewThroughALinkWritesOnlyASettingsFile)
{
    const QString victim = dir.filePath("passwd");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root:x:0:0:root:/root:/bin/sh\n");
    }
    const QString link = dir.filePath("pw.okt");
    ASSERT_TRUE(QFile::link(victim, link));
    const auto run = runCtl({"new", "--force", "okt", link});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("dowiązanie"))) << run.err.toStdString();
    EXPECT_EQ(contentsOf(victim), "root:x:0:0:root:/root:/bin/sh\n");

    // A link to a settings file of the same system is followed, as before.
    const QString via = dir.filePath("via.okt");
    ASSERT_TRUE(QFile::link(good, via));
    EXPECT_EQ(runCtl({"new", "--force", "okt", via}).exitCode, 0);
    EXPECT_TRUE(QFileInfo(via).isSymLink());
}

// The sheet is saved as every other file: never over its own settings file, never into a
// FIFO (refused at once), and a write cut short by a file-size limit or a full disk keeps
// the old sheet byte for byte, with a non-zero exit and no temporary file.
TEST_F(CtlFiles, SheetIsSavedWholeOrNotAtAll)
{
    const QByteArray settings = contentsOf(good);
    const auto same = runCtl({"sheet", good, good});
    EXPECT_NE(same.exitCode, 0);
    EXPECT_EQ(contentsOf(good), settings);
    // Only a file named .pdf: the reason once after the name.
    const QString notPdf = dir.filePath("other.okt");
    const auto named = runCtl({"sheet", good, notPdf});
    EXPECT_EQ(named.exitCode, 2);
    EXPECT_EQ(lastLine(named.err),
              (QStringLiteral("nx410ctl sheet: ") + notPdf +
               QStringLiteral(": nazwa pliku musi kończyć się na .pdf. Zobacz 'nx410ctl sheet --help'."))
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(notPdf));
    const QString linked = dir.filePath("linked.pdf");
    ASSERT_TRUE(QFile::link(good, linked));
    EXPECT_NE(runCtl({"sheet", good, linked}).exitCode, 0);
    EXPECT_EQ(contentsOf(good), settings);

    const QString fifoPdf = dir.filePath("fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoPdf).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runCtl({"sheet", good, fifoPdf}).exitCode, 2);
    EXPECT_LT(timer.elapsed(), 20000);

    const QString pdf = dir.filePath("old.pdf");
    const QByteArray oldPdf = "%PDF-1.4 the old sheet\n";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldPdf);
    }
    const QStringList before = allEntries(dir.path());
    const auto limited = runCtlLimited({"sheet", good, pdf}, 4096);
    EXPECT_NE(limited.exitCode, 0) << "a sheet cut short reported success";
    EXPECT_NE(limited.exitCode, -1) << "killed by SIGXFSZ";
    EXPECT_EQ(lastLine(limited.err),
              (pdf + QStringLiteral(": plik byłby za duży (limit rozmiaru pliku)")).toStdString());
    EXPECT_EQ(contentsOf(pdf), oldPdf);
    EXPECT_EQ(allEntries(dir.path()), before);

    // A real full disk: a 64 KiB tmpfs in a mount namespace of the child's own.
    const QString script = QStringLiteral(
        "set -e; mount -t tmpfs -o size=64k tmpfs \"$1\"; printf '%s' \"$4\" > \"$1/old.pdf\"; cp \"$2\" \"$1/s.okt\"; "
        "dd if=/dev/zero of=\"$1/filler\" bs=4k 2>/dev/null || true; "
        "set +e; \"$3\" sheet \"$1/s.okt\" \"$1/old.pdf\"; echo \"exit=$?\"; cat \"$1/old.pdf\"; echo; ls -A \"$1\"");
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    QProcess full;
    full.start(QStringLiteral("unshare"),
               {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), disk,
                good, qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"),
                QString::fromLatin1(oldPdf.trimmed())});
    ASSERT_TRUE(full.waitForFinished(60000));
    const QString seen = QString::fromUtf8(full.readAllStandardOutput());
    if (full.exitCode() != 0 || !seen.contains(QStringLiteral("exit=")))
        GTEST_SKIP() << "no tmpfs can be mounted here: " << full.readAllStandardError().toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("exit=0"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QString::fromLatin1(oldPdf.trimmed()))) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral(".nx410-"))) << seen.toStdString();
}

// Output the user asked for and that could not be written is a failure, not a success.
TEST_F(CtlFiles, OutputThatCannotBeWrittenFails)
{
    for (const QStringList& args : {QStringList{"encode", good}, QStringList{"show", good}, QStringList{"--help"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"), args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_NE(p.exitCode(), 0);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("standardowe wyjście"))) << said.toStdString();
        // The system's reason in Polish, as a reason alone after the name.
        EXPECT_TRUE(said.contains(QStringLiteral("standardowe wyjście: brak miejsca na dysku\n")))
            << said.toStdString();
    }
}

// The journal copied to an output that takes nothing (a full disk, a file-size limit below the
// journal's size) is a failure with the system's reason, as every other output is, not a silent
// exit 0.
TEST_F(CtlFiles, TheJournalThatCannotBeWrittenFails)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data/nx410")));
    QFile journal(dir.filePath(QStringLiteral("data/nx410/journal.csv")));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("time,action,file,system,transmitter,version,result,message,blocks,record\r\n");
    for (int i = 0; i < 2000; ++i)
        journal.write("2026-12-15T06:10:42+01:00,okt,hala.okt,0,017,D4,ok,Parametry,01 FF,0100\r\n");
    journal.close();
    constexpr rlim_t kLimit = 64 * 1024; // below the copy's size, above the register's own needs
    ASSERT_GT(QFileInfo(journal).size(), qint64(kLimit));
    const auto nx410ctlJournal = [&](const QString& output, rlim_t limit) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(output);
        p.setChildProcessModifier([limit] {
            const rlimit r{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        });
        p.start(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"), {QStringLiteral("journal")});
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    // The first run reads the journal into the register; it copies well.
    ASSERT_EQ(nx410ctlJournal(QStringLiteral("/dev/null"), RLIM_INFINITY), std::make_pair(0, QString()));
    struct Case {
        const char* what;
        QString output;
        rlim_t limit;
        QString reason;
    };
    const Case cases[] = {
        {"a full disk", QStringLiteral("/dev/full"), RLIM_INFINITY, QStringLiteral("brak miejsca na dysku")},
        {"a file-size limit", dir.filePath(QStringLiteral("copy.csv")), kLimit,
         QStringLiteral("plik byłby za duży (limit rozmiaru pliku)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nx410ctlJournal(c.output, c.limit),
                  std::make_pair(2, QStringLiteral("nx410ctl: standardowe wyjście: %1\n").arg(c.reason)));
    }
}

// A trace that cannot be written (a file-size limit at its end here, a full disk alike) is said
// on standard error with the trace's name and the system's reason; the action goes on and ends
// with its own status (the transmitter was programmed: 0). Smaller files (the port's lock) are
// still written under the limit.
TEST_F(CtlFiles, ATraceThatCannotBeWrittenIsSaid)
{
    nx410::testing::ensureCoreApplication();
    nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    // Room under the limit for the register's own few pages.
    constexpr rlim_t kLimit = 1024 * 1024;
    const QByteArray earlier = QByteArray(kLimit - 1, 'x') + '\n'; // an earlier run's lines
    {
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(earlier), qint64(kLimit));
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    run.setProcessEnvironment(env);
    run.setProgram(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"));
    run.setArguments({"program", good, "--port", sim.device(), "--speedup", "10", "--trace", trace});
    run.setChildProcessModifier([] {
        const rlimit r{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &r);
    });
    run.start();
    run.write("4821\n");
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(30000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("zaprogramowane poprawnie"))) << out.toStdString();
    EXPECT_TRUE(err.contains(
        QStringLiteral("nx410ctl: uwaga: nie zapisano śladu łącza: %1: plik byłby za duży (limit rozmiaru pliku)\n")
            .arg(trace)))
        << err.toStdString();
    EXPECT_EQ(contentsOf(trace), earlier);
}

// The system's reasons for a file that cannot be read come in Polish, after the name and
// nothing glued to them.
TEST_F(CtlFiles, FileErrorsGiveTheSystemsReasonInPolish)
{
    const QString missing = dir.filePath("missing.okt");
    const auto run = runCtl({"encode", missing});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, QStringLiteral("nx410ctl: ") + missing + QStringLiteral(": nie ma takiego pliku ani folderu\n"));
    const QString inMissingFolder = dir.filePath("no/such/site.okt");
    const auto made = runCtl({"new", "okt", inMissingFolder});
    EXPECT_EQ(made.exitCode, 2);
    EXPECT_EQ(made.err,
              QStringLiteral("nx410ctl: ") + inMissingFolder + QStringLiteral(": nie ma takiego pliku ani folderu\n"));
}

// --trace takes a regular file or a new one; a FIFO is refused before anything starts.
TEST_F(CtlFiles, TraceTakesOnlyARegularOrNewFile)
{
    QElapsedTimer timer;
    timer.start();
    const auto run = runCtl({"program", good, "--port", "/dev/nx410-no-such-port", "--trace", fifo}, "1234\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(run.err.contains(QStringLiteral("to nie jest zwykły plik"))) << run.err.toStdString();

    const QString fresh = dir.filePath("new-trace.txt");
    const auto made = runCtl({"program", good, "--port", "/dev/nx410-no-such-port", "--trace", fresh}, "1234\n");
    EXPECT_EQ(made.exitCode, 1) << made.err.toStdString();
    EXPECT_TRUE(QFile::exists(fresh));
}

// A file whose name is Latin-2 bytes, not UTF-8 (as a folder copied from an old Windows
// machine may give): shown, encoded and programmed from by that exact name. Writing to such a
// name is refused (exit 2) and creates nothing.
TEST_F(CtlFiles, NamesThatAreNotUtf8)
{
    const QByteArray folderBytes = QFile::encodeName(dir.path());
    const QByteArray name = folderBytes + "/obiekt-\xb3.okt"; // 0xB3 is "ł" in ISO 8859-2
    {
        const QByteArray record = contentsOf(good);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, record.constData(), static_cast<size_t>(record.size())), record.size());
        ::close(fd);
    }
    auto shell = [](const QByteArray& command) {
        FILE* p = ::popen(command.constData(), "r");
        QByteArray out;
        char buffer[4096];
        size_t n = 0;
        while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, static_cast<qsizetype>(n));
        const int status = p ? ::pclose(p) : -1;
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
    };
    const QByteArray ctl = QFile::encodeName(qEnvironmentVariable("NX410_BIN_DIR")) + "/nx410ctl";
    const auto shown = shell("'" + ctl + "' show '" + name + "' 2>&1");
    EXPECT_EQ(shown.first, 0) << shown.second.toStdString();
    EXPECT_TRUE(shown.second.startsWith("numer_systemu = "));
    EXPECT_EQ(shell("'" + ctl + "' encode '" + name + "'").second, runCtl({"encode", good}).out.toUtf8());

    // An error about such a file names it as given, not as some other path.
    const QByteArray fifoName = folderBytes + "/rura-\xb3.okt";
    ASSERT_EQ(::mkfifo(fifoName.constData(), 0600), 0);
    const auto refused = shell("'" + ctl + "' show '" + fifoName + "' 2>&1");
    EXPECT_EQ(refused.first, 2);
    EXPECT_TRUE(refused.second.startsWith("nx410ctl: " + folderBytes + "/rura-")) << refused.second.toStdString();
    EXPECT_FALSE(refused.second.contains("/proc/")) << refused.second.toStdString();

    const QByteArray fresh = folderBytes + "/nowy-\xb3.okt";
    const auto created = shell("'" + ctl + "' new okt '" + fresh + "' 2>&1");
    EXPECT_EQ(created.first, 2) << created.second.toStdString();
    struct stat st {};
    EXPECT_NE(::stat(fresh.constData(), &st), 0);
    ::unlink(name.constData()); // Qt's own clean-up cannot name them
    ::unlink(fifoName.constData());
}

// The name mapping itself: every byte string survives the way through text and back, and
// valid UTF-8 reads as the text it is.
TEST(CtlFileNames, EveryByteStringRoundTrips)
{
    const QByteArray cases[] = {
        "plain.okt",
        "zażółć.okt", // valid UTF-8
        "\xb3\xf3\xbf.okt", // Latin-2
        "\xc3", // a sequence cut short
        "\xe2\x82", // another
        "\xc0\xaf", // an overlong "/"
        "\xed\xa0\x80", // a UTF-16 surrogate written as UTF-8
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "\xf0\x9f\x93\xa1 radio.okt", // outside the BMP
        "\xff\xfe",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString text = nx410::ctl::argumentFromNative(bytes);
        EXPECT_EQ(nx410::ctl::nativeName(text), bytes);
    }
    EXPECT_EQ(nx410::ctl::argumentFromNative("zażółć.okt"), QStringLiteral("zażółć.okt"));
    EXPECT_EQ(nx410::ctl::argumentFromNative("\xf0\x9f\x93\xa1"), QString::fromUtf8("\xf0\x9f\x93\xa1"));
}

} // namespace

// `journal` prints the register as journal.csv holds it: today's journal, read in once, byte for
// byte (a byte that is not UTF-8 included), a damaged line named and left out; later the journal
// file is not needed. A FIFO, a folder or a link in the journal's place is refused at once, with
// the reason other files give, and not taken as read.
TEST(CtlJournal, PrintsTheJournalAsStoredAndRefusesWhatIsNotAFile)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("nx410")));
    const QString journal = data.filePath(QStringLiteral("nx410/journal.csv"));
    auto run = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("NX410_BIN_DIR") + QStringLiteral("/nx410ctl"), {QStringLiteral("journal")});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(10000)) << "nx410ctl journal hung";
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        return std::make_tuple(p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()));
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };

    QByteArray stored = "time,action,file,system,transmitter,version,result,message,blocks,record\r\n";
    for (int i = 0; i < 3000; ++i) // larger than any one piece of the copy
        stored += "2026-12-15T06:10:42+01:00,okt,h\xB3la.okt,0,017,D4,ok,Parametry,01 FF,0100\r\n";

    // A link, a FIFO or a folder where the journal should be: refused, and read once it is a file.
    const QString elsewhere = data.filePath(QStringLiteral("elsewhere.csv"));
    write(elsewhere, stored);
    const QByteArray native = QFile::encodeName(journal);
    for (const auto& c : nx410::testing::notRegularFiles()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(nx410::testing::makeNotAFile(c, journal, elsewhere), 0);
        const auto [refusedCode, refusedOut, refusedErr] = run();
        EXPECT_EQ(refusedCode, 2);
        EXPECT_TRUE(refusedOut.isEmpty());
        EXPECT_EQ(refusedErr, QStringLiteral("nx410ctl: ") + journal + QStringLiteral(": to nie jest zwykły plik\n"));
        ASSERT_EQ(::remove(native.constData()), 0);
    }

    write(journal, stored + "no line end \xFF");
    const auto [code, out, err] = run();
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(out, stored);
    EXPECT_TRUE(err.contains(QStringLiteral("3002"))) << "the damaged line is named: " << err.toStdString();

    // Read once: the register holds it now, with or without the file.
    ASSERT_TRUE(QFile::remove(journal));
    const auto [againCode, againOut, againErr] = run();
    EXPECT_EQ(againCode, 0) << againErr.toStdString();
    EXPECT_EQ(againOut, stored);
    EXPECT_TRUE(againErr.isEmpty()) << againErr.toStdString();
}
