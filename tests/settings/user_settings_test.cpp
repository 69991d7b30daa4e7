// The writer of the user's settings file and the port mapping built on it: other lines and
// comments stay byte for byte, a key is replaced where it stands, a missing section is added;
// what it writes the settings reader reads back; who decides each port's device.

#include "base/errors.h"
#include "ports/port_mapping.h"
#include "settings/program_settings.h"
#include "settings/user_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Checks the settings writer at three levels: withIniValue turns one text into another,
// setUserSetting does the same to a file on disk, and the port mapping stores and resolves devices
// through that file. Results are compared byte for byte or read back through a fresh
// ProgramSettings, so writer and reader are held to the same format. The mapping tests run on a
// redirected configuration folder, and the last test sets several processes writing to one file.
// The two PrintTo overloads let googletest show Qt strings as quoted text when a comparison fails.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace nx410;

namespace {

// The installed file's shape: comments, a commented example, sections before and after.
const QByteArray kInstalled = "; Settings of the NX410 set-up tool.\n"
                              "\n"
                              "[factory]\n"
                              "; The operator PIN proposed for new transmitters.\n"
                              "default-pin=NX41\n"
                              "\n"
                              "[ports]\n"
                              "; Which device each of COM1-COM4 means.\n"
                              "; COM1=/dev/ttyUSB0\n"
                              "\n"
                              "[other]\n"
                              "COM1=not-a-port\n";

TEST(UserSettingsWriter, KeepsEveryOtherLineAndPutsTheKeyInItsSection)
{
    struct Case {
        const char* what;
        QByteArray before;
        const char* key;
        const char* value;
        QByteArray after;
    };
    // In the second row the commented COM1 line does not count as an entry: the new line goes
    // below it, before the blank line that ends [ports], and the COM1 in [other] stays. The NX41
    // row has no final newline, so one is added to close that line, then a blank line and the new
    // section.
    const Case cases[] = {
        {"empty file", "", "COM1", "/dev/ttyUSB0", "[ports]\nCOM1=/dev/ttyUSB0\n"},
        {"section below its comments, other sections untouched", kInstalled, "COM1", "/dev/ttyUSB0",
         "; Settings of the NX410 set-up tool.\n\n[factory]\n; The operator PIN proposed for new transmitters.\n"
         "default-pin=NX41\n\n[ports]\n; Which device each of COM1-COM4 means.\n; COM1=/dev/ttyUSB0\n"
         "COM1=/dev/ttyUSB0\n\n[other]\nCOM1=not-a-port\n"},
        {"replaced in place", "[ports]\nCOM1=/dev/ttyS0 \nCOM2=/dev/ttyUSB1\n; end\n", "COM1", "/dev/ttyUSB0",
         "[ports]\nCOM1=/dev/ttyUSB0\nCOM2=/dev/ttyUSB1\n; end\n"},
        {"spaces around the key", "[ports]\n  COM3 = /dev/ttyS2\n", "COM3", "COM7", "[ports]\nCOM3=COM7\n"},
        {"after the section's last entry", "[ports]\nCOM1=/dev/ttyS0\n\n; about options\n[options]\nx=1\n", "COM2",
         "/dev/ttyUSB0", "[ports]\nCOM1=/dev/ttyS0\nCOM2=/dev/ttyUSB0\n\n; about options\n[options]\nx=1\n"},
        {"section added at the end", "[factory]\ndefault-pin=NX41", "COM4", "/dev/pts/3",
         "[factory]\ndefault-pin=NX41\n\n[ports]\nCOM4=/dev/pts/3\n"},
        {"windows line endings kept", "; user\r\n[ports]\r\nCOM1=COM3\r\n", "COM2", "COM7",
         "; user\r\n[ports]\r\nCOM1=COM3\r\nCOM2=COM7\r\n"},
        {"a key given twice: both replaced", "[ports]\nCOM1=a\n[ports]\nCOM1=b\n", "COM1", "c",
         "[ports]\nCOM1=c\n[ports]\nCOM1=c\n"},
        {"another section's key of the same name untouched", "[other]\nCOM1=x\n[ports]\n", "COM1", "y",
         "[other]\nCOM1=x\n[ports]\nCOM1=y\n"},
        {"an options key", "[ports]\nCOM1=/dev/ttyUSB0\n", "series-numbering", "on",
         "[ports]\nCOM1=/dev/ttyUSB0\n\n[options]\nseries-numbering=on\n"},
    };
    for (const Case& c : cases) {
        // The section follows from the key, not from a column of the table: a row with another
        // [options] key needs this condition extended, or it would be written to [ports].
        const QString section =
            QByteArray(c.key) == "series-numbering" ? QStringLiteral("options") : QStringLiteral("ports");
        EXPECT_EQ(withIniValue(c.before, section, QString::fromLatin1(c.key), QString::fromLatin1(c.value)), c.after)
            << c.what;
    }
}

// Whatever the device's name holds, the settings reader gets it back as it was given.
TEST(UserSettingsWriter, TheReaderGetsBackWhatWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("nx410.conf"));
    // Most of these hold characters that INI formats may treat specially: a comma can split a
    // list, a semicolon can start a comment, a backslash can start an escape and a leading @ can
    // mark an encoded value. Spaces, quotes and non-ASCII letters are covered too.
    const QString values[] = {
        QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
        QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"),
        QStringLiteral("COM7"),
        QStringLiteral("\\\\.\\COM12"),
        QStringLiteral("/home/jan kowalski/pty"),
        QStringLiteral("/tmp/a,b;c#d\"e"),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("/dev/przejściówka"),
    };
    for (const QString& value : values) {
        // The path and key are the same on each pass, so after the first pass this also replaces
        // an entry left by the previous, awkward value.
        setUserSetting(path, QStringLiteral("ports"), QStringLiteral("COM2"), value);
        EXPECT_EQ(ProgramSettings::fromFile(path).deviceForPort(2), value);
    }
}

TEST(UserSettingsWriter, CreatesFolderAndFileAndReplacesTheFileWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither config nor nx410 exists yet, so the first call has two folder levels to create.
    const QString path = dir.filePath(QStringLiteral("config/nx410/nx410.conf"));
    setUserSetting(path, QStringLiteral("ports"), QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[ports]\nCOM1=/dev/ttyUSB0\n"));
    f.close();
    setUserSetting(path, QStringLiteral("ports"), QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB1"));
    // Nothing beside the file stays behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("config/nx410"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("nx410.conf")});
    EXPECT_EQ(ProgramSettings::fromFile(path).deviceForPort(1), QStringLiteral("/dev/ttyUSB1"));

    // A folder that cannot be made (a file stands in its way): FileError, nothing written.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // Opening for writing creates an empty regular file. A folder cannot be made beneath a file
    // whatever the user's permissions, so the failure also occurs when the tests run as root.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(setUserSetting(dir.filePath(QStringLiteral("blocker/nx410/nx410.conf")), QStringLiteral("ports"),
                                QStringLiteral("COM1"), QStringLiteral("x")),
                 FileError);
}

// The user's configuration folder, the settings layers and the environment of one test.
class PortMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // qgetenv gives an empty array for an unset variable too, so TearDown then leaves the
        // variable set but empty.
        saved = qgetenv("XDG_CONFIG_HOME");
        // Must happen before a test asks for userSettingsPath(), so that stored ports land in the
        // temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        for (const char* name : kVariables)
            qunsetenv(name);
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", saved);
        // Removes what the test body set, so that later tests in this process do not inherit a
        // port override.
        for (const char* name : kVariables)
            qunsetenv(name);
    }

    // Cleared before and after each test, without being saved. A variable that can change a port's
    // device belongs here, or the developer's shell could decide the result.
    static constexpr const char* kVariables[] = {"NX410_SETTINGS", "NX410_COM1", "NX410_COM2", "NX410_COM3",
                                                 "NX410_COM4"};
    QTemporaryDir dir;
    QByteArray saved;
};

TEST_F(PortMappingTest, EnvironmentThenLaterFileThenStoredChoiceThenDefault)
{
    // Fatal on purpose: the calls below write to this path, so the test stops if it is not the
    // redirected one.
    ASSERT_EQ(userSettingsPath(), dir.filePath(QStringLiteral("config/nx410/nx410.conf")));
    ProgramSettings settings;
    // Ports 1 to 3 get a stored device and port 4 none. Port 2 is then overridden by the
    // environment and port 3 by a later file, which leaves one port for each source.
    storePortDevice(settings, 1, QStringLiteral("/dev/ttyUSB0"));
    storePortDevice(settings, 2, QStringLiteral("/dev/ttyUSB1"));
    storePortDevice(settings, 3, QStringLiteral("/dev/ttyUSB2"));

    // The running program opens the stored device at once; a restart reads it from the file.
    EXPECT_EQ(settings.deviceForPort(1), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(ProgramSettings::fromFile(userSettingsPath()).deviceForPort(3), QStringLiteral("/dev/ttyUSB2"));

    qputenv("NX410_COM2", "/dev/pts/7");
    const QString later = dir.filePath(QStringLiteral("site.conf"));
    setUserSetting(later, QStringLiteral("ports"), QStringLiteral("COM3"), QStringLiteral("/dev/ttyACM0"));
    qputenv("NX410_SETTINGS", later.toUtf8());
    // Loaded only after both variables are set, into a second object, as a restarted program would
    // see them.
    ProgramSettings loaded = ProgramSettings::load();

    const QList<PortMapping> m = portMappings(loaded);
    // Fatal because m[0] to m[3] are indexed below; the index is the port number minus one.
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0].device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(m[0].source, PortMapping::Source::Settings);
    EXPECT_FALSE(m[0].locked());
    EXPECT_EQ(m[0].lockNote(), QString());

    EXPECT_EQ(m[1].device, QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(m[1].source, PortMapping::Source::Environment);
    EXPECT_TRUE(m[1].locked());
    EXPECT_EQ(
        m[1].lockNote(),
        QStringLiteral("Urządzenie portu COM2 wskazuje zmienna środowiskowa NX410_COM2; tu nie można go zmienić."));

    EXPECT_EQ(m[2].device, QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(m[2].source, PortMapping::Source::LaterFile);
    // For a later file, decidedBy holds that file's path, and the lock note must name it as well.
    EXPECT_EQ(m[2].decidedBy, later);
    EXPECT_TRUE(m[2].lockNote().contains(later));

    EXPECT_EQ(m[3].device, ProgramSettings::defaultDevice(4));
    EXPECT_EQ(m[3].source, PortMapping::Source::Default);
    EXPECT_FALSE(m[3].locked());
}

TEST(PortNames, OnlyCom1ToCom4)
{
    // Zero means not a port. Case is ignored (com2 gives 2), but a leading space is not trimmed,
    // and COM10 must not pass as COM1.
    const std::pair<const char*, int> cases[] = {{"COM1", 1},  {"COM4", 4},  {"com2", 2}, {"COM0", 0},
                                                 {"COM5", 0},  {"COM10", 0}, {"COM", 0},  {"/dev/ttyS0", 0},
                                                 {" COM1", 0}, {"", 0}};
    for (const auto& [name, port] : cases)
        EXPECT_EQ(portNumberOf(QString::fromLatin1(name)), port) << name;
}

} // namespace

// Programs that set different keys at the same moment (two `ports --map` for different COM
// ports) all keep their change: each reads and replaces the file under one lock.
TEST(UserSettingsWriter, ConcurrentWritersOfDifferentKeysAllSurvive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/nx410.conf"));
    // Writer numbers double as port numbers, so 1 to 4 give the keys COM1 to COM4.
    constexpr int kWriters = 4;
    constexpr int kRounds = 30;
    std::vector<pid_t> children;
    for (int w = 1; w <= kWriters; ++w) {
        // Processes rather than threads, because the lock has to hold between separate programs.
        // The folder and file do not exist yet, so the children also compete to create them.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must end in _exit on both paths. Returning would run the remaining tests a
            // second time and let the child's copy of dir delete the folder the others are using.
            // An exception becomes exit status 1 for the parent to see.
            try {
                for (int r = 0; r < kRounds; ++r)
                    setUserSetting(path, QStringLiteral("ports"), QStringLiteral("COM%1").arg(w),
                                   QStringLiteral("/dev/ttyUSB%1-%2").arg(w).arg(r));
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    // All children are waited for before the file is read. A child killed by a signal fails the
    // check just as a nonzero status does.
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Only each writer's last round should remain: with 30 rounds counted from 0, writer 3 leaves
    // COM3=/dev/ttyUSB3-29. An update lost to another process would show as a missing or older
    // line.
    for (int w = 1; w <= kWriters; ++w)
        EXPECT_TRUE(text.contains(QStringLiteral("COM%1=/dev/ttyUSB%1-%2\n").arg(w).arg(kRounds - 1).toUtf8()))
            << "COM" << w << " lost in:\n"
            << text.toStdString();
}
