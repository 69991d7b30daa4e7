// The window's files are only files: a FIFO in place of config.dat, of a default settings file
// or of a file chosen to load never holds the window up and changes nothing; a save cut short
// leaves the old file byte for byte.

#include "app_fixture.h"
#include "systems/settings_record.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace nx410::testing {
namespace {

bool isFifo(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void makeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }

const QString kCannotSave = QStringLiteral("Nie można zapisać pliku:\n");

// config.dat a FIFO: the start reads nothing from it and goes no further, as with a file that
// cannot be read (the port stays closed); the close writes nothing into it.
TEST_F(AppTest, AFifoInPlaceOfConfigDatHoldsNothingUp)
{
    makeFifo(path(kConfigFileName));
    start();
    EXPECT_EQ(link.openCount(), 0);
    EXPECT_EQ(ui.messages, QStringList{});
    form->FormClose();
    EXPECT_TRUE(isFifo(path(kConfigFileName)));
    EXPECT_EQ(ui.messages, QStringList{});
}

// default.okt a FIFO, and a FIFO chosen in "Załaduj": a failed load, silent, the panel's
// values and the caption unchanged.
TEST_F(AppTest, AFifoInPlaceOfASettingsFileIsAFailedLoad)
{
    start();
    makeFifo(path(QStringLiteral("default.okt")));
    makeFifo(path(QStringLiteral("rura.okt")));
    form->handle(u"LarsOkltalny1Click");
    EXPECT_EQ(form->windowTitle(), kPlainTitle);
    EXPECT_EQ(ui.messages, QStringList{});

    form->setWindowTitle(QStringLiteral("named"));
    ui.answerOpen(path(QStringLiteral("rura.okt")));
    form->handle(u"Button15Click");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    EXPECT_EQ(ui.messages, QStringList{});
    EXPECT_FALSE(ui.busy);
}

// A file-size limit cuts the save short: an in-place write would leave new bytes in front of
// old ones. The save is reported and the old file stays as it was, with no temporary file left.
TEST_F(AppTest, ASaveCutShortLeavesTheOldFileByteForByte)
{
    const QByteArray original = QByteArray(100, '\x33') + QByteArray(100, '\x44');
    writeFile(QStringLiteral("obiekt.okt"), original);
    start();
    form->handle(u"LarsOkltalny1Click");
    form->setWindowTitle(QStringLiteral("named"));

    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit tight{40, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    ui.answerSave(path(QStringLiteral("obiekt.okt")));
    form->handle(u"Button16Click");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ui.messages, QStringList{kCannotSave + path(QStringLiteral("obiekt.okt"))});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("named"));
    EXPECT_EQ(readFile(QStringLiteral("obiekt.okt")), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"obiekt.okt"});

    // Without the limit the same save goes through and keeps the old file's tail.
    ui.messages.clear();
    ui.answerSave(path(QStringLiteral("obiekt.okt")));
    form->handle(u"Button16Click");
    EXPECT_EQ(ui.messages, QStringList{});
    EXPECT_EQ(readFile(QStringLiteral("obiekt.okt")).mid(96), original.mid(96));
    EXPECT_EQ(readFile(QStringLiteral("obiekt.okt")).size(), original.size());
}

} // namespace
} // namespace nx410::testing
