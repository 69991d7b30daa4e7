// Settings files through the window's "Zapisz" and "Załaduj" with scripted dialogs: saves
// that cannot be done, files of any length and content, names with Polish letters and blanks,
// and that nothing but the chosen file (and config.dat at close) is ever written.

#include "app_fixture.h"
#include "app/system_panel.h"
#include "app/window_caption.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <map>
#include <unistd.h>

namespace nx410::testing {
namespace {

// Each system's menu choice and its "Załaduj" and "Zapisz", by the names of their handlers.
struct SystemFiles {
    const char* id;
    QString menu;
    QString load;
    QString save;
};

std::vector<SystemFiles> everySystem()
{
    std::vector<SystemFiles> systems;
    for (const SystemSpec* sys : allSystems())
        systems.push_back({sys->id, QString::fromUtf8(sys->menuHandler), QString::fromUtf8(sys->load.name) + "Click",
                           QString::fromUtf8(sys->save.name) + "Click"});
    return systems;
}
const std::vector<SystemFiles> kSystems = everySystem();

const QString kCannotSave = QStringLiteral("Nie można zapisać pliku:\n");

int indexOf(const SystemFiles& s) { return TForm1::systemIndex(s.id); }
int recordSize(const SystemFiles& s) { return allSystems()[indexOf(s)]->record.size; }
QString ext(const SystemFiles& s) { return QString::fromLatin1(s.id); }

// Every value of a panel: each field's shown text, check and item.
QStringList values(const Panel& panel)
{
    QStringList all;
    for (int f = 0; f < panel.count(); ++f)
        all << QStringLiteral("%1=%2|%3|%4")
                   .arg(panel.name(f), panel.shownText(f))
                   .arg(panel.checked(f))
                   .arg(panel.item(f));
    return all;
}

// Everything under a folder: relative path -> kind, contents and time of last change.
struct Entry {
    bool isDir = false;
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<QString, Entry>;

Snapshot snapshot(const QString& root)
{
    Snapshot all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        Entry entry{info.isDir(), {}, info.lastModified()};
        if (!entry.isDir) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                entry.bytes = file.readAll();
        }
        all[QDir(root).relativeFilePath(info.filePath())] = entry;
    }
    return all;
}

// The paths whose entries differ between two snapshots (added, removed or changed).
QStringList changed(const Snapshot& before, const Snapshot& after)
{
    QStringList paths;
    for (const auto& [path, entry] : after)
        if (!before.count(path) || !(before.at(path) == entry))
            paths << path;
    for (const auto& [path, entry] : before)
        if (!after.count(path))
            paths << path;
    paths.sort();
    return paths;
}

// A save that cannot be done tells the user with the path, leaves the caption naming the file
// it named, and leaves the disk as it was: no file made, none changed.
// A settings file named on the command line opens in its system's panel, loaded as "Załaduj"
// loads it (the caption names it); a file that cannot be read is said in a message box; a first
// argument of no settings extension is no file (it may be the factory switch).
TEST_F(AppTest, AFileNamedOnTheCommandLineOpensInItsPanel)
{
    const SystemSpec& vis = *systemForExtension(QStringLiteral("vis"));
    Panel changed(vis.fields, nullptr);
    const int number = transmitterNumberField(vis);
    const QString before = changed.shownText(number);
    changed.setText(number, QString(before.size() - 1, QChar('0')) + QLatin1Char('7'));
    const QString wanted = changed.shownText(number);
    ASSERT_NE(wanted, before);
    writeFile(QStringLiteral("apteka.vis"), encodeRecord(vis.record, changed));
    start({path(QStringLiteral("apteka.vis"))});
    const int index = TForm1::systemIndex("vis");
    EXPECT_EQ(form->windowTitle(), captionForFile(path(QStringLiteral("apteka.vis"))));
    EXPECT_EQ(form->systemModel(index).shownText(number), wanted);
    EXPECT_TRUE(form->systemPanel(index)->isVisibleTo(form.get()));
    EXPECT_EQ(ui.messages, QStringList{});
}

TEST_F(AppTest, AMissingFileNamedOnTheCommandLineIsSaid)
{
    start({path(QStringLiteral("brak.okt"))});
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join('|').toStdString();
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("wierszu poleceń"))) << ui.messages[0].toStdString();
    ASSERT_EQ(ui.details.size(), 1);
    EXPECT_TRUE(ui.details[0].contains(QStringLiteral("brak.okt"))) << ui.details[0].toStdString();
}

TEST_F(AppTest, SavesThatCannotBeDoneAreReportedAndChangeNothing)
{
    writeFile(QStringLiteral("plik"), QByteArrayLiteral("not a folder"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("katalog.okt")));
    const struct {
        const char* name;
        QString target; // %1: the system's extension
    } cases[] = {
        {"missing folder", path(QStringLiteral("brak/ustawienia.%1"))},
        {"parent is a file", path(QStringLiteral("plik/ustawienia.%1"))},
        {"a folder of that name", path(QStringLiteral("katalog.okt"))},
        // Opens, then refuses every byte: the failure comes from writing, not from opening.
        {"a device that is always full", QStringLiteral("/dev/full")},
    };
    start();
    for (const SystemFiles& system : kSystems) {
        run(*form, system.menu);
        ui.answerSave(path(QStringLiteral("dobry.") + ext(system)));
        run(*form, system.save);
        const QString caption = form->windowTitle();
        ASSERT_TRUE(caption.endsWith(QStringLiteral("(dobry.") + ext(system) + QLatin1Char(')')));
        for (const auto& c : cases) {
            if (c.target.startsWith(QLatin1String("/dev/")) && !QFileInfo::exists(c.target))
                continue;
            const QString target = c.target.contains(QLatin1String("%1")) ? c.target.arg(ext(system)) : c.target;
            SCOPED_TRACE(std::string(system.id) + ", " + c.name);
            const Snapshot before = snapshot(dir.path());
            ui.messages.clear();
            ui.answerSave(target);
            run(*form, system.save);
            EXPECT_EQ(ui.messages, QStringList{kCannotSave + target});
            EXPECT_EQ(form->windowTitle(), caption);
            EXPECT_EQ(changed(before, snapshot(dir.path())), QStringList{});
            EXPECT_FALSE(ui.busy);
        }
    }
}

// A file its owner may not write. Root may write it all the same, so the case proves
// nothing there; the cases above fail for every user.
TEST_F(AppTest, SaveOverAWriteProtectedFileIsReportedAndLeavesItsBytes)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: a write-protected file is writable";
    const QByteArray original(200, '\x33');
    writeFile(QStringLiteral("chroniony.okt"), original);
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("chroniony.okt")), QFile::ReadOwner | QFile::ReadGroup));
    start();
    run(*form, "LarsOkltalny1Click");
    form->setWindowTitle(QStringLiteral("named"));
    ui.answerSave(path(QStringLiteral("chroniony.okt")));
    run(*form, "Button16Click");
    EXPECT_EQ(ui.messages, QStringList{kCannotSave + path(QStringLiteral("chroniony.okt"))});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    EXPECT_EQ(readFile(QStringLiteral("chroniony.okt")), original);
}

// Random bytes of every length around the record's: a file shorter than one record changes
// nothing at all; one of a record or more is loaded, its bytes after the record ignored.
TEST_F(AppTest, RandomFilesOfAnyLengthNeverBreakALoad)
{
    start();
    for (const quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        for (const SystemFiles& system : kSystems) {
            const int size = recordSize(system);
            QByteArray garbage(4096, '\0');
            random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
            Panel& panel = form->systemModel(indexOf(system));
            run(*form, system.menu);
            QStringList loadedWhole; // the panel after loading exactly one record
            for (const int length : {0, 1, size - 1, size, size + 1, 4096}) {
                SCOPED_TRACE(
                    QStringLiteral("seed %1, %2, %3 bytes").arg(seed).arg(ext(system)).arg(length).toStdString());
                const QString name = QStringLiteral("los%1.").arg(length) + ext(system);
                writeFile(name, garbage.left(length));
                panel.resetToStart();
                form->setWindowTitle(QStringLiteral("named"));
                ui.messages.clear();
                const QStringList before = values(panel);

                ui.answerOpen(path(name));
                run(*form, system.load);

                EXPECT_FALSE(ui.busy);
                if (length < size) {
                    EXPECT_EQ(values(panel), before);
                    EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
                    EXPECT_EQ(ui.messages, QStringList{});
                    continue;
                }
                EXPECT_EQ(form->windowTitle(), captionForFile(name));
                if (length == size)
                    loadedWhole = values(panel);
                else
                    EXPECT_EQ(values(panel), loadedWhole);
            }
        }
    }
}

// Folder and file names with Polish letters and blanks are written and read as given.
TEST_F(AppTest, PolishLettersAndBlanksInPathsSaveAndLoad)
{
    const QString folder = QStringLiteral("Ustawienia zażółć gęślą jaźń");
    ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
    start();
    for (const SystemFiles& system : kSystems) {
        SCOPED_TRACE(system.id);
        const QString name = QStringLiteral("obiekt Łódź Śląsk ĄĘŃ.") + ext(system);
        const QString file = path(folder + QLatin1Char('/') + name);
        Panel& panel = form->systemModel(indexOf(system));
        run(*form, system.menu);
        // Every stored check box and radio group away from its start value, so the load has work.
        for (const RecordSlot& slot : allSystems()[indexOf(system)]->record.entries) {
            if (slot.kind == RecordSlot::Kind::Check)
                panel.setChecked(slot.field, !panel.checked(slot.field));
            else if (slot.kind == RecordSlot::Kind::Item)
                panel.setItem(slot.field, panel.item(slot.field) == 1 ? 0 : 1);
        }
        const QStringList saved = values(panel);

        ui.answerSave(file);
        run(*form, system.save);
        EXPECT_EQ(QFileInfo(file).size(), recordSize(system));
        EXPECT_EQ(form->windowTitle(), kPlainTitle + QStringLiteral(" - (") + name + QLatin1Char(')'));

        panel.resetToStart();
        ASSERT_NE(values(panel), saved);
        form->setWindowTitle(QStringLiteral("named"));
        ui.answerOpen(file);
        run(*form, system.load);
        EXPECT_EQ(values(panel), saved);
        EXPECT_EQ(form->windowTitle(), kPlainTitle + QStringLiteral(" - (") + name + QLatin1Char(')'));
    }
    EXPECT_EQ(ui.messages, QStringList{});
    EXPECT_EQ(QDir(path(folder)).entryList(QDir::Files).size(), int(kSystems.size()));
}

// A sequence of choices, saves, loads (good, short, missing), a cancelled and a failed save,
// and the close: only the files chosen for saving and config.dat are written.
TEST_F(AppTest, OnlyTheChosenFileAndConfigAtCloseAreWritten)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const auto at = [&](const QString& name) { return QDir(target.path()).filePath(name); };
    const auto put = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    start();
    // A default file for every system, a longer file to save over, files to load.
    for (const SystemFiles& system : kSystems) {
        ui.answerSave(path(QStringLiteral("default.") + ext(system)));
        run(*form, system.save);
        put(at(QStringLiteral("stary.") + ext(system)), QByteArray(300, '\x41'));
        put(at(QStringLiteral("wzor.") + ext(system)), QByteArray(recordSize(system), '\0'));
        put(at(QStringLiteral("krotki.") + ext(system)), QByteArray(recordSize(system) - 1, '\x01'));
    }
    const Snapshot dataBefore = snapshot(dir.path());
    const Snapshot targetBefore = snapshot(target.path());

    QStringList written;
    for (const SystemFiles& system : kSystems) {
        run(*form, system.menu);
        for (const QString& name : {QStringLiteral("wzor."), QStringLiteral("krotki."), QStringLiteral("brak.")}) {
            ui.answerOpen(at(name + ext(system)));
            run(*form, system.load);
        }
        ui.answerOpen(std::nullopt);
        run(*form, system.load);
        ui.answerSave(std::nullopt);
        run(*form, system.save);
        ui.answerSave(at(QStringLiteral("nowy/") + ext(system)));
        run(*form, system.save);
        for (const QString& name : {QStringLiteral("nowy."), QStringLiteral("stary.")}) {
            ui.answerSave(at(name + ext(system)));
            run(*form, system.save);
            written << name + ext(system);
        }
    }
    EXPECT_EQ(changed(dataBefore, snapshot(dir.path())), QStringList{}) << "before the close";
    run(*form, "FormClose");

    written.sort();
    EXPECT_EQ(changed(targetBefore, snapshot(target.path())), written);
    EXPECT_EQ(changed(dataBefore, snapshot(dir.path())), QStringList{kConfigFileName});
    // The longer files kept their length, the new ones are one record long.
    for (const SystemFiles& system : kSystems) {
        EXPECT_EQ(QFileInfo(at(QStringLiteral("stary.") + ext(system))).size(), 300);
        EXPECT_EQ(QFileInfo(at(QStringLiteral("nowy.") + ext(system))).size(), recordSize(system));
    }
}

} // namespace
} // namespace nx410::testing
