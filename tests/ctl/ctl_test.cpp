#include "ctl/ctl_run.h"
#include "support/sim_process.h"
#include "systems/panel.h"
#include "systems/series.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using nx410::testing::runCtl;

namespace {

// Every system's file with the panel's start values encodes to the blocks the transmitter
// expects for them, one line per block in the order they are sent. The bytes are spelled out
// for the systems below; any other registered system gives one line of ten bytes per block.
TEST(Ctl, NewThenEncodeGivesTheStartBlocks)
{
    struct Known {
        const char* system;
        const char* blocks;
    };
    const Known known[] = {
        {"okt", "01 FF 1C CA A0 0C 50 10 03 00\n"},
        {"dec", "01 FF 1D CA 20 0C 50 10 01 14\n"},
        {"vis", "01 FF FE 2B 2F 0C 50 10 01 00\nA0 80 70 64 50 40 30 20 10 C0\nB0 80 70 6C 50 40 30 20 10 D0\n"},
        {"nok", "FF FF 9E A8 58 78 51 10 00 08\n"},
        {"mul", "FF FF 9F A8 58 78 51 10 00 08\n"},
    };
    for (const Known& k : known)
        EXPECT_NE(nx410::systemForExtension(QString::fromLatin1(k.system)), nullptr) << k.system;
    QTemporaryDir dir;
    for (const nx410::SystemSpec* sys : nx410::allSystems()) {
        SCOPED_TRACE(sys->id);
        const QString path = dir.filePath(QStringLiteral("start.%1").arg(QLatin1String(sys->id)));
        const auto created = runCtl({"new", sys->id, path});
        ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
        const auto encoded = runCtl({"encode", path});
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
        EXPECT_EQ(encoded.err, "");
        const nx410::Panel startValues(sys->fields, nullptr);
        const QStringList lines = encoded.out.split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), static_cast<qsizetype>(sys->programming(startValues).size()));
        EXPECT_TRUE(encoded.out.endsWith('\n'));
        static const QRegularExpression tenBytes(QStringLiteral("^[0-9A-F]{2}( [0-9A-F]{2}){9}$"));
        for (const QString& line : lines)
            EXPECT_TRUE(tenBytes.match(line).hasMatch()) << line.toStdString();
        for (const Known& k : known) {
            if (qstrcmp(k.system, sys->id) == 0) {
                EXPECT_EQ(encoded.out, QString::fromLatin1(k.blocks));
            }
        }
    }
}

// Every field of the panel, by its key, as the panel shows it (the stored " " and "  1" show
// as 0 and 001; a check box as tak/nie; a radio group as its item).
TEST(Ctl, ShowListsTheFieldsInPanelOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site ł.okt");
    ASSERT_EQ(runCtl({"new", "okt", path}).exitCode, 0);
    const auto shown = runCtl({"show", path});
    EXPECT_EQ(shown.exitCode, 0);
    const QStringList lines = shown.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[0], "numer_systemu = 0");
    EXPECT_EQ(lines[2], "numer_nadajnika = 001");
    EXPECT_EQ(lines[11], "alarm_zaniku_zasilania = tak");
    EXPECT_EQ(lines[13], "tryb_n = nie");
    EXPECT_EQ(lines[21], "wejscie_8 = NO");
    EXPECT_EQ(lines[22], "powrot_1 = P");
}

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// set takes back every line show printed, for every system, and leaves the file byte for byte
// (it is not even written); an edit changes that field, keeps what follows the record, and
// shows again as given.
TEST(Ctl, SetTakesBackWhatShowPrintsAndEditsOneField)
{
    QTemporaryDir dir;
    for (const nx410::SystemSpec* registered : nx410::allSystems()) {
        const QString system = QString::fromUtf8(registered->id);
        const QString path = dir.filePath(QStringLiteral("plik.%1").arg(system));
        ASSERT_EQ(runCtl({"new", system, path}).exitCode, 0);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("tail"); // bytes after the record stay
        }
        const QByteArray before = contentsOf(path);
        const auto shown = runCtl({"show", path});
        ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        const QStringList lines = shown.out.split('\n', Qt::SkipEmptyParts);
        const auto same = runCtl(QStringList{"set", path} + lines);
        EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
        EXPECT_EQ(same.err, "");
        EXPECT_EQ(contentsOf(path), before) << system.toStdString();

        // The number as shown with its last digit 2 (its width is the field's: 001, 0001).
        QString number;
        for (const QString& line : lines)
            if (line.startsWith("numer_nadajnika = "))
                number = line.section(" = ", 1).chopped(1) + QLatin1Char('2');
        ASSERT_FALSE(number.isEmpty()) << system.toStdString();
        // A second field where the system has it: the first input turned to NO.
        const bool hasInput =
            std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("wejscie_1 "); });
        QStringList edits{"set", path, "numer_nadajnika=" + number};
        if (hasInput)
            edits << "wejscie_1 = NO";
        const auto edited = runCtl(edits);
        ASSERT_EQ(edited.exitCode, 0) << edited.err.toStdString();
        const QStringList after = runCtl({"show", path}).out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(after.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith("numer_nadajnika "))
                EXPECT_EQ(after[i], "numer_nadajnika = " + number) << system.toStdString();
            else if (lines[i].startsWith("wejscie_1 "))
                EXPECT_EQ(after[i], "wejscie_1 = NO") << system.toStdString();
            else
                EXPECT_EQ(after[i], lines[i]) << system.toStdString();
        }
        EXPECT_TRUE(contentsOf(path).endsWith("tail"));
        EXPECT_EQ(contentsOf(path).size(), before.size());
    }
}

// A value the rules would change or refuse, or an unknown key: exit 2, one line on standard
// error with the key and the rule's message, and the file as it was (earlier values included).
TEST(Ctl, SetRefusesWhatTheRulesWouldChangeAndLeavesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.okt");
    ASSERT_EQ(runCtl({"new", "okt", path}).exitCode, 0);
    const QByteArray before = contentsOf(path);
    struct Case {
        QStringList values;
        const char* err;
    };
    const Case cases[] = {
        {{"grupa=C", "grupa=Q"},
         "nx410ctl set: grupa: Wartość od A do P (pole pokazałoby \"P\"). Zobacz 'nx410ctl set --help'.\n"},
        {{"czas_testu_h=64"},
         "nx410ctl set: czas_testu_h: Wartość maksymalna - 63! (pole pokazałoby \"63\"). Zobacz 'nx410ctl set "
         "--help'.\n"},
        {{"x"}, "nx410ctl set: 'x': oczekiwano KLUCZ=WARTOŚĆ. Zobacz 'nx410ctl set --help'.\n"},
        {{"grupa=C", "kolor=zielony"}, nullptr},
    };
    for (const Case& c : cases) {
        const auto run = runCtl(QStringList{"set", path} + c.values);
        EXPECT_EQ(run.exitCode, 2);
        if (c.err)
            EXPECT_EQ(run.err, QString::fromUtf8(c.err));
        else
            EXPECT_TRUE(run.err.startsWith("nx410ctl set: kolor: nieznany klucz systemu okt")) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(contentsOf(path), before);
    }
    const auto noValue = runCtl({"set", path});
    EXPECT_EQ(noValue.exitCode, 2);
    EXPECT_TRUE(noValue.err.contains("nx410ctl set --help")) << noValue.err.toStdString();
}

// While a series run holds its file (program --next, from reading the number to saving the
// next one), set and new refuse at once and leave the file as it is: an edit landing in between
// would be lost or would stop the series from numbering on, and the file would keep a number
// already given.
// set writes a file back, so it first checks that the file is a record of its extension's
// system: another system's file renamed, or a record with what no save writes, is refused with
// the reason (exit 2) and left byte for byte. A record followed by bytes of its own is a record.
TEST(Ctl, SetRefusesARecordThatDoesNotFitItsSystem)
{
    QTemporaryDir dir;
    const QString vis = dir.filePath("milcol.vis");
    const QString okt = dir.filePath("start.okt");
    ASSERT_EQ(runCtl({"new", "vis", vis}).exitCode, 0);
    ASSERT_EQ(runCtl({"new", "okt", okt}).exitCode, 0);
    const QByteArray milcol = contentsOf(vis);
    const QByteArray start = contentsOf(okt);
    ASSERT_EQ(milcol.size(), 140);
    const nx410::SystemSpec& lars = *nx410::systemForExtension(QStringLiteral("okt"));
    // A byte of the record that belongs to no slot, and the first slot of each kind.
    std::vector<bool> used(static_cast<size_t>(lars.record.size), false);
    int text = -1, check = -1, item = -1;
    for (const nx410::RecordSlot& slot : lars.record.entries) {
        const int width = slot.kind == nx410::RecordSlot::Kind::Text ? 1 + slot.capacity
            : slot.kind == nx410::RecordSlot::Kind::Check            ? 1
                                                                     : 4;
        for (int i = 0; i < width; ++i)
            used[static_cast<size_t>(slot.offset + i)] = true;
        int& first = slot.kind == nx410::RecordSlot::Kind::Text ? text
            : slot.kind == nx410::RecordSlot::Kind::Check       ? check
                                                                : item;
        if (first < 0)
            first = slot.offset;
    }
    const auto padding = std::find(used.begin(), used.end(), false);
    ASSERT_NE(padding, used.end());
    auto with = [&](int offset, char byte) {
        QByteArray r = start;
        r[offset] = byte;
        return r;
    };
    struct Case {
        const char* what;
        QByteArray contents;
        const char* says; // null: taken
    } const cases[] = {
        {"a MILCOL D file renamed", milcol, "to nie jest plik ustawień systemu LARS Oktalny"},
        {"a text longer than its place", with(text, 9), "tekst długości 9"},
        {"a check box of 7", with(check, 7), "pole wyboru ma wartość 7"},
        {"a radio group at item 5", with(item, 5), "grupa przycisków ma pozycję 5"},
        {"a byte outside every slot", with(static_cast<int>(padding - used.begin()), 1), "poza polami rekordu"},
        {"shorter than a record", start.left(50), "krótszy niż jeden rekord"},
        {"a record and bytes of its own", start + QByteArray("tail"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("x.okt");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.contents);
        }
        const auto run = runCtl({"set", path, "grupa=C"});
        if (!c.says) {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_EQ(runCtl({"show", path}).out.count("grupa = C"), 1);
            continue;
        }
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(path)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_EQ(contentsOf(path), c.contents) << "the file was changed";
    }
    // Every system's own start record fits, so nothing a save writes is ever refused.
    for (const nx410::SystemSpec* sys : nx410::allSystems()) {
        const nx410::Panel panel(sys->fields, nullptr);
        EXPECT_FALSE(nx410::recordMisfit(sys->record, nx410::encodeRecord(sys->record, panel))) << sys->id;
    }
}

// set takes a value as the window's panel takes it: "c" for "C" in a field of capitals, "17"
// for "017" in a three-digit field.
TEST(Ctl, SetTakesWhatThePanelTakes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.okt");
    ASSERT_EQ(runCtl({"new", "okt", path}).exitCode, 0);
    const auto run = runCtl({"set", path, "grupa=c", "numer_nadajnika=17"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString shown = runCtl({"show", path}).out;
    EXPECT_TRUE(shown.contains("grupa = C\n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("numer_nadajnika = 017\n")) << shown.toStdString();
}

TEST(Ctl, SetAndNewLeaveAFileASeriesRunHolds)
{
    for (const char* command : {"set", "new"}) {
        SCOPED_TRACE(command);
        QTemporaryDir dir;
        const QString path = dir.filePath("seria.okt");
        ASSERT_EQ(runCtl({"new", "okt", path}).exitCode, 0);
        ASSERT_EQ(runCtl({"set", path, "grupa=C"}).exitCode, 0);
        const QByteArray before = contentsOf(path);
        const QStringList args = QString::fromLatin1(command) == QStringLiteral("set")
            ? QStringList{"set", path, "grupa=D"}
            : QStringList{"new", "--force", "okt", path};
        {
            const nx410::SeriesFile run(path);
            const auto refused = runCtl(args);
            EXPECT_EQ(refused.exitCode, 2);
            EXPECT_EQ(refused.err,
                      QStringLiteral("nx410ctl: ") + path +
                          QStringLiteral(": plik serii jest używany przez programowanie (program --next); "
                                         "plik pozostał bez zmian, spróbuj ponownie, gdy się zakończy\n"));
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(contentsOf(path), before);
        }
        const auto edited = runCtl(args);
        EXPECT_EQ(edited.exitCode, 0) << edited.err.toStdString();
        EXPECT_NE(contentsOf(path), before);
    }
}

TEST(Ctl, LoadRulesReportOnStandardErrorAndTheirResetIsEncoded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.okt");
    ASSERT_EQ(runCtl({"new", "okt", path}).exitCode, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(3);
    f.write("Q"); // group Q: the change rule sets P
    f.close();
    const auto encoded = runCtl({"encode", path});
    EXPECT_EQ(encoded.exitCode, 0);
    EXPECT_EQ(encoded.err, "Wartość od A do P\n");
    EXPECT_EQ(encoded.out, "01 FF 1C CA A0 0C 50 10 03 F0\n");
}

TEST(Ctl, FailuresGiveTheirExitCodes)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.okt");
    ASSERT_EQ(runCtl({"new", "okt", good}).exitCode, 0);

    const QString notNumber = dir.filePath("hours.okt");
    QFile::copy(good, notNumber);
    QFile f(notNumber);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(14);
    f.write(QByteArray("\x01"
                       "7",
                       2)); // test hours "7": shows "7_", not a number
    f.close();
    const auto failed = runCtl({"encode", notNumber});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("Czas_testh_okt")) << failed.err.toStdString();
    EXPECT_EQ(failed.out, "");

    const QString shortFile = dir.filePath("short.okt");
    QFile s(shortFile);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(QByteArray(95, '\0'));
    s.close();

    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {{"encode", shortFile}, 2},
        {{"encode", dir.filePath("missing.okt")}, 2},
        {{"encode", dir.filePath("x.txt")}, 2},
        {{"new", "abc", dir.filePath("x.abc")}, 2},
        {{"new", "okt", dir.filePath("no/such/dir.okt")}, 2},
        {{"program", good}, 2}, // no --port
        {{"frobnicate"}, 2},
        {{"frequency-block", "15x.0000", "--version", "D4", "--slot", "A"}, 2},
        {{"frequency-block", "158.9625", "--version", "D4", "--slot", "E"}, 2},
        {{"--help"}, 0},
        {{"--version"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(runCtl(c.args).exitCode, c.code);
    }
}

TEST(Ctl, FrequencyBlock)
{
    const auto a = runCtl({"frequency-block", "158.9625", "--version", "D4", "--slot", "A"});
    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out, "18 D3 02 08 13 04 00 00 74 00\n");
    const auto d = runCtl({"frequency-block", "158.9625", "--version", "G1", "--slot", "D"});
    EXPECT_EQ(d.out, "18 D3 02 88 00 04 00 00 14 0C\n");
}

// Programming outcomes on a simulator running ten times faster than the line; the one run at
// real speed is in ctl_realspeed_test.
TEST(Ctl, ProgramOutcomes)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("a.dec");
    ASSERT_EQ(runCtl({"new", "dec", file}).exitCode, 0);

    struct Case {
        const char* what;
        QStringList simArgs;
        QByteArray pin;
        char systemNumber; // as stored in the file
        int code;
        QString out;
    };
    const Case cases[] = {
        {"wrong PIN", {}, "9999\n", '1', 1, "Podano nieprawidłowy kod !!!\n"},
        // The window shows the rules' messages while it loads a file; so does "program".
        {"a stored value the rules correct",
         {},
         "1234\n",
         '9',
         0,
         "Wpisz wartość z zakresu 0-7\nParametry pracy NX410 zaprogramowane poprawnie !!!\n"},
        {"cancelled with four asterisks", {}, "****\n", '1', 1, "Podano nieprawidłowy kod !!!\n"},
        {"bad echo", {"--fault", "wrong-byte:4"}, "1234\n", '1', 1, "Wystapił błąd w trakcie programowania !!!\n"},
        {"silent transmitter",
         {"--fault", "silent"},
         "1234\n",
         '1',
         1,
         "                        Brak komunikacji z NX410 !!!\r\r\n"
         "Sprawdź połączenie i ustaw nadajnik w tryb programowania !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nx410::testing::SimProcess sim(QStringList{"--speedup", "10"} + c.simArgs);
        ASSERT_TRUE(sim.started()) << sim.diagnostics().toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(1); // the system number's character
        f.write(&c.systemNumber, 1);
        f.close();
        const auto run = runCtl({"program", file, "--port", sim.device(), "--speedup", "10"}, c.pin);
        EXPECT_EQ(run.exitCode, c.code);
        EXPECT_EQ(run.out, c.out);
    }
}

// At the line's own speed: the program and the simulator are two processes, and on a loaded
// machine a ten times faster line left the simulator's echo later than the shortened wait
// (the run then ended in "Brak komunikacji" instead). The same exchange on the scripted link is
// in ctl_inprocess_test; this one shows that the program itself names the byte.
TEST(Ctl, BadEchoNamesTheByteOnStandardError)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("a.okt");
    ASSERT_EQ(runCtl({"new", "okt", file}).exitCode, 0);
    nx410::testing::SimProcess sim({"--fault", "wrong-byte:4"});
    ASSERT_TRUE(sim.started());
    const auto run = runCtl({"program", file, "--port", sim.device()}, "1234\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Wystapił błąd w trakcie programowania !!!\n");
    EXPECT_EQ(run.err, "Blok 1, bajt 4: wysłano A0, odebrano 5F.\n");
    EXPECT_FALSE(run.out.contains("1234"));
    EXPECT_FALSE(run.err.contains("1234"));
}

// The trace names every burst but never a code or PIN byte: not the operator PIN after the
// purpose byte, not its copy in the working-frequency block, not the echo of that block.
TEST(Ctl, TraceMasksEveryPinByte)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const QString trace = dir.filePath("trace.txt");
    nx410::testing::SimProcess sim({"--speedup", "10", "--pin", "7391"});
    ASSERT_TRUE(sim.started());
    const auto run =
        runCtl({"select-frequency", "C", "--port", sim.device(), "--speedup", "10", "--trace", trace}, "7391\n");
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6);
    // purpose byte, version reply, code, acknowledgement, block, echo
    EXPECT_TRUE(lines[0].endsWith("> E0"));
    EXPECT_TRUE(lines[2].endsWith("> ** ** ** **"));
    EXPECT_TRUE(lines[3].endsWith("< 60"));
    EXPECT_TRUE(lines[4].endsWith("> 00 00 00 00 00 04 ** ** ** **"));
    EXPECT_TRUE(lines[5].endsWith("< 00 00 00 00 00 04 ** ** ** **"));
    // "7391" in wire form is EC CC 9C 8C: none of those bytes may appear anywhere.
    for (const char* b : {"EC", "CC", "9C", "8C"})
        EXPECT_FALSE(text.contains(QLatin1String(b))) << b;
    EXPECT_FALSE(text.contains("7391"));
}

} // namespace

namespace {

// A port that cannot be opened: the window's message on standard output as always; on standard
// error the device with the reason in Polish, and on the next line what to do about it; exit 1.
TEST(Ctl, PortThatCannotBeOpenedSaysWhichAndWhy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.okt");
    ASSERT_EQ(runCtl({"new", "okt", file}).exitCode, 0);
    const QString notADevice = dir.filePath("plain-file");
    QFile plain(notADevice);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QStringList port;
        QString device;
        const char* reason;
        const char* fix;
    };
    const Case cases[] = {
        {{"--port", "/dev/nx410-no-such-device"},
         "/dev/nx410-no-such-device",
         "nie ma takiego urządzenia",
         "Podłącz przejściówkę USB"},
        {{"--port=/dev/serial/by-id/usb-nx410-no-such-adapter-if00-port0"},
         "/dev/serial/by-id/usb-nx410-no-such-adapter-if00-port0",
         "nie ma takiego urządzenia",
         "Podłącz przejściówkę USB"},
        {{"--port", notADevice}, notADevice, "nie jest portem szeregowym", "Sprawdź, które urządzenie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port.join(' ').toStdString());
        const auto run = runCtl(QStringList{"program", file} + c.port, "1234\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "Wybierz właściwy port COM !!!\n");
        const QStringList lines = run.err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Urządzenie %1: ").arg(c.device))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.reason))) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8(c.fix))) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("nx410ctl ports --map"))) << lines[1].toStdString();
    }
}

// The commissioning sheet of a settings file: a PDF whose text carries the system and the
// transmitter number.
TEST(Ctl, SheetOfASettingsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("obiekt.dec");
    ASSERT_EQ(runCtl({"new", "dec", file}).exitCode, 0);
    const QString pdf = dir.filePath("protokol.pdf");
    const auto run = runCtl({"sheet", file, pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.waitForFinished(20000) || text.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(words.contains(QStringLiteral("LARS1"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("obiekt.dec"))) << words.toStdString();

    // A sheet is written only to a regular file or a new one.
    EXPECT_EQ(runCtl({"sheet", file, dir.path()}).exitCode, 2);
    EXPECT_EQ(runCtl({"sheet", file}).exitCode, 2);
}

} // namespace
