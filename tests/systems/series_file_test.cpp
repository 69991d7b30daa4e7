// A series file (nx410ctl program --next) is locked from reading its number to saving the next
// one; before the save it is read again, and a file that changed or was cut short during the
// run is left as it is, as is the old file when the save itself fails.

#include "base/errors.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nx410 {
namespace {

const SystemSpec& kSys = lars_octal::kSystem;
// Bytes that follow the 96-byte record. They have to survive a save, and a change in them counts
// as a change of the file.
const QByteArray kTail = "after the record";

// Every field but the number keeps its start value, so records made here with two numbers differ
// only in that field.
QByteArray recordWith(const QString& number)
{
    Panel panel(kSys.fields, nullptr);
    panel.setText(lars_octal::Nr_nad_okt, number);
    return encodeRecord(kSys.record, panel);
}

// Writes straight over the path, without asking for the lock, as another program could. A failed
// ASSERT leaves only this helper, not the test that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The marker text keeps a missing file distinct from an empty one, which the removal case below
// depends on.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The constructor takes the lock and throws if another object holds it. The inner block matters:
// `first` must be destroyed before `third` can open the same file.
TEST(SeriesFile, ASecondRunIsRefusedWhileTheFirstHoldsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seria.okt"));
    put(path, recordWith(QStringLiteral("005")) + kTail);
    {
        SeriesFile first(path);
        try {
            SeriesFile second(path);
            ADD_FAILURE() << "two runs hold one series file";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.text().contains(QStringLiteral("używany"))) << e.text().toStdString();
        }
        // The first saves its next number.
        Panel panel(kSys.fields, nullptr);
        // The panel is filled from the bytes read under the lock. The advance then turns 005 into
        // 006 and keeps the tail.
        applyRecord(kSys.record, first.contents(), panel);
        EXPECT_EQ(advanceSeries(first, kSys, panel).outcome, SeriesFile::Advance::Outcome::Saved);
    }
    // A run that begins after the save finds the next number.
    SeriesFile third(path);
    EXPECT_EQ(third.contents(), recordWith(QStringLiteral("006")) + kTail);
}

// Each case steps in between reading the file and saving the next number. Any difference stops the
// save, even one only in the tail. A file shorter than a record, or gone, counts as damaged and is
// neither repaired nor created again.
TEST(SeriesFile, AFileChangedDuringTheRunIsLeftAsItIs)
{
    using Outcome = SeriesFile::Advance::Outcome;
    struct Case {
        const char* what;
        std::function<void(const QString&)> meanwhile;
        Outcome outcome;
        std::function<QByteArray()> after;
    };
    const Case cases[] = {
        {"nothing happened", [](const QString&) {}, Outcome::Saved,
         [] { return recordWith(QStringLiteral("006")) + kTail; }},
        {"the user saved another number", [](const QString& p) { put(p, recordWith(QStringLiteral("010")) + kTail); },
         Outcome::Changed, [] { return recordWith(QStringLiteral("010")) + kTail; }},
        {"another field changed", [](const QString& p) { put(p, recordWith(QStringLiteral("005")) + "other tail"); },
         Outcome::Changed, [] { return recordWith(QStringLiteral("005")) + "other tail"; }},
        {"the file was cut short", [](const QString& p) { put(p, recordWith(QStringLiteral("005")).left(40)); },
         Outcome::Damaged, [] { return recordWith(QStringLiteral("005")).left(40); }},
        {"the file was removed", [](const QString& p) { QFile::remove(p); }, Outcome::Damaged,
         [] { return QByteArray("(missing)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("seria.okt"));
        put(path, recordWith(QStringLiteral("005")) + kTail);
        // The contents are read here, so this has to come before `meanwhile` for the change to
        // fall within the run.
        SeriesFile series(path);
        Panel panel(kSys.fields, nullptr);
        applyRecord(kSys.record, series.contents(), panel);
        c.meanwhile(path);
        const SeriesFile::Advance next = advanceSeries(series, kSys, panel);
        EXPECT_EQ(next.outcome, c.outcome);
        EXPECT_EQ(next.failed(), c.outcome != Outcome::Saved);
        // The reason is filled exactly when the save did not happen, so a caller can show it
        // without looking at the kind of failure.
        EXPECT_EQ(next.reason.isEmpty(), c.outcome == Outcome::Saved) << next.reason.toStdString();
        EXPECT_EQ(bytesOf(path), c.after());
    }
}

// The save itself fails (a file-size limit): the old file stays and the outcome says so.
TEST(SeriesFile, ASaveThatFailsLeavesTheOldNumber)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seria.okt"));
    // 96 + 4096 = 4192 bytes, well above the 1024-byte limit set below, so writing the whole file
    // is bound to fail.
    const QByteArray old = recordWith(QStringLiteral("005")) + QByteArray(4096, 't');
    put(path, old);
    // The size limit applies to a whole process and the hard limit is lowered too, so it is set in
    // a child, where it cannot affect the other tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would kill the child at the limit. When it is ignored, the write
        // returns an error, which is the case being tested.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(77);
        SeriesFile series(path);
        Panel panel(kSys.fields, nullptr);
        applyRecord(kSys.record, series.contents(), panel);
        // The child reports only through its exit code: 0 for the expected outcome, 1 for any
        // other and 77 if the limit could not be set. `_exit` skips the exit handlers inherited
        // from the test program.
        const SeriesFile::Advance next = advanceSeries(series, kSys, panel);
        ::_exit(next.outcome == SeriesFile::Advance::Outcome::NotSaved && next.failed() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 77);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read in the parent, where no limit applies. All the old bytes must be there, so a save that
    // wrote only its first part into the file would fail here.
    EXPECT_EQ(bytesOf(path), old);
}

} // namespace
} // namespace nx410
