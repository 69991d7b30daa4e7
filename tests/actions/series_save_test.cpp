// The window's save goes through the action layer. Over a settings file a series run
// (nx410ctl program --next) holds, from reading its number to saving the next one, it is refused
// with a message and the file stays as it is: the run would otherwise write nothing and the file
// would keep the number it has just given.

#include "actions/actions.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nx410 {
namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(SeriesSave, TheWindowsSaveLeavesAFileASeriesRunHolds)
{
    testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    testing::VirtualClock clock;
    testing::ScriptedLink link{clock};
    testing::ScriptedInteraction ui;
    ProgramSettings settings;
    InstallerActions actions(link, clock, ui, settings, dir.path());
    const int okt = InstallerActions::systemIndex(QStringLiteral("okt"));

    const QString path = dir.filePath(QStringLiteral("seria.okt"));
    Panel panel(lars_octal::kSystem.fields, nullptr);
    panel.setText(lars_octal::Nr_nad_okt, QStringLiteral("005"));
    const QByteArray before = encodeRecord(lars_octal::kSystem.record, panel);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(before), before.size());
    }
    ASSERT_TRUE(actions.loadRecord(okt, before, path).ok());
    actions.systemModel(okt).setText(lars_octal::Nr_nad_okt, QStringLiteral("007"));
    {
        const SeriesFile run(path);
        ui.answerSave(path);
        EXPECT_FALSE(actions.saveChosen(okt).ok());
        EXPECT_EQ(bytesOf(path), before);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.details.join(QChar('\n')).contains(QStringLiteral("używany przez programowanie")))
            << ui.details.join(QChar('\n')).toStdString();
    }
    // Once the run has ended, the same save goes through; a new file is saved as ever.
    ui.answerSave(path);
    EXPECT_TRUE(actions.saveChosen(okt).ok());
    EXPECT_NE(bytesOf(path), before);
    ui.answerSave(dir.filePath(QStringLiteral("nowy.okt")));
    EXPECT_TRUE(actions.saveChosen(okt).ok());
    EXPECT_EQ(bytesOf(dir.filePath(QStringLiteral("nowy.okt"))), bytesOf(path));

    if (savedConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

} // namespace
} // namespace nx410
