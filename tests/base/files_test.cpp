// Files are only files: the readers open nothing but regular files and never wait on a FIFO;
// a save replaces the file in one step, so a save cut short (a file-size limit, a full disk, a
// failing write) leaves the old file byte for byte and no temporary file behind.

#include "link/clock.h"
#include "base/codepage.h"
#include "base/errors.h"
#include "base/files.h"
#include "link/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nx410 {
namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray bytesOf(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    void makeFifo(const QString& name) const
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
    }

    QTemporaryDir dir;
};

// Old contents with a tail longer than the record, so that an in-place write cut short would
// leave new bytes in front of old ones.
const QByteArray kOld = QByteArray(120, 'o') + QByteArray(80, 't');
const QByteArray kRecord(92, 'n');

TEST_F(Files, ReadersTakeOnlyRegularFilesAndNeverWait)
{
    put(QStringLiteral("plain.dec"), kOld);
    makeFifo(QStringLiteral("fifo.dec"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.dec")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("plain.dec")), path(QStringLiteral("link.dec"))));

    EXPECT_EQ(files::readRegularFile(path(QStringLiteral("plain.dec"))), kOld);
    EXPECT_EQ(files::readRegularFile(path(QStringLiteral("plain.dec")), 92), kOld.left(92));
    EXPECT_EQ(files::readRegularFile(path(QStringLiteral("link.dec")), 5), kOld.left(5));
    for (const char* name : {"fifo.dec", "folder.dec", "missing.dec"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(files::readRegularFile(path(QLatin1String(name)), 92), FileError);
        EXPECT_FALSE(files::isRegularFile(path(QLatin1String(name))));
    }
    EXPECT_THROW(files::readRegularFile(QStringLiteral("/dev/null"), 92), FileError);
}

TEST_F(Files, OutputGoesOnlyToARegularOrANewFile)
{
    put(QStringLiteral("old.txt"), "old\n");
    makeFifo(QStringLiteral("fifo.txt"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere/x")), path(QStringLiteral("dangling.txt"))));
    EXPECT_TRUE(files::isRegularOrNew(path(QStringLiteral("old.txt"))));
    EXPECT_TRUE(files::isRegularOrNew(path(QStringLiteral("new.txt"))));
    for (const char* name : {"fifo.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(files::isRegularOrNew(path(QLatin1String(name))));
        EXPECT_THROW(files::openForAppend(path(QLatin1String(name))), FileError);
    }
    EXPECT_FALSE(files::isRegularOrNew(dir.path()));
    EXPECT_THROW(Trace{path(QStringLiteral("fifo.txt"))}, FileError);
    EXPECT_THROW(files::openForAppend(QStringLiteral("/dev/null")), FileError);

    auto file = files::openForAppend(path(QStringLiteral("old.txt")));
    file->write("more\n");
    file.reset();
    EXPECT_EQ(bytesOf(QStringLiteral("old.txt")), "old\nmore\n");
}

TEST_F(Files, ARecordSaveKeepsTheTailPermissionsAndLinks)
{
    put(QStringLiteral("long.dec"), kOld);
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("long.dec"))).constData(), 0640), 0);
    files::saveRecordAtomically(path(QStringLiteral("long.dec")), kRecord);
    EXPECT_EQ(bytesOf(QStringLiteral("long.dec")), kRecord + kOld.mid(kRecord.size()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("long.dec"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    files::saveRecordAtomically(path(QStringLiteral("new.dec")), kRecord);
    EXPECT_EQ(bytesOf(QStringLiteral("new.dec")), kRecord);

    put(QStringLiteral("short.dec"), "abc");
    files::saveRecordAtomically(path(QStringLiteral("short.dec")), kRecord);
    EXPECT_EQ(bytesOf(QStringLiteral("short.dec")), kRecord);

    // Saving through a link replaces the file it names; the link stays a link.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("long.dec")), path(QStringLiteral("via.dec"))));
    const QByteArray other(92, 'x');
    files::saveRecordAtomically(path(QStringLiteral("via.dec")), other);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("via.dec"))).isSymLink());
    EXPECT_EQ(bytesOf(QStringLiteral("long.dec")), other + kOld.mid(92));

    EXPECT_EQ(entries(), (QStringList{"long.dec", "new.dec", "short.dec", "via.dec"}));
}

TEST_F(Files, ASaveIntoSomethingThatIsNoRegularFileWritesNothing)
{
    makeFifo(QStringLiteral("fifo.dec"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.dec")));
    for (const QString& target : {path(QStringLiteral("fifo.dec")), path(QStringLiteral("folder.dec")),
                                  path(QStringLiteral("missing/x.dec")), QStringLiteral("/dev/full")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_THROW(files::saveRecordAtomically(target, kRecord), FileError);
    }
    EXPECT_EQ(entries(), (QStringList{"fifo.dec", "folder.dec"}));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("fifo.dec"))).exists());
}

// A link is followed only to a file of its own kind: a link named pw.dec that names a file of
// another kind (a system file, a document) is refused and that file stays as it was.
TEST_F(Files, ASaveThroughALinkWritesOnlyAFileOfTheLinksKind)
{
    put(QStringLiteral("passwd"), "root:x:0:0\n");
    put(QStringLiteral("notes.txt"), "notes\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("passwd")), path(QStringLiteral("pw.dec"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("notes.txt")), path(QStringLiteral("n.dec"))));
    for (const char* link : {"pw.dec", "n.dec"}) {
        SCOPED_TRACE(link);
        EXPECT_THROW(files::saveRecordAtomically(path(QLatin1String(link)), kRecord), FileError);
    }
    EXPECT_EQ(bytesOf(QStringLiteral("passwd")), "root:x:0:0\n");
    EXPECT_EQ(bytesOf(QStringLiteral("notes.txt")), "notes\n");
    EXPECT_EQ(entries(), (QStringList{"n.dec", "notes.txt", "passwd", "pw.dec"}));

    // The output check says the same before anything is drawn: the kind of the file named.
    put(QStringLiteral("site.okt"), kOld);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("site.okt")), path(QStringLiteral("sheet.pdf"))));
    EXPECT_THROW(files::requireOutputOfKind(path(QStringLiteral("sheet.pdf")), QStringLiteral("pdf")), FileError);
    EXPECT_THROW(files::requireOutputOfKind(path(QStringLiteral("site.okt")), QStringLiteral("pdf")), FileError);
    EXPECT_NO_THROW(files::requireOutputOfKind(path(QStringLiteral("new.PDF")), QStringLiteral("pdf")));
    EXPECT_TRUE(files::sameFile(path(QStringLiteral("sheet.pdf")), path(QStringLiteral("site.okt"))));
    EXPECT_FALSE(files::sameFile(path(QStringLiteral("passwd")), path(QStringLiteral("site.okt"))));
}

// What an attacker could lay in a save's way: a chain of links that ends on a file of another
// kind, a link that leads nowhere (the save would make a file somewhere else) and a link to a
// folder. Each is refused and nothing is written or made, by the record save and the whole-file
// save alike; a chain that ends on a file of the right kind is saved through.
TEST_F(Files, ASaveThroughALinkChainDanglingLinkOrFolderLinkIsRefused)
{
    put(QStringLiteral("notes.txt"), "notes\n");
    put(QStringLiteral("real.dec"), kOld);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.dec")));
    const struct {
        const char* name;
        const char* to;
    } links[] = {
        {"chain.dec", "middle.dec"}, {"middle.dec", "notes.txt"}, // chain to another kind
        {"via.txt", "notes.txt"},    {"indirect.dec", "via.txt"}, // chain through another name
        {"gone.dec", "missing.txt"}, {"gone2.dec", "missing.dec"}, // dangling
        {"dir.dec", "folder.dec"},   {"ok.dec", "okmiddle.txt"},   {"okmiddle.txt", "real.dec"},
    };
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(path(QLatin1String(l.to)), path(QLatin1String(l.name))));
    const QStringList before = entries();
    for (const char* name : {"chain.dec", "middle.dec", "indirect.dec", "gone.dec", "gone2.dec", "dir.dec"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(files::saveRecordAtomically(path(QLatin1String(name)), kRecord), FileError);
        EXPECT_THROW(files::saveAtomically(path(QLatin1String(name)), kRecord), FileError);
    }
    EXPECT_EQ(bytesOf(QStringLiteral("notes.txt")), "notes\n");
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QDir(path(QStringLiteral("folder.dec"))).isEmpty());

    // Ends on a settings file of its own kind: saved there, the links kept.
    files::saveRecordAtomically(path(QStringLiteral("ok.dec")), kRecord);
    EXPECT_EQ(bytesOf(QStringLiteral("real.dec")), kRecord + kOld.mid(92));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("ok.dec"))).isSymLink());
    EXPECT_EQ(entries(), before);
}

// A save killed part way (SIGKILL) leaves its temporary file; the next save of the same file
// removes it. A save still running keeps its own (it holds a lock on it), and temporary files
// of other files are not touched.
TEST_F(Files, TemporaryFilesOfAKilledSaveGoAtTheNextSave)
{
    put(QStringLiteral("site.dec"), kOld);
    put(QStringLiteral(".other.dec.nx410-abc123"), "someone else's");
    const QString target = path(QStringLiteral("site.dec"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save that stops for good in its first write.
        files::saveRecordAtomically(target, kRecord, [](int, const char*, size_t) -> ssize_t {
            ::pause();
            return -1;
        });
        ::_exit(0);
    }
    // Wait until its temporary file exists, then look at it while that save still runs.
    QStringList during;
    for (int i = 0; i < 500 && during.size() < 3; ++i) {
        ::usleep(10000);
        during = entries();
    }
    ASSERT_EQ(during.size(), 3) << during.join(' ').toStdString();
    files::saveRecordAtomically(path(QStringLiteral("site.dec")), kRecord);
    EXPECT_EQ(entries().size(), 3) << "the running save's temporary file was taken away";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    const QByteArray again(92, 'a');
    files::saveRecordAtomically(target, again);
    EXPECT_EQ(bytesOf(QStringLiteral("site.dec")), again + kOld.mid(92));
    EXPECT_EQ(entries(), (QStringList{".other.dec.nx410-abc123", "site.dec"}));
}

// Writes that fail part way, as a full disk or a broken device makes them fail.
TEST_F(Files, AFailingWriteLeavesTheOldFileByteForByte)
{
    const struct {
        const char* name;
        int error;
        qsizetype acceptFirst; // bytes written before the failure
    } cases[] = {
        {"disk full at once", ENOSPC, 0},
        {"disk full after a few bytes", ENOSPC, 50},
        {"input/output error", EIO, 10},
        {"a write that makes no progress", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(QStringLiteral("site.dec"), kOld);
        qsizetype written = 0;
        const files::Writer failing = [&](int fd, const char* data, size_t size) -> ssize_t {
            if (written < c.acceptFirst) {
                const auto n = ::write(fd, data, std::min(size, static_cast<size_t>(c.acceptFirst - written)));
                written += n;
                return n;
            }
            errno = c.error;
            return c.error ? -1 : 0;
        };
        try {
            files::saveRecordAtomically(path(QStringLiteral("site.dec")), kRecord, failing);
            ADD_FAILURE() << "the save did not fail";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.text().contains(path(QStringLiteral("site.dec")))) << e.text().toStdString();
        }
        EXPECT_EQ(bytesOf(QStringLiteral("site.dec")), kOld);
        EXPECT_EQ(entries(), QStringList{"site.dec"});
    }
}

// Runs `body` in a child process and gives its exit status (77: the child could not set up).
int inChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A file-size limit below the new file's size: the write stops with EFBIG part way.
TEST_F(Files, ASaveCutShortByAFileSizeLimitLeavesTheOldFile)
{
    put(QStringLiteral("site.dec"), kOld);
    const QString target = path(QStringLiteral("site.dec"));
    const int status = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 77;
        try {
            files::saveRecordAtomically(target, kRecord);
            return 1; // saved although the limit forbids it
        } catch (const FileError& e) {
            return e.text().contains(QLatin1String("large")) || e.text().contains(QString::fromUtf8("duży")) ? 0 : 2;
        }
    });
    ASSERT_NE(status, 77) << "setrlimit failed";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytesOf(QStringLiteral("site.dec")), kOld);
    EXPECT_EQ(entries(), QStringList{"site.dec"});
}

// A real full disk: a tiny tmpfs of our own (a mount namespace of the child's own), filled up
// but for the old file. Skipped where mounting is not allowed; the injected failures above
// cover the same path everywhere.
TEST_F(Files, ASaveOntoAFullDiskLeavesTheOldFile)
{
    const QByteArray mountPoint = QFile::encodeName(path(QStringLiteral("disk")));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(mountPoint)));
    const int status = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            return 77;
        const QString target = QFile::decodeName(mountPoint) + QStringLiteral("/site.dec");
        QFile old(target);
        if (!old.open(QIODevice::WriteOnly) || old.write(kOld) != kOld.size() || !old.flush())
            return 3;
        old.close();
        QFile filler(QFile::decodeName(mountPoint) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return 3;
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size() && filler.flush()) {}
        filler.close();
        try {
            files::saveRecordAtomically(target, kRecord);
            return 1;
        } catch (const FileError&) {
        }
        QFile check(target);
        if (!check.open(QIODevice::ReadOnly) || check.readAll() != kOld)
            return 4;
        // Nothing else is left on the disk: no temporary file.
        return QDir(QFile::decodeName(mountPoint)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
                QStringList({"filler", "site.dec"})
            ? 0
            : 5;
    });
    if (status == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(status, 0);
}

TEST(Speedup, OnlySaneFactorsAreTaken)
{
    const struct {
        const char* text;
        std::optional<double> factor;
    } cases[] = {
        {"1", 1.0},     {"10", 10.0},  {"4.5", 4.5}, {"1000", 1000.0}, {" 5 ", 5.0}, {"nan", {}},
        {"inf", {}},    {"-inf", {}},  {"1e-7", {}}, {"0", {}},        {"-5", {}},   {"0.5", {}},
        {"1000.5", {}}, {"1e308", {}}, {"fast", {}}, {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseSpeedup(QString::fromLatin1(c.text)), c.factor);
    }
}

// The code page by table gives what the system converter gives, for every byte and every
// character, and for a text that mixes characters it has and characters it lacks.
TEST(CodePage, TableAgreesWithTheSystemConverter)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        QStringDecoder decoder("windows-1250", QStringConverter::Flag::Stateless);
        ASSERT_EQ(fromCp1250(one), decoder.decode(one)) << b;
    }
    const auto bySystem = [](const QString& text) {
        QStringEncoder encoder("windows-1250", QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (bytes.size() != text.size()) {
            bytes.clear();
            for (QChar c : text) {
                QStringEncoder one("windows-1250", QStringConverter::Flag::Stateless);
                const QByteArray b = one.encode(QString(c));
                bytes.append(b.size() == 1 ? b[0] : '?');
            }
        }
        return bytes;
    };
    for (int u = 0; u < 0x10000; ++u) {
        const QString text(QChar(static_cast<char16_t>(u)));
        ASSERT_EQ(toCp1250(text), bySystem(text)) << std::hex << u;
    }
    for (const QString& text : {QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("158.9625"), QStringLiteral("a€b"),
                                QStringLiteral("a\u4E2Db\u200Bc"), QString::fromUcs4(U"x\U0001F600y")})
        EXPECT_EQ(toCp1250(text), bySystem(text)) << text.toStdString();
}

} // namespace
} // namespace nx410
