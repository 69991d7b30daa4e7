// nx410-sim's command line: what each option sets, what it refuses, and that a refusal never
// repeats a code or PIN it was given.

#include "sim/options.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace nx410::sim {
namespace {

// Runs parseOptions on whole command lines and checks its three possible results: options, a help
// request or an error text. Each table row becomes one test: the fixture writes a private settings
// file, and the test body puts that file in front of the row's own arguments. A row with a check
// function must be accepted and has its options inspected; a row without one must be refused, with
// an error that leaves out the row's secret if it names one. The tests after the table build their
// own command lines for a missing file, a file with too open a mode, and --help.
struct OptionsCase {
    // Becomes the last part of the test's name through the generator below the table, so it must
    // be unique and hold only letters, digits and underscores.
    const char* name;
    QStringList arguments; // after --settings FILE
    std::function<void(const Options&)> check; // set: the arguments are accepted
    const char* secret = nullptr; // refused: a text the error must not contain
};

// Gives every row a new directory and settings file, so no row sees what another left behind. The
// directory is removed with dir_ when the row's test ends.
class SimOptions : public ::testing::TestWithParam<OptionsCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = dir_.filePath(QStringLiteral("nx410.conf"));
        QFile file(settings_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two versions with different codes let a row replace one with --code and still see that
        // the other was kept.
        file.write("[manufacturer-codes]\nD2=AAAA\nD4=BBBB\n");
        file.close();
        // A factory settings file is read only while private to its owner.
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    QTemporaryDir dir_;
    QString settings_;
};

TEST_P(SimOptions, AreReadOrRefused)
{
    const OptionsCase& c = GetParam();
    const ParsedOptions parsed =
        parseOptions(QStringList{QStringLiteral("nx410-sim"), QStringLiteral("--settings"), settings_} + c.arguments);
    // A row that passes nullptr for check leaves the std::function empty, and that alone marks the
    // row as one to be refused.
    if (c.check) {
        // Must stop the test here on failure, since the next line dereferences the options.
        ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
        c.check(*parsed.options);
    } else {
        EXPECT_FALSE(parsed.options);
        // Help also comes back without options, so a refusal has to be told apart from it.
        EXPECT_FALSE(parsed.help);
        EXPECT_FALSE(parsed.error.isEmpty());
        if (c.secret) {
            // On failure this prints the error with the secret in it, which is harmless only
            // because the rows use made-up values.
            EXPECT_FALSE(parsed.error.contains(QLatin1String(c.secret))) << parsed.error.toStdString();
        }
    }
}

// value() gives an empty array for a version that has no code, so a missing entry shows up as a
// failed comparison.
QByteArray code(const Options& o, const char* version) { return o.model.manufacturerCodes.value(version); }

// Several rows mark the edges of a range. A PIN of four characters passes while three and five are
// refused; a speedup of 1000 passes while 0.5 and 1e9 are refused. "nan" and "inf" have rows of
// their own because a text-to-number conversion can accept them, and NaN compares false with any
// bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimOptions,
    ::testing::Values(
        OptionsCase{"Defaults",
                    {},
                    [](const Options& o) {
                        EXPECT_EQ(o.model.versionReply, QByteArray("D4"));
                        EXPECT_EQ(o.model.operatorPin, QByteArray("1234"));
                        EXPECT_EQ(o.model.fault, Fault::None);
                        EXPECT_EQ(o.speedup, 1.0);
                        EXPECT_TRUE(o.device.isEmpty());
                        EXPECT_FALSE(o.model.trace);
                        EXPECT_EQ(code(o, "D2"), QByteArray("AAAA"));
                        EXPECT_EQ(code(o, "D4"), QByteArray("BBBB"));
                    }},
        OptionsCase{"VersionReplyText",
                    {"--version-reply", "G1"},
                    [](const Options& o) { EXPECT_EQ(o.model.versionReply, QByteArray("G1")); }},
        OptionsCase{"VersionReplyHexWithZero",
                    {"--version-reply-hex", "44 00 33"},
                    [](const Options& o) {
                        // The explicit length 3 keeps the zero byte, which would otherwise end the
                        // string. The literal is split because "\03" in one piece would be read as
                        // a single octal escape.
                        EXPECT_EQ(o.model.versionReply,
                                  QByteArray("D\0"
                                             "3",
                                             3));
                    }},
        OptionsCase{"VersionReplyHexOddDigits", {"--version-reply-hex", "44 0"}, nullptr},
        OptionsCase{"VersionReplyHexNotHex", {"--version-reply-hex", "4G"}, nullptr},
        OptionsCase{"BothVersionReplies", {"--version-reply", "D2", "--version-reply-hex", "4432"}, nullptr},
        OptionsCase{"EmptyVersionReply", {"--version-reply", ""}, nullptr},
        OptionsCase{
            "Pin", {"--pin", "9Q8W"}, [](const Options& o) { EXPECT_EQ(o.model.operatorPin, QByteArray("9Q8W")); }},
        OptionsCase{"PinTooLong", {"--pin", "12345"}, nullptr, "12345"},
        OptionsCase{"PinTooShort", {"--pin", "987"}, nullptr, "987"},
        OptionsCase{"CodeOverridesSettings",
                    {"--code", "D4=QQQQ", "--code", "G2=RRRR"},
                    [](const Options& o) {
                        // D4 is in the file as BBBB and the option wins; G2 is not in the file and
                        // is added; D2 is not named by an option and keeps the file's code.
                        EXPECT_EQ(code(o, "D4"), QByteArray("QQQQ"));
                        EXPECT_EQ(code(o, "G2"), QByteArray("RRRR"));
                        EXPECT_EQ(code(o, "D2"), QByteArray("AAAA"));
                    }},
        OptionsCase{"CodeTooShort", {"--code", "D4=QQQ"}, nullptr, "QQQ"},
        OptionsCase{"CodeWithoutVersion", {"--code", "=QQQQ"}, nullptr, "QQQQ"},
        OptionsCase{"CodeWithoutEquals", {"--code", "D4QQQQ"}, nullptr, "QQQQ"},
        OptionsCase{"WrongByte",
                    {"--fault", "wrong-byte:7"},
                    [](const Options& o) {
                        EXPECT_EQ(o.model.fault, Fault::WrongEchoByte);
                        // The number after the colon is an index into the ten-byte block counted
                        // from 0, so 7 is accepted and 10 is refused below.
                        EXPECT_EQ(o.model.faultByte, 7);
                    }},
        OptionsCase{
            "WrongByteDefault", {"--fault", "wrong-byte"}, [](const Options& o) { EXPECT_EQ(o.model.faultByte, 0); }},
        OptionsCase{"WrongByteOutOfBlock", {"--fault", "wrong-byte:10"}, nullptr},
        OptionsCase{"Disappear",
                    {"--fault", "disappear:3"},
                    [](const Options& o) {
                        EXPECT_EQ(o.model.fault, Fault::Disappear);
                        // Blocks are counted from 1, unlike the byte index of wrong-byte, so
                        // disappear:0 is refused.
                        EXPECT_EQ(o.model.faultBlock, 3);
                    }},
        OptionsCase{
            "DisappearDefault", {"--fault", "disappear"}, [](const Options& o) { EXPECT_EQ(o.model.faultBlock, 1); }},
        OptionsCase{"DisappearAtZero", {"--fault", "disappear:0"}, nullptr},
        OptionsCase{"NumberOnPlainFault", {"--fault", "split-echo:2"}, nullptr},
        OptionsCase{"UnknownFault", {"--fault", "garbled"}, nullptr},
        OptionsCase{"Speedup", {"--speedup", "4.5"}, [](const Options& o) { EXPECT_EQ(o.speedup, 4.5); }},
        OptionsCase{"SpeedupZero", {"--speedup", "0"}, nullptr},
        OptionsCase{"SpeedupNotANumber", {"--speedup", "fast"}, nullptr},
        OptionsCase{"SpeedupNan", {"--speedup", "nan"}, nullptr},
        OptionsCase{"SpeedupInfinite", {"--speedup", "inf"}, nullptr},
        OptionsCase{"SpeedupTiny", {"--speedup", "1e-7"}, nullptr},
        OptionsCase{"SpeedupSlowDown", {"--speedup", "0.5"}, nullptr},
        OptionsCase{"SpeedupHuge", {"--speedup", "1e9"}, nullptr},
        OptionsCase{"SpeedupTopOfRange", {"--speedup", "1000"}, [](const Options& o) { EXPECT_EQ(o.speedup, 1000.0); }},
        OptionsCase{"LogTurnsTraceOn",
                    {"--log", "/tmp/x.log", "--device", "/dev/ttyUSB7"},
                    [](const Options& o) {
                        // No option asks for the trace directly: naming a log file is enough to
                        // turn it on.
                        EXPECT_TRUE(o.model.trace);
                        EXPECT_EQ(o.logPath, QStringLiteral("/tmp/x.log"));
                        EXPECT_EQ(o.device, QStringLiteral("/dev/ttyUSB7"));
                    }},
        OptionsCase{"UnknownOption", {"--baud", "9600"}, nullptr}, OptionsCase{"StrayArgument", {"D4"}, nullptr}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SimOptionsFiles, MissingSettingsFileIsRefused)
{
    const ParsedOptions parsed = parseOptions(
        {QStringLiteral("nx410-sim"), QStringLiteral("--settings"), QStringLiteral("/nonexistent/nx410.conf")});
    EXPECT_FALSE(parsed.options);
    EXPECT_TRUE(parsed.error.contains(QStringLiteral("/nonexistent/nx410.conf")));
}

// A factory file others may read is refused, saying where and what mode, and never what it holds.
TEST(SimOptionsFiles, FactoryFileOthersCanReadIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx410-factory.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[manufacturer-codes]\nD4=QZXW\n");
    file.close();
    // The two modes are 0604 and 0640: one extra read bit, for others or for the group, must each
    // be enough for a refusal.
    for (const auto permissions : {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther,
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup}) {
        // The file is already closed; setPermissions works on its name, so one file serves both
        // rounds.
        ASSERT_TRUE(file.setPermissions(permissions));
        const ParsedOptions parsed = parseOptions({QStringLiteral("nx410-sim"), QStringLiteral("--settings"), path});
        EXPECT_FALSE(parsed.options);
        EXPECT_TRUE(parsed.error.contains(path)) << parsed.error.toStdString();
        // The error has to tell the user which mode to set, not only that the present one is
        // wrong.
        EXPECT_TRUE(parsed.error.contains(QStringLiteral("0600"))) << parsed.error.toStdString();
        EXPECT_FALSE(parsed.error.contains(QStringLiteral("QZXW")));
    }
}

TEST(SimOptionsFiles, HelpIsAnsweredNotRun)
{
    const ParsedOptions parsed = parseOptions({QStringLiteral("nx410-sim"), QStringLiteral("--help")});
    EXPECT_TRUE(parsed.help);
    // Without options the caller has nothing to start a simulator with, so help cannot turn into a
    // run by accident.
    EXPECT_FALSE(parsed.options);
    for (const char* option :
         {"--device", "--version-reply-hex", "--pin", "--settings", "--code", "--fault", "--speedup", "--log"})
        EXPECT_TRUE(helpText().contains(QLatin1String(option))) << option;
}

} // namespace
} // namespace nx410::sim
