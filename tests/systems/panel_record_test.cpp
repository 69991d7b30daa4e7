/*
 * Checks the panel, the number readers and the settings file functions that the individual systems
 * build on. The panel tests run on a small table of four fields and follow a value from being set
 * or edited, through its rules, to the messages, change events and shown text that result. The
 * number tests separate texts that must be a whole number from those read leniently. The file
 * tests write and read real files in a temporary folder, using one system's 96-byte record.
 */
#include "link/interaction.h"
#include "support/scripted_interaction.h"
#include "systems/numbers.h"
#include "systems/panel.h"

#include "base/errors.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/settings_record.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nx410;

namespace {

// Tests address these entries by position, so their order must stay. The first has an exit rule
// and two required digits, with "_" shown for an empty one. The second has a rule that runs on
// every change and shows an empty position as "0".
const FieldSpec kFields[] = {
    {"Hours",
     FieldKind::Masked,
     "00;1;_",
     "12",
     nullptr,
     {},
     nullptr,
     true,
     exitNumberAbove(63, "Wartość maksymalna - 63!", "63")},
    {"Digit", FieldKind::Masked, "9;1;0", " ", nullptr, {}, nullptr, true, changeFirstCharAbove('3', "0-3", "0")},
    {"Box", FieldKind::Check, nullptr, "1", nullptr, {}},
    {"Group", FieldKind::Radio, nullptr, "1", nullptr, {}},
};

// Starting from "12", the edit leaves "9_". Position 1 is required and empty, so the panel refuses
// to let the user go and keeps the edited text as it is.
TEST(Panel, AFieldWithAnEmptyRequiredPositionCannotBeLeftAfterAnEdit)
{
    nx410::testing::ScriptedInteraction ui;
    Panel p{kFields, &ui};
    p.enter(0);
    MaskedField edited = p.masked(0);
    edited.clear(1);
    edited.type(0, '9');
    p.userEdited(0, edited);
    EXPECT_FALSE(p.leave(0)); // refused, and the exit rule (99 > 63) did not run
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(p.masked(0).firstEmptyRequired(), 1);
}

// The check for empty positions applies only after an edit. Otherwise a user who merely passed
// through a field with an incomplete loaded value would be trapped in it.
TEST(Panel, AnUnchangedFieldCanBeLeftWhateverItHolds)
{
    nx410::testing::ScriptedInteraction ui;
    Panel p{kFields, &ui};
    p.setText(0, "7"); // loaded: "7_"
    p.enter(0);
    EXPECT_TRUE(p.leave(0)); // not a number: the rule passes silently
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(p.shownText(0), "7_");
}

// A listener hears of the rejected "9" first and of the rule's "0" second, so it must cope with
// two calls for one `setText`.
TEST(Panel, ARuleResetFiresTheChangeEventOnceMore)
{
    nx410::testing::ScriptedInteraction ui;
    Panel p{kFields, &ui};
    QList<int> changes;
    p.onChanged([&](int f) { changes << f; });
    p.setText(1, "9");
    EXPECT_EQ(ui.messages, QStringList{"0-3"});
    EXPECT_EQ(p.shownText(1), "0");
    EXPECT_EQ(changes, (QList<int>{1, 1}));
    p.setText(1, " "); // "0" shows the same: no change, no rule
    EXPECT_EQ(changes.size(), 2);
}

// An item number out of range is stored as -1, not clamped to the nearest choice, and a reset
// brings back the start values from the table.
TEST(Panel, RadioGroupsHoldZeroOneOrNothing)
{
    Panel p{kFields, nullptr};
    EXPECT_EQ(p.item(3), 1);
    p.setItem(3, 5);
    EXPECT_EQ(p.item(3), -1);
    p.setItem(3, 0);
    EXPECT_EQ(p.item(3), 0);
    p.resetToStart();
    EXPECT_EQ(p.item(3), 1);
    EXPECT_TRUE(p.checked(2));
}

struct NumberCase {
    const char* text;
    bool ok;
    int value;
};

// Strict reading accepts leading blanks and zeros but no trailing or inner blank, sign or empty
// text. 99999999999 is refused because it does not fit in an int. Lenient reading stops at the
// first character that is no digit and gives 0 when it finds none.
TEST(Numbers, StrictReading)
{
    const NumberCase cases[] = {{"0001", true, 1}, {"  12", true, 12}, {"12 ", false, 0},
                                {"1 5", false, 0}, {"_2", false, 0},   {"", false, 0},
                                {"   ", false, 0}, {"-1", false, 0},   {"99999999999", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int v = -7;
        EXPECT_EQ(tryReadStrict(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_THROW(readStrict(c.text, "F"), InvalidNumber);
        }
    }
    EXPECT_EQ(readLenient(" "), 0);
    EXPECT_EQ(readLenient(" 7x"), 7);
    EXPECT_EQ(readFirstDigit("8 ", "F"), 8);
    EXPECT_THROW(readFirstDigit(" ", "F"), InvalidNumber);
}

// Settings files, shown on one system's record.
TEST(SettingsFile, SaveOverALongerFileKeepsItsTail)
{
    // The temporary folder and everything in it are removed when `dir` goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath("site ą.okt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200, '\x5A'));
    f.close();

    Panel panel{lars_octal::kSystem.fields, nullptr};
    const QByteArray record = encodeRecord(lars_octal::kSystem.record, panel);
    writeRecordFile(path, record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    // Only the first 200 - 104 = 96 bytes are replaced. The file must not be truncated when it is
    // opened for saving, or the tail would be lost.
    EXPECT_EQ(all.size(), 200);
    EXPECT_EQ(all.left(96), record);
    EXPECT_EQ(all.mid(96), QByteArray(104, '\x5A'));
}

// A file one byte short of the record is refused outright, not padded. A missing file and a
// missing folder raise the same `FileError`, and saving does not create the folder.
TEST(SettingsFile, NewFileIsOneRecordAndShortFileIsRefused)
{
    QTemporaryDir dir;
    Panel panel{lars_octal::kSystem.fields, nullptr};
    const QString path = dir.filePath("new.okt");
    writeRecordFile(path, encodeRecord(lars_octal::kSystem.record, panel));
    EXPECT_EQ(QFile(path).size(), 96);

    const QString shortPath = dir.filePath("short.okt");
    QFile s(shortPath);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(QByteArray(95, '\0'));
    s.close();
    EXPECT_THROW(readRecordFile(shortPath, 96), FileError);
    EXPECT_THROW(readRecordFile(dir.filePath("missing.okt"), 96), FileError);
    EXPECT_THROW(writeRecordFile(dir.filePath("no/such/folder.okt"), QByteArray(96, '\0')), FileError);
}

} // namespace
