// nx410ctl and the files it is given: only regular files are read or written, never a FIFO,
// a device or a folder (and nothing blocks on one); "new" writes only a file of its own
// system; a write cut short leaves the old file as it was; output that cannot be written is
// an error; a file name that is not UTF-8 still names its file.

#include "ctl/ctl_run.h"
#include "ctl/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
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
            EXPECT_TRUE(run.err.contains(QStringLiteral("not a regular file"))) << run.err.toStdString();
            EXPECT_EQ(run.out, "");
        }
        SCOPED_TRACE(path.toStdString());
        const auto program = runCtl({"program", path, "--port", "/dev/nx410-no-such-port"}, "1234\n");
        EXPECT_EQ(program.exitCode, 2);
        EXPECT_EQ(program.out, "") << "the port is not even tried";
    }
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
        {fifo, "not a regular file"},
        {device, "not a regular file"},
        {folder, "not a regular file"},
        {vis, "ends in .okt"},
        {bare, "ends in .okt"},
        {QStringLiteral("/dev/null"), "ends in .okt"},
    };
    // A reader on the FIFO would see anything written into it.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto run = runCtl({"new", "okt", c.path});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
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
    limited.setArguments({"new", "okt", path});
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
        << "a temporary file was left: " << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();

    ASSERT_EQ(runCtl({"new", "okt", path}).exitCode, 0);
    const QByteArray now = contentsOf(path);
    EXPECT_EQ(now.size(), old.size());
    EXPECT_EQ(now.left(96), contentsOf(good));
    EXPECT_TRUE(now.endsWith("tail kept"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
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
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("standard output")));
    }
}

// --trace takes a regular file or a new one; a FIFO is refused before anything starts.
TEST_F(CtlFiles, TraceTakesOnlyARegularOrNewFile)
{
    QElapsedTimer timer;
    timer.start();
    const auto run = runCtl({"program", good, "--port", "/dev/nx410-no-such-port", "--trace", fifo}, "1234\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(run.err.contains(QStringLiteral("not a regular file"))) << run.err.toStdString();

    const QString fresh = dir.filePath("new-trace.txt");
    const auto made = runCtl({"program", good, "--port", "/dev/nx410-no-such-port", "--trace", fresh}, "1234\n");
    EXPECT_EQ(made.exitCode, 1) << made.err.toStdString();
    EXPECT_TRUE(QFile::exists(fresh));
}

// A file whose name is Latin-2 bytes, not UTF-8 ("obiekt-ł.okt" as a Windows folder copied
// over might give): created, listed and encoded by that exact name.
TEST_F(CtlFiles, NamesThatAreNotUtf8)
{
    const QByteArray folderBytes = QFile::encodeName(dir.path());
    const QByteArray name = folderBytes + "/obiekt-\xb3.okt"; // 0xB3 is "ł" in ISO 8859-2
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
    const auto created = shell("'" + ctl + "' new okt '" + name + "' 2>&1");
    EXPECT_EQ(created.first, 0) << created.second.toStdString();
    struct stat st {};
    EXPECT_EQ(::stat(name.constData(), &st), 0) << "the file does not have the exact name given";
    const auto shown = shell("'" + ctl + "' show '" + name + "' 2>&1");
    EXPECT_EQ(shown.first, 0) << shown.second.toStdString();
    EXPECT_TRUE(shown.second.startsWith("Nr_sys_okt="));
    EXPECT_EQ(shell("'" + ctl + "' encode '" + name + "'").second, runCtl({"encode", good}).out.toUtf8());
    ::unlink(name.constData()); // Qt's own clean-up cannot name it
}

// The name mapping itself: every byte string survives the way through text and back, and
// valid UTF-8 reads as the text it is.
TEST(CtlFileNames, EveryByteStringRoundTrips)
{
    const QByteArray cases[] = {
        "plain.okt",
        "zażółć.okt",                // valid UTF-8
        "\xb3\xf3\xbf.okt",          // Latin-2
        "\xc3",                      // a sequence cut short
        "\xe2\x82",                  // another
        "\xc0\xaf",                  // an overlong "/"
        "\xed\xa0\x80",              // a UTF-16 surrogate written as UTF-8
        "\xf4\x90\x80\x80",          // beyond U+10FFFF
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
