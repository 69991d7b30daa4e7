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
//   nx410-bench-journal register SEED DATA N
//                                        a register of N entries in DATA/nx410/register.sqlite,
//                                        made of the seed's lines a minute apart, each with an
//                                        address of its own: one transaction, one prepared
//                                        statement
//   nx410-bench-journal window DATA      the journal window over DATA's register: opened (one
//                                        page shown), sorted by "Plik", one keystroke in "Filtr"
//   nx410-bench-journal import FILE      FILE read into a new register (the one-time import)
//
// window prints "open_cpu_ms open_wall_ms sort_cpu_ms filter_cpu_ms added_kib"; import prints
// "cpu_ms"; read prints "cpu_ms"; open prints "open_cpu_ms added_kib filter_cpu_ms after_close_kib file_kib":
// CPU time of the process (what the user waits for when the program is busy), resident memory
// the open window added, and what stayed of it once it was closed.

#include "actions/actions.h"
#include "app/journal_window.h"
#include "bench_window.h"
#include "app/main_window.h"
#include "journal/journal.h"
#include "journal/journal_store.h"
#include "register/register.h"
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
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <sqlite3.h>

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

// A register of `count` entries beside DATA/nx410/journal.csv: the seed's actions again and
// again, a minute apart, each its own address (system number 1000 + its number: none a panel
// gives). In one transaction through one prepared statement; the schema (and its indexes) is the
// program's own.
int makeRegister(const QString& seed, const QString& data, qint64 count)
{
    const QList<JournalEntry> real = Journal(seed).read();
    if (real.isEmpty())
        return 1;
    const QString journal = QDir(data).filePath(QStringLiteral("nx410/journal.csv"));
    QDir().mkpath(QFileInfo(journal).absolutePath());
    {
        Register reg(Register::pathBeside(journal));
        reg.open();
        reg.importJournalOnce(journal); // none there: marked read, as after the program's first start
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(Register::pathBeside(journal)).constData(), &db) != SQLITE_OK)
        return 1;
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(
            db,
            "INSERT INTO actions (time, msecs, action, file, system, transmitter, version, result, message,"
            " blocks, record, line, address_system, system_number, group_number, transmitter_number, given)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)",
            -1, &insert, nullptr) != SQLITE_OK)
        return 1;
    struct Seed {
        JournalEntry entry;
        QByteArray action, file, system, transmitter, version, result, message, blocks;
        std::optional<TransmitterAddress> address;
    };
    std::vector<Seed> seeds;
    for (const JournalEntry& e : real) {
        const SystemSpec* sys = systemForExtension(e.action);
        seeds.push_back({e, e.action.toUtf8(), e.file.toUtf8(), e.system.toUtf8(), e.transmitter.toUtf8(),
                         e.version.toUtf8(), journalResultName(e.result).toUtf8(), e.message.toUtf8(),
                         e.blocks.toUtf8(), sys ? addressOf(*sys, e.record) : std::nullopt});
    }
    const QDateTime start = real.front().time.addYears(-8);
    auto text = [insert](int i, const QByteArray& b) {
        sqlite3_bind_text(insert, i, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
    };
    for (qint64 i = 0; i < count; ++i) {
        Seed& s = seeds[static_cast<std::size_t>(i) % seeds.size()];
        s.entry.time = start.addSecs(60 * i);
        const QByteArray time = formatJournalTime(s.entry.time).toUtf8();
        const QByteArray line = journalLine(s.entry).toUtf8();
        text(1, time);
        sqlite3_bind_int64(insert, 2, s.entry.time.toMSecsSinceEpoch());
        text(3, s.action);
        text(4, s.file);
        text(5, s.system);
        text(6, s.transmitter);
        text(7, s.version);
        text(8, s.result);
        text(9, s.message);
        text(10, s.blocks);
        sqlite3_bind_blob(insert, 11, s.entry.record.constData(), static_cast<int>(s.entry.record.size()),
                          SQLITE_STATIC);
        text(12, line);
        if (s.address) {
            const QByteArray system = s.address->system.toUtf8();
            sqlite3_bind_text(insert, 13, system.constData(), static_cast<int>(system.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 14, 1000 + i);
            sqlite3_bind_int64(insert, 15, s.address->group);
            sqlite3_bind_int64(insert, 16, s.address->transmitter);
        } else {
            sqlite3_bind_null(insert, 13);
            sqlite3_bind_int64(insert, 14, -1);
            sqlite3_bind_int64(insert, 15, -1);
            sqlite3_bind_int64(insert, 16, -1);
        }
        sqlite3_bind_int64(insert, 17, s.address && s.entry.result == JournalResult::Ok ? 1 : 0);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return 1;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok ? 0 : 1;
}

double wallMs(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The journal window over the register of DATA: open, sort by "Plik", one filter keystroke.
int window(const QString& data)
{
    ProgramSettings settings;
    VirtualClock clock;
    ScriptedLink link(clock);
    ScriptedInteraction ui;
    InstallerActions actions(link, clock, ui, settings, data);
    actions.setJournalPath(QDir(data).filePath(QStringLiteral("nx410/journal.csv")));
    QWidget main;
    main.resize(800, 600);
    main.show();
    QApplication::processEvents();
    const long before = bench::residentKiB();

    // Opening is one go on the program's thread: its wall time is how long the program is held.
    QElapsedTimer wall;
    wall.start();
    const double start = cpuMs();
    auto* w = new JournalWindow(actions, &main);
    w->show();
    QApplication::processEvents();
    const double opened = cpuMs() - start;
    const double openedWall = wallMs(wall);
    const long added = bench::residentKiB() - before;
    if (w->rowCount() == 0)
        return 1;

    const double sortStart = cpuMs();
    w->table()->sortByColumn(2, Qt::AscendingOrder);
    w->finishLoading();
    QApplication::processEvents();
    const double sorted = cpuMs() - sortStart;
    if (w->rowCount() == 0)
        return 1;

    // One keystroke, as typed: the filter applies after the pause, which costs no CPU.
    QSignalSpy applied(w, &JournalWindow::filterApplied);
    const double typed = cpuMs();
    QTest::keyClick(w->filterBox(), Qt::Key_D);
    if (!applied.wait(60000))
        return 1;
    QApplication::processEvents();
    const double filtered = cpuMs() - typed;
    std::printf("%.2f %.2f %.2f %.2f %ld\n", opened, openedWall, sorted, filtered, added);
    delete w;
    return 0;
}

// The one-time reading of FILE into a new register.
int import(const QString& file)
{
    QTemporaryDir dir;
    Register reg(Register::pathBeside(dir.filePath(QStringLiteral("journal.csv"))));
    reg.open();
    const double start = cpuMs();
    const auto done = reg.importJournalOnce(file);
    const double spent = cpuMs() - start;
    if (!done.done || done.entries == 0)
        return 1;
    std::printf("%.1f\n", spent);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("register"))
        return makeRegister(args[2], args[3], args[4].toLongLong());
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
    if (args[1] == QLatin1String("window"))
        return window(args[2]);
    if (args[1] == QLatin1String("import"))
        return import(args[2]);
    return 2;
}
