// Settings as text: what "show" prints, "set" takes back unchanged, for every field of every
// registered system; an edit of one field changes that field and no other; the panel's rules
// refuse what they would change, with their own messages, and leave the panel as it was.

#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/settings_text.h"
#include "systems/system.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace nx410 {
namespace {

QByteArray startRecord(const SystemSpec& sys)
{
    const Panel panel(sys.fields, nullptr);
    return encodeRecord(sys.record, panel);
}

QStringList printed(const SettingsEditor& editor)
{
    QStringList lines;
    for (const SettingLine& l : editor.lines())
        lines << l.line();
    return lines;
}

// Feeds every printed line of `record` back: each is taken and the record stays byte for byte.
void expectRoundTrip(const SystemSpec& sys, const QByteArray& record, const QString& what)
{
    const SettingsEditor shown(sys, record, nullptr);
    SettingsEditor editor(sys, record, nullptr);
    const QByteArray before = editor.record();
    for (const QString& line : printed(shown)) {
        const auto refused = editor.apply(line);
        EXPECT_FALSE(refused) << sys.id << " " << what.toStdString() << ": " << line.toStdString() << " -> "
                              << refused.value_or(QString()).toStdString();
    }
    EXPECT_EQ(editor.record(), before) << sys.id << " " << what.toStdString();
    EXPECT_EQ(printed(editor), printed(shown)) << sys.id << " " << what.toStdString();
}

// A value for the field other than the one it shows, which the panel's rules take as it is;
// nothing when there is none (a field the user cannot change).
std::optional<QString> otherValue(const SystemSpec& sys, const QByteArray& record, int field)
{
    const SettingsEditor probe(sys, record, nullptr);
    const FieldSpec& f = sys.fields[static_cast<std::size_t>(field)];
    const QString shown = shownValue(probe.panel(), field);
    QStringList candidates;
    switch (f.kind) {
    case FieldKind::Check:
        candidates << (shown == "tak" ? "nie" : "tak");
        break;
    case FieldKind::Radio:
        candidates << QString::fromLatin1(f.items[shown == QLatin1String(f.items[0]) ? 1 : 0]);
        break;
    case FieldKind::Masked:
        // One position at a time, from the last (the least significant digit) to the first.
        for (qsizetype pos = shown.size() - 1; pos >= 0; --pos)
            for (QChar c : QStringLiteral("1234567890ABCDEFP")) {
                QString v = shown;
                v[pos] = c;
                if (v != shown)
                    candidates << v;
            }
        break;
    }
    for (const QString& v : candidates) {
        SettingsEditor trial(sys, record, nullptr);
        if (!trial.apply(Assignment{QLatin1String(f.key), v}))
            return v;
    }
    return std::nullopt;
}

TEST(SettingsText, KeysAreStatedOncePerFieldAndFoundAgain)
{
    for (const SystemSpec* sys : allSystems()) {
        QSet<QString> seen;
        ASSERT_EQ(settingKeys(*sys).size(), static_cast<qsizetype>(sys->fields.size()));
        for (std::size_t i = 0; i < sys->fields.size(); ++i) {
            const QString key = QLatin1String(sys->fields[i].key);
            EXPECT_FALSE(seen.contains(key)) << sys->id << " " << key.toStdString();
            seen.insert(key);
            EXPECT_EQ(fieldOfKey(*sys, key), static_cast<int>(i));
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z][a-z0-9_]*$")).match(key).hasMatch())
                << key.toStdString();
        }
        EXPECT_EQ(fieldOfKey(*sys, QStringLiteral("Numer_systemu")), -1);
    }
    // A few keys scripts rely on.
    EXPECT_GE(fieldOfKey(*allSystems()[0], QStringLiteral("numer_nadajnika")), 0);
    EXPECT_GE(fieldOfKey(*allSystems()[0], QStringLiteral("numer_systemu")), 0);
}

TEST(SettingsText, ShowPrintsWhatThePanelShows)
{
    const SystemSpec& okt = *allSystems()[0];
    ASSERT_STREQ(okt.id, "okt");
    const SettingsEditor editor(okt, startRecord(okt), nullptr);
    const QStringList lines = printed(editor);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(okt.fields.size()));
    EXPECT_EQ(lines[0], "numer_systemu = 0"); // " " with the blank character "0"
    EXPECT_EQ(lines[1], "grupa = A");
    EXPECT_EQ(lines[2], "numer_nadajnika = 001"); // "  1"
    EXPECT_EQ(lines[8], "czas_alarmow_s = 10"); // "1 "
    EXPECT_EQ(lines[11], "alarm_zaniku_zasilania = tak");
    EXPECT_EQ(lines[13], "tryb_n = nie");
    EXPECT_EQ(lines[14], "wejscie_1 = NC");
    EXPECT_EQ(lines[21], "wejscie_8 = NO");
    EXPECT_EQ(lines[22], "powrot_1 = P");
}

// Every field of every system: the start values and, for each field, a record where that one
// field holds another value go through show and set unchanged; the edit changed that field's
// line and no other.
TEST(SettingsText, EveryFieldOfEverySystemRoundTripsAndEditsAlone)
{
    for (const SystemSpec* sys : allSystems()) {
        const QByteArray start = startRecord(*sys);
        expectRoundTrip(*sys, start, QStringLiteral("start"));
        const QStringList startLines = printed(SettingsEditor(*sys, start, nullptr));
        for (std::size_t i = 0; i < sys->fields.size(); ++i) {
            const int field = static_cast<int>(i);
            const FieldSpec& f = sys->fields[i];
            const auto value = otherValue(*sys, start, field);
            if (!f.enabled) {
                EXPECT_FALSE(value) << sys->id << " " << f.key << ": a disabled field changed";
                continue;
            }
            ASSERT_TRUE(value) << sys->id << " " << f.key << ": no other value is taken";
            SettingsEditor editor(*sys, start, nullptr);
            ASSERT_FALSE(editor.apply(QStringLiteral("%1=%2").arg(QLatin1String(f.key), quotedValue(*value))));
            const QByteArray edited = editor.record();
            const QStringList lines = printed(editor);
            for (qsizetype l = 0; l < lines.size(); ++l) {
                if (l == field)
                    EXPECT_EQ(lines[l], QStringLiteral("%1 = %2").arg(QLatin1String(f.key), quotedValue(*value)));
                else
                    EXPECT_EQ(lines[l], startLines[l]) << sys->id << " edit of " << f.key;
            }
            // A field the record keeps changes the record; one it does not keep leaves it.
            const bool stored = std::any_of(sys->record.entries.begin(), sys->record.entries.end(),
                                            [field](const RecordSlot& s) { return s.field == field; });
            EXPECT_EQ(edited != start, stored) << sys->id << " " << f.key;
            if (stored)
                expectRoundTrip(*sys, edited, QStringLiteral("after %1").arg(QLatin1String(f.key)));
        }
    }
}

// A file may bring what typing never could (a control character, a letter in a digit field,
// an item index beyond the group): show writes it so that set takes it back unchanged.
TEST(SettingsText, OddLoadedValuesRoundTrip)
{
    for (const SystemSpec* sys : allSystems()) {
        QByteArray record = startRecord(*sys);
        for (const RecordSlot& slot : sys->record.entries) {
            switch (slot.kind) {
            case RecordSlot::Kind::Text:
                record[slot.offset] = static_cast<char>(slot.capacity);
                for (int c = 0; c < slot.capacity; ++c)
                    record[slot.offset + 1 + c] = "\x01\"\\\xb3"[c % 4];
                break;
            case RecordSlot::Kind::Item:
                record[slot.offset] = 7;
                break;
            case RecordSlot::Kind::Check:
                record[slot.offset] = 2;
                break;
            }
        }
        expectRoundTrip(*sys, record, QStringLiteral("odd"));
    }
}

TEST(SettingsText, RulesRefuseWhatTheyWouldChangeWithTheirMessages)
{
    const SystemSpec& okt = *allSystems()[0];
    ASSERT_STREQ(okt.id, "okt");
    struct Case {
        const char* assignment;
        const char* reasonContains;
    };
    const Case cases[] = {
        {"grupa=Q", "grupa: Wartość od A do P"}, // change rule
        {"numer_nadajnika=008", "numer_nadajnika: Wartość oktalna 000-777"},
        {"czas_testu_h=64", "czas_testu_h: Wartość maksymalna - 63!"}, // exit rule
        {"liczba_kodow=0", "liczba_kodow: Dopuszczalne wartości z zakresu 1-9 (pole pokazałoby \"8\")"},
        {"czas_testu_h=6_", "czas_testu_h: pola nie można opuścić"},
        {"numer_nadajnika=1234", "numer_nadajnika: wartość musi mieć postać pola: 3"},
        {"numer_nadajnika=8", "numer_nadajnika: Wartość oktalna 000-777"}, // aligned, then the rule
        {"numer_nadajnika=0x1", "nie przyjmuje znaku \"x\""},
        {"alarm_zaniku_zasilania=1", "\"tak\" albo \"nie\""},
        {"wejscie_3=NZ", "wybierz \"NC\" albo \"NO\""},
        {"wejscie_3=-", "nie można cofnąć wyboru"},
        {"tryb_n=tak", "tryb_n: pole jest w oknie nieaktywne"},
        {"numer=1", "numer: nieznany klucz systemu okt"},
        {"numer_systemu", "oczekiwano KLUCZ=WARTOŚĆ"},
        {"grupa=\"A", "grupa: źle zapisana wartość"},
    };
    const QByteArray start = startRecord(okt);
    for (const Case& c : cases) {
        SettingsEditor editor(okt, start, nullptr);
        ASSERT_FALSE(editor.apply(QStringLiteral("grupa=C"))); // an earlier edit stays
        const QByteArray before = editor.record();
        const auto refused = editor.apply(QString::fromUtf8(c.assignment));
        ASSERT_TRUE(refused) << c.assignment;
        EXPECT_TRUE(refused->contains(QString::fromUtf8(c.reasonContains))) << refused->toStdString();
        EXPECT_FALSE(refused->contains('\n'));
        EXPECT_EQ(editor.record(), before) << c.assignment << ": the panel was not left as it was";
    }
}

// A value is typed as the window's panel takes it: the mask's case rule applies and a number
// shorter than a field of digits stands right-aligned in it.
TEST(SettingsText, ValuesAreTakenAsThePanelTakesThem)
{
    const SystemSpec& okt = *allSystems()[0];
    ASSERT_STREQ(okt.id, "okt");
    const struct {
        const char* assignment;
        const char* key;
        const char* shown;
    } cases[] = {
        {"grupa=c", "grupa", "C"},
        {"grupa=C", "grupa", "C"},
        {"numer_nadajnika=17", "numer_nadajnika", "017"},
        {"numer_nadajnika=7", "numer_nadajnika", "007"},
        {"numer_nadajnika=017", "numer_nadajnika", "017"},
        {"czas_testu_h=5", "czas_testu_h", "05"},
    };
    const QByteArray start = startRecord(okt);
    for (const auto& c : cases) {
        SettingsEditor editor(okt, start, nullptr);
        const auto refused = editor.apply(QString::fromUtf8(c.assignment));
        EXPECT_FALSE(refused) << c.assignment << ": " << refused.value_or(QString()).toStdString();
        const int field = fieldOfKey(okt, QString::fromUtf8(c.key));
        ASSERT_GE(field, 0);
        EXPECT_EQ(shownValue(editor.panel(), field), QString::fromUtf8(c.shown)) << c.assignment;
    }
}

// What a refusal quotes of the user's text is safe to print: control characters escaped, a long
// key or value cut with "…", one line of bounded length.
TEST(SettingsText, RefusalsQuoteWhatWasGivenSafely)
{
    const SystemSpec& okt = *allSystems()[0];
    const QString longKey(100000, QChar('k'));
    const QString cases[] = {
        QStringLiteral("\x1b[2J\x1b[31mzly=1"),
        longKey + QStringLiteral("=1"),
        QStringLiteral("wejscie_3=") + QString(100000, QChar('N')),
        QStringLiteral("alarm_zaniku_zasilania=\x1b]0;tytul\x07"),
        QStringLiteral("\x1b[31m") + QString(5000, QChar('x')), // no "=" at all
    };
    for (const QString& c : cases) {
        SettingsEditor editor(okt, startRecord(okt), nullptr);
        const auto refused = editor.apply(c);
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->contains(QChar(0x1b))) << refused->toStdString();
        EXPECT_FALSE(refused->contains(QChar(0x07)));
        EXPECT_FALSE(refused->contains('\n'));
        EXPECT_LT(refused->size(), 1000) << refused->left(200).toStdString();
    }
    SettingsEditor editor(okt, startRecord(okt), nullptr);
    const auto cut = editor.apply(longKey + QStringLiteral("=1"));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->contains(QStringLiteral("…")));
    const auto escaped = editor.apply(QStringLiteral("\x1b[31mzly=1"));
    ASSERT_TRUE(escaped);
    EXPECT_TRUE(escaped->startsWith(QStringLiteral("\\x1b[31mzly: nieznany klucz"))) << escaped->toStdString();
}

TEST(SettingsText, AssignmentsReadBothForms)
{
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"grupa=B", "grupa", "B"},
        {"grupa = B", "grupa", "B"},
        {"grupa = \" \"", "grupa", " "},
        {"grupa=\"\"", "grupa", ""},
        {"grupa = \"a\\\"b\\\\c\\x01\\u0142\"", "grupa", "a\"b\\c\x01ł"},
        {"x==", "x", "="},
    };
    for (const Case& c : cases) {
        const auto a = parseAssignment(QString::fromUtf8(c.text));
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->key, QString::fromUtf8(c.key));
        EXPECT_EQ(a->value, QString::fromUtf8(c.value)) << c.text;
    }
    for (const char* bad : {"grupa", "grupa=\"x", "grupa=\"\\q\"", "grupa=\"\\x1\"", "grupa=\"a\"b\""})
        EXPECT_FALSE(parseAssignment(QString::fromUtf8(bad))) << bad;
    for (const QString& v : {QString(), QStringLiteral(" "), QStringLiteral("1 "), QStringLiteral("\"\\"),
                             QStringLiteral("\u0001ł\u2028"), QStringLiteral("001")})
        EXPECT_EQ(unquotedValue(quotedValue(v)), v);
    EXPECT_EQ(quotedValue(QStringLiteral("001")), "001");
}

} // namespace
} // namespace nx410
