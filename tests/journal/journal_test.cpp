// The journal's lines and file: CSV as spreadsheets read it, the header once, whole lines
// flushed, damaged lines skipped, and a journal that cannot be written reported, not thrown.

#include "journal/journal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// Tests the journal in two layers: the functions that turn an entry into one line of text and
// back, and the Journal object that appends such lines to a file and reads them again. Many tests
// start from one sample entry, change the field in question and compare what is read back with
// what went in. The file tests each work in their own temporary folder, so they share nothing on
// disk. The printing overload lets a failed comparison show a QString as readable text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace nx410 {
namespace {

// Written out instead of built from journalColumns(), so a renamed or reordered column makes a
// test fail.
const QString kHeader = QStringLiteral("time,action,file,system,transmitter,version,result,message,blocks,record");

// The clock reading stays 06:10:42 whatever the offset, so different offsets give different
// instants with the same digits.
QDateTime at(int offsetSeconds) { return QDateTime(QDate(2026, 12, 15), QTime(6, 10, 42), QTimeZone(offsetSeconds)); }

// No field holds a comma, quote or line break, so the resulting line has no quoting and tests can
// cut or replace pieces of it as plain text.
JournalEntry sample()
{
    JournalEntry e;
    e.time = at(3600);
    e.action = QStringLiteral("okt");
    e.file = QStringLiteral("hala.okt");
    e.system = QStringLiteral("0");
    e.transmitter = QStringLiteral("017");
    e.version = QStringLiteral("D4");
    e.result = JournalResult::Ok;
    e.message = QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!");
    e.blocks = QStringLiteral("01 FF 1C CA A0 0C 50 10 03 00");
    e.record = QByteArray::fromHex("0100010241");
    return e;
}

// The parent folder must exist, since QFile makes none. A failed ASSERT leaves only this helper:
// the calling test is marked failed but goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(JournalLine, ColumnsAndHeader)
{
    EXPECT_EQ(journalColumns().join(QChar(',')), kHeader);
    EXPECT_EQ(
        journalLine(sample()),
        QStringLiteral("2026-12-15T06:10:42+01:00,okt,hala.okt,0,017,D4,ok,"
                       "Parametry pracy NX410 zaprogramowane poprawnie !!!,01 FF 1C CA A0 0C 50 10 03 00,0100010241"));
}

TEST(JournalLine, TimeKeepsItsOffset)
{
    EXPECT_EQ(formatJournalTime(at(0)), QStringLiteral("2026-12-15T06:10:42+00:00"));
    // The offset is -12600 seconds, three and a half hours west, so the minutes of the offset must
    // be written too.
    EXPECT_EQ(formatJournalTime(at(-(3 * 3600 + 1800))), QStringLiteral("2026-12-15T06:10:42-03:30"));
    EXPECT_EQ(formatJournalTime(at(2 * 3600)), QStringLiteral("2026-12-15T06:10:42+02:00"));
}

TEST(JournalLine, QuotingAsSpreadsheetsReadIt)
{
    const struct {
        const char* file;
        const char* field; // as it stands in the line
    } cases[] = {
        {"plain.okt", "plain.okt"},
        {"hala 3, \"stara\".okt", "\"hala 3, \"\"stara\"\".okt\""},
        {"a\"b.vis", "\"a\"\"b.vis\""},
        {"przecinek,.dec", "\"przecinek,.dec\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        JournalEntry e = sample();
        e.file = QString::fromUtf8(c.file);
        const QString line = journalLine(e);
        // The columns on both sides belong to the expected prefix, so stray text after a closing
        // quote fails too. For the empty name the line must read okt,,0 with nothing between the
        // commas.
        EXPECT_TRUE(line.startsWith(QStringLiteral("2026-12-15T06:10:42+01:00,okt,") + QString::fromUtf8(c.field) +
                                    QStringLiteral(",0,017,")))
            << line.toStdString();
        const auto back = parseJournalLine(line);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, e);
    }
}

TEST(JournalLine, LineBreaksBecomeBlanks)
{
    JournalEntry e = sample();
    e.result = JournalResult::Failed;
    // The run \r\r\n comes back as a single blank while the blanks leading the text are kept, so
    // neither one blank per character nor trimming would pass.
    e.message = QStringLiteral("                        Brak komunikacji z NX410 !!!\r\r\n"
                               "Sprawdź połączenie i ustaw nadajnik w tryb programowania !");
    e.file = QStringLiteral("dwa\nwiersze.okt");
    const QString line = journalLine(e);
    EXPECT_FALSE(line.contains(QChar('\n')));
    EXPECT_FALSE(line.contains(QChar('\r')));
    const auto back = parseJournalLine(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->message,
              QStringLiteral("                        Brak komunikacji z NX410 !!! "
                             "Sprawdź połączenie i ustaw nadajnik w tryb programowania !"));
    EXPECT_EQ(back->file, QStringLiteral("dwa wiersze.okt"));
}

TEST(JournalLine, BlocksMaskedByteByByte)
{
    const Block block{0x00, 0x00, 0x00, 0x00, 0x55, 0x00, 0x8C, 0x4C, 0xCC, 0x2C};
    EXPECT_EQ(formatBlock(block, 0), QStringLiteral("00 00 00 00 55 00 8C 4C CC 2C"));
    // Bit i of the mask hides byte i, counted from zero: 0x3C0 has bits 6 to 9 set, so the last
    // four bytes, 8C 4C CC 2C, become asterisks.
    EXPECT_EQ(formatBlock(block, 0x3C0), QStringLiteral("00 00 00 00 55 00 ** ** ** **"));
    EXPECT_EQ(formatBlock(block, 0x001), QStringLiteral("** 00 00 00 55 00 8C 4C CC 2C"));
    EXPECT_EQ(formatBlock(Block{0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5, 6, 7}, 0),
              QStringLiteral("AB CD EF 01 02 03 04 05 06 07"));
}

TEST(JournalLine, DamagedLinesAreNotEntries)
{
    const QString good = journalLine(sample());
    ASSERT_TRUE(parseJournalLine(good).has_value());
    // The header has the right number of columns, so it must be refused for its contents.
    // QByteArray::fromHex skips characters that are not hex, so 01000102ZZ would pass as four
    // bytes without a separate check.
    const QStringList damaged = {
        kHeader,
        good.left(good.lastIndexOf(QChar(','))), // a column short
        good + QStringLiteral(",extra"), // a column too many
        QStringLiteral("\"2026-12-15T06:10:42+01:00,okt,a,0,017,D4,ok,m,b,00"), // a quote never closed
        QStringLiteral("2026-12-15T06:10:42+01:00,okt,a\"b,0,017,D4,ok,m,b,00"), // a quote inside a field
        QString(good).replace(QStringLiteral("2026-12-15T06:10:42+01:00"), QStringLiteral("wczoraj")),
        QString(good).replace(QStringLiteral(",okt,"), QStringLiteral(",xyz,")),
        QString(good).replace(QStringLiteral(",ok,"), QStringLiteral(",maybe,")),
        QString(good).replace(QStringLiteral("0100010241"), QStringLiteral("010001024")), // odd hex
        QString(good).replace(QStringLiteral("0100010241"), QStringLiteral("01000102ZZ")), // not hex
        QString(),
    };
    for (const QString& line : damaged) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(parseJournalLine(line).has_value());
    }
}

// A new fixture object is built for each test, and QTemporaryDir removes its folder when that
// object is destroyed.
class JournalFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The default name lies in a subfolder that does not exist at first, so a test that writes
    // there without append() must make it.
    QString path(const QString& name = QStringLiteral("nx410/journal.csv")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(JournalFileTest, HeaderOnceThenOneLinePerEntry)
{
    const Journal journal(path());
    JournalEntry first = sample();
    JournalEntry second = sample();
    second.action = QStringLiteral("vis");
    second.file = QStringLiteral("Łódź, hala \"B\".vis");
    second.result = JournalResult::Cancelled;
    second.message = QStringLiteral("Podano nieprawidłowy kod !!!");
    second.blocks.clear();

    ASSERT_TRUE(journal.append(first)); // the folder is made as needed
    ASSERT_TRUE(journal.append(second));

    const QByteArray bytes = journal.contents();
    EXPECT_EQ(bytes,
              (kHeader + QStringLiteral("\r\n") + journalLine(first) + QStringLiteral("\r\n") + journalLine(second) +
               QStringLiteral("\r\n"))
                  .toUtf8());
    // The d of the name is written \x64 because a plain d after \xB3 would be read as one more hex
    // digit of that escape.
    EXPECT_TRUE(bytes.contains("\"\xC5\x81\xC3\xB3\x64\xC5\xBA, hala \"\"B\"\".vis\"")) << "UTF-8, quoted";
    EXPECT_EQ(journal.read(), (QList<JournalEntry>{first, second}));
}

TEST_F(JournalFileTest, AnEmptyFileGetsTheHeader)
{
    QDir().mkpath(dir.filePath(QStringLiteral("nx410")));
    // The file exists but holds nothing, so a header written only on creating the file would be
    // missing here.
    writeBytes(path(), {});
    ASSERT_TRUE(Journal(path()).append(sample()));
    EXPECT_TRUE(Journal(path()).contents().startsWith((kHeader + QStringLiteral("\r\n")).toUtf8()));
    EXPECT_EQ(Journal(path()).read().size(), 1);
}

TEST_F(JournalFileTest, DamagedLinesAreSkippedTheRestIsRead)
{
    JournalEntry a = sample();
    JournalEntry b = sample();
    b.transmitter = QStringLiteral("020");
    // A line cut off half way (the disk filled up), binary rubbish, a lone quote, LF-only ends.
    const QByteArray bytes = (kHeader + QStringLiteral("\r\n") + journalLine(a) + QStringLiteral("\n") +
                              QStringLiteral("2026-12-15T06:11:00+01:00,okt,\"hala") + QStringLiteral("\r\n"))
                                 .toUtf8() +
        QByteArray("\x00\xFF\xFE garbage\r\n\"\r\n", 16) + journalLine(b).toUtf8();
    QDir().mkpath(dir.filePath(QStringLiteral("nx410")));
    writeBytes(path(), bytes);

    int skipped = -1;
    // Entry a ends in a bare LF and b in no line end at all, yet both count. The cut line's open
    // quote must not run on into later lines, or b would be lost. The header is not counted as
    // skipped.
    EXPECT_EQ(Journal(path()).read(&skipped), (QList<JournalEntry>{a, b}));
    EXPECT_EQ(skipped, 3);
}

TEST_F(JournalFileTest, MissingJournalReadsEmpty)
{
    // Starts at -1 so that the 0 below proves read() sets the count even without a file.
    int skipped = -1;
    EXPECT_TRUE(Journal(path()).read(&skipped).isEmpty());
    EXPECT_EQ(skipped, 0);
    EXPECT_TRUE(Journal(path()).contents().isEmpty());
}

TEST_F(JournalFileTest, UnwritableJournalIsReportedNotThrown)
{
    writeBytes(dir.filePath(QStringLiteral("plik")), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("folder.csv")));
    const QStringList paths = {
        dir.filePath(QStringLiteral("plik/journal.csv")), // a file where the folder should be
        dir.filePath(QStringLiteral("folder.csv")), // a folder where the file should be
    };
    for (const QString& p : paths) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_FALSE(Journal(p).append(sample()));
    }
    {
        // A FIFO in the journal's place: refused at once, never a wait for a reader.
        const QString fifo = path(QStringLiteral("fifo.csv"));
        // Opening a FIFO for plain writing blocks until a reader opens it, so a mistake here would
        // show as a hanging test.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        EXPECT_FALSE(Journal(fifo).append(sample()));
    }
    if (::geteuid() != 0) {
        // A write-protected journal (root writes anyway).
        const QString p = path(QStringLiteral("ro.csv"));
        writeBytes(p, (kHeader + QStringLiteral("\r\n")).toUtf8());
        QFile::setPermissions(p, QFile::ReadOwner);
        EXPECT_FALSE(Journal(p).append(sample()));
    }
}

TEST_F(JournalFileTest, DefaultPathFollowsTheUsersDataFolder)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    // Must be read while the variable points at the temporary folder. The null check below tells
    // an unset variable from an empty one, so the process gets back the environment it had.
    const QString p = Journal::defaultPath();
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(p, dir.filePath(QStringLiteral("nx410/journal.csv")));
}

} // namespace
} // namespace nx410
