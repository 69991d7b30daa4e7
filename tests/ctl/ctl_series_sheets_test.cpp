// A series run with nx410ctl program --next --sheets: after each transmitter the terminal says
// the number the next one gets, and its sheet is saved in the folder, named by its address;
// the journal then numbers the entries the sheets came from. Against the simulator at the
// line's real speed.

#include "ctl/ctl_run.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nx410::testing::CtlRun;
using nx410::testing::runCtl;

namespace {

QString textOf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

TEST(CtlSeriesSheets, EachTransmitterGetsItsSheetAndTheNextNumberIsSaid)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    QTemporaryDir data;
    const QStringList env{QStringLiteral("XDG_DATA_HOME=") + data.path()};
    const QString file = dir.filePath("seria.okt");
    ASSERT_EQ(runCtl({"new", "okt", file}).exitCode, 0);
    ASSERT_EQ(runCtl({"set", file, "grupa=C", "numer_nadajnika=017"}).exitCode, 0);
    const QString sheets = dir.filePath("protokoly");
    ASSERT_TRUE(QDir().mkdir(sheets));

    // A folder that is not there is refused before anything is sent: the number stays.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const CtlRun refused =
        runCtl({"program", file, "--port", "/dev/null", "--next", "--sheets", dir.filePath("brak")}, "4821\n", {}, env);
    EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("nie jest folderem"))) << refused.err.toStdString();
    EXPECT_EQ(runCtl({"program", file, "--port", "/dev/null", "--sheets", sheets}, "4821\n", {}, env).exitCode, 2);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }

    nx410::testing::SimProcess sim({"--pin", "4821"});
    ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
    const char* next[] = {"020", "021"};
    for (const char* number : next) {
        SCOPED_TRACE(number);
        const CtlRun run =
            runCtl({"program", file, "--port", sim.device(), "--next", "--sheets", sheets}, "4821\n", {}, env);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Parametry pracy NX410 zaprogramowane poprawnie !!!\n")))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.endsWith(QStringLiteral("Następny numer nadajnika: %1\n").arg(QLatin1String(number))))
            << run.out.toStdString();
    }
    // One sheet per transmitter, named by its address, each with its own number.
    const QStringList made = QDir(sheets).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(made.size(), 2) << made.join(' ').toStdString();
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("okt-")) && made[0].endsWith(QStringLiteral("-C-017.pdf")))
        << made[0].toStdString();
    EXPECT_TRUE(made[1].endsWith(QStringLiteral("-C-020.pdf"))) << made[1].toStdString();
    const QString first = textOf(QDir(sheets).filePath(made[0]));
    EXPECT_TRUE(first.contains(QStringLiteral("017")) && first.contains(QStringLiteral("zaprogramowano poprawnie")))
        << first.toStdString();
    EXPECT_TRUE(textOf(QDir(sheets).filePath(made[1])).contains(QStringLiteral("020")));

    // The journal numbers the two programmings 1 and 2; --last is the second one's sheet.
    const CtlRun table = runCtl({"journal", "--table", "--address", "C/0"}, {}, {}, env);
    ASSERT_EQ(table.exitCode, 0) << table.err.toStdString();
    QStringList numbers;
    const QStringList rows = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < rows.size(); ++i)
        numbers << rows[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    EXPECT_EQ(numbers, (QStringList{"1", "2"})) << table.out.toStdString();
    const QString last = dir.filePath("ostatni.pdf");
    ASSERT_EQ(runCtl({"sheet", "--last", last}, {}, {}, env).exitCode, 0);
    EXPECT_TRUE(textOf(last).contains(QStringLiteral("020")));
}

} // namespace
