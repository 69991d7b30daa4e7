// nx410-bench-journal: the journal at the size of years, for bench/run.
//
//   nx410-bench-journal make DIR         the journals the others read, all in DIR (never the
//                                        user's): seed.csv from real actions (every system of
//                                        the registry, the two frequency actions, a wrong PIN,
//                                        a lost transmitter) on the transmitter model, then
//                                        j10000.csv and j100000.csv made of its lines, each
//                                        copy a minute later than the one before
//   nx410-bench-journal read FILE        reading and parsing alone (the compact store, no window)
//   nx410-bench-journal open FILE        the journal window: opened until it shows every entry,
//                                        then one keystroke in "Filtr", then closed
//
// read prints "cpu_ms"; open prints "open_cpu_ms added_kib filter_cpu_ms after_close_kib file_kib":
// CPU time of the process (what the user waits for when the program is busy), resident memory
// the open window added, and what stayed of it once it was closed.

#include "actions/actions.h"
#include "app/journal_window.h"
#include "bench_window.h"
#include "app/main_window.h"
#include "journal/journal.h"
#include "journal/journal_store.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/system.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

namespace {

using namespace nx410;
using nx410::testing::ScriptedInteraction;
using nx410::testing::ScriptedLink;
using nx410::testing::VirtualClock;

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A few real actions of the window on the transmitter model, journaled to `seed`.
int makeSeed(const QString& seed)
{
    bench::BenchWindow<> rig(QStringLiteral("+BENCHJ"), QStringLiteral("BJ12"));
    TForm1& window = rig.window;
    window.setJournalPath(seed);
    auto attach = [&rig](sim::Fault fault) {
        rig.link.attach(bench::transmitter(fault));
        rig.link.clearSent();
    };
    for (std::size_t i = 0; i < allSystems().size(); ++i) {
        attach(sim::Fault::None);
        window.programSystem(static_cast<int>(i));
    }
    // These two give addresses given above again: the installer says to give them again.
    rig.ui.answerYesNo(true);
    attach(sim::Fault::NoAck);
    window.programSystem(0);
    rig.ui.answerYesNo(true);
    attach(sim::Fault::Silent);
    window.programSystem(1);
    attach(sim::Fault::None);
    if (!window.handle(u"Wybr1Click") || !window.handle(u"Button7Click"))
        return 1;
    attach(sim::Fault::None);
    if (!window.handle(u"Programowanie1Click") || !window.handle(u"Button25Click"))
        return 1;
    return Journal(seed).read().size() >= 8 ? 0 : 1;
}

// `lines` lines copied from the seed's, a minute apart.
bool replicate(const QString& seed, const QString& out, int lines)
{
    const QList<JournalEntry> real = Journal(seed).read();
    if (real.isEmpty())
        return false;
    QFile f(out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk = (csvLine(journalColumns()) + QStringLiteral("\r\n")).toUtf8();
    const QDateTime start = real.front().time.addYears(-8);
    for (int i = 0; i < lines; ++i) {
        JournalEntry e = real[i % real.size()];
        e.time = start.addSecs(60LL * i);
        chunk += (journalLine(e) + QStringLiteral("\r\n")).toUtf8();
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    return f.write(chunk) == chunk.size() && f.flush();
}

int make(const QString& dir)
{
    const QString seed = QDir(dir).filePath(QStringLiteral("seed.csv"));
    if (makeSeed(seed) != 0) {
        std::fprintf(stderr, "nx410-bench-journal: the seed actions did not journal\n");
        return 1;
    }
    for (int lines : {10000, 100000})
        if (!replicate(seed, QDir(dir).filePath(QStringLiteral("j%1.csv").arg(lines)), lines))
            return 1;
    return 0;
}

int read(const QString& file)
{
    const double start = cpuMs();
    JournalStore store;
    JournalFollower follower(file);
    const auto p = follower.readMore(store);
    const double spent = cpuMs() - start;
    if (!p.atEnd || store.isEmpty())
        return 1;
    std::printf("%.1f\n", spent);
    return 0;
}

int open(const QString& file)
{
    QTemporaryDir dataDir;
    ProgramSettings settings;
    VirtualClock clock;
    ScriptedLink link(clock);
    ScriptedInteraction ui;
    // The window reads the journal of the installer's actions, as in the program.
    InstallerActions actions(link, clock, ui, settings, dataDir.path());
    actions.setJournalPath(file);
    QWidget main; // the window opens over a main window, as in the program
    main.resize(800, 600);
    main.show();
    QApplication::processEvents();
    const long before = bench::residentKiB();

    const double start = cpuMs();
    auto* w = new JournalWindow(actions, &main);
    while (w->isLoading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    w->show();
    QApplication::processEvents();
    const double opened = cpuMs() - start;
    const long added = bench::residentKiB() - before;
    if (w->rowCount() == 0)
        return 1;

    // One keystroke, as typed: the filter applies after the pause, which costs no CPU.
    QSignalSpy applied(w, &JournalWindow::filterApplied);
    const double typed = cpuMs();
    QTest::keyClick(w->filterBox(), Qt::Key_D);
    if (!applied.wait(10000))
        return 1;
    QApplication::processEvents();
    const double filtered = cpuMs() - typed;

    w->close();
    QApplication::processEvents();
    const long afterClose = bench::residentKiB() - before;
    std::printf("%.1f %ld %.1f %ld %lld\n", opened, added, filtered, afterClose,
                static_cast<long long>(QFileInfo(file).size() / 1024));
    delete w;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: nx410-bench-journal make DIR | read FILE | open FILE\n");
        return 2;
    }
    if (args[1] == QLatin1String("make"))
        return make(args[2]);
    if (args[1] == QLatin1String("read"))
        return read(args[2]);
    if (args[1] == QLatin1String("open"))
        return open(args[2]);
    return 2;
}
