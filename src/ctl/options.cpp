/*
 * Turns the command line into an Invocation for main to run, or into the help, version or error
 * text to print instead. Two tables drive it: kOptions describes each option once, and commands()
 * says which operands and options each command takes; the parsing and both help texts read them.
 * parseArguments first moves a command's options from before the command to after it, answers the
 * program's own help and version, and hands the rest to parseCommand. That one checks operand
 * counts, required options and single values, and last runs the command's own check on the
 * combination. An outcome without an invocation means there is nothing to run. The tables do not
 * change once built, so pointers and references to their rows stay valid.
 */
#include "ctl/options.h"

#include "cmdline/command_line_texts.h"
#include "journal/journal_listing.h"
#include "link/clock.h"
#include "base/printable.h"
#include "ports/port_mapping.h"
#include "systems/settings_text.h"
#include "systems/system.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace nx410::ctl {

namespace {

// Also stands in as the first word of the argument lists given to the parsers. Several help texts
// below spell the name out themselves, so a new name has to be changed there too.
const QString kProgram = QStringLiteral("nx410ctl");

// Every value needs a row in kOptions, because optionSpec relies on finding one, and a case in
// parseCommand's switch, because that is where the typed value reaches the Invocation.
enum class Opt {
    Port,
    Trace,
    Speedup,
    Version,
    Slot,
    Next,
    Again,
    Offline,
    Map,
    Switch,
    Force,
    // journal
    Since,
    Until,
    System,
    Address,
    Result,
    Csv,
    Table,
    // sheet
    Entry,
    Last,
    // program --next
    Sheets,
    Xlsx,
};

// What is known of an option whichever command takes it. Whether a command accepts or demands it
// is in CommandSpec.
struct OptionSpec {
    Opt id;
    bool hidden; // for tests; left out of --help
    // Without the dashes, and plain ASCII, since it is read as Latin-1. The value name and the
    // help hold Polish letters and are read as UTF-8.
    const char* name;
    const char* valueName; // null: a switch without a value
    const char* help;
};

// One row per option, shared by the commands that take it, so --port reads the same in each
// command's help. The order here does not show: a command's help follows its own options list.
// Names must be unique, as commandOptionsAfterCommand looks a row up by name.
const OptionSpec kOptions[] = {
    {Opt::Port, false, "port", "PORT",
     "port szeregowy: COM1..COM4, ścieżka urządzenia albo nazwa /dev/serial/by-id/..."},
    {Opt::Trace, false, "trace", "PLIK",
     "dopisuje do PLIKU każdą porcję bajtów z linii (bajty kodów i PIN-ów zamaskowane)"},
    {Opt::Speedup, true, "speedup", "X", "zegar łącza biegnie X razy szybciej"},
    {Opt::Version, false, "version", "V", "odpowiedź nadajnika z wersją: D2, D3, D4, G1, G2, ..."},
    {Opt::Slot, false, "slot", "A|B|C|D", "zapamiętana częstotliwość, którą programuje blok"},
    {Opt::Next, false, "next", nullptr,
     "po potwierdzonym zaprogramowaniu zwiększa o jeden numer nadajnika w PLIKU (PLIK jest zapisywany)"},
    {Opt::Again, false, "again", nullptr,
     "programuje ponownie adres (system, numer systemu, nadajnik), który dziennik pokazuje jako już zaprogramowany, "
     "bez pytania"},
    {Opt::Offline, false, "offline", nullptr,
     "gdy serwer rejestru zespołu jest poza zasięgiem, programuje bez sprawdzenia w nim, bez pytania (wpis zostanie "
     "wysłany później)"},
    {Opt::Map, false, "map", "COMn", "zapisuje URZĄDZENIE dla COMn (COM1..COM4) w pliku ustawień użytkownika"},
    {Opt::Switch, false, "switch", "PRZEŁĄCZNIK",
     "przełącznik fabryczny, ten sam, który odblokowuje programowanie częstotliwości w oknie"},
    {Opt::Force, false, "force", nullptr,
     "zastępuje istniejący PLIK (bez tej opcji istniejący plik zostaje bez zmian)"},
    {Opt::Since, false, "since", "DATA", "tylko wpisy od dnia DATA (RRRR-MM-DD) włącznie"},
    {Opt::Until, false, "until", "DATA", "tylko wpisy do dnia DATA (RRRR-MM-DD) włącznie"},
    {Opt::System, false, "system", "SYSTEM", "tylko programowania systemu SYSTEM (okt dec vis nok mul)"},
    {Opt::Address, false, "address", "TEKST",
     "tylko wpisy, których adres (nr systemu/grupa/nr nadajnika, np. 001/A/017) zawiera TEKST"},
    {Opt::Result, false, "result", "WYNIK", "tylko wpisy o wyniku WYNIK: ok, interrupted, failed albo no-pin"},
    {Opt::Csv, false, "csv", nullptr, "wypisuje CSV także na terminal"},
    {Opt::Table, false, "table", nullptr, "wypisuje tabelę także do pliku lub potoku"},
    {Opt::Entry, false, "entry", "N", "protokół wpisu nr N dziennika (numer, który pokazuje 'nx410ctl journal')"},
    {Opt::Last, false, "last", nullptr, "protokół ostatniego programowania nadajnika zapisanego w dzienniku"},
    {Opt::Sheets, false, "sheets", "FOLDER",
     "z --next: zapisuje protokół każdego zaprogramowanego nadajnika w FOLDERZE (plik nazwany jego adresem)"},
    {Opt::Xlsx, false, "xlsx", "PLIK",
     "zapisuje cały dziennik jako arkusz XLSX w PLIKU (pola jako tekst, czas jako data)"},
};

// The form used in usage lines, option lists and error texts: "--port PORT" for an option with a
// value, "--next" for a switch.
QString optionLabel(const OptionSpec& o)
{
    return o.valueName ? QStringLiteral("--%1 %2").arg(QLatin1String(o.name), QString::fromUtf8(o.valueName))
                       : QStringLiteral("--%1").arg(QLatin1String(o.name));
}

// The reference points into kOptions and stays valid for the whole run.
const OptionSpec& optionSpec(Opt id)
{
    for (const OptionSpec& o : kOptions)
        if (o.id == id)
            return o;
    // A promise to the compiler, not a run-time check: an Opt without a row in kOptions would be
    // undefined behaviour here, so the row must be added together with the enum value.
    Q_UNREACHABLE();
}

// An operand has no type: its name and help serve the usage line, the help and the "brak
// argumentu" message. What the text may be is not checked from here.
struct Operand {
    QString name;
    QString help;
};

// One command as the parser and the help see it. The rows in commands() fill it by position, so a
// new field belongs at the end with a default; one put in the middle would shift the values of
// every row.
struct CommandSpec {
    QString name;
    // In the order they are typed; parseCommand uses the position to name the first one missing.
    std::vector<Operand> operands;
    // The order counts twice: the command's help lists the options in it, and parseCommand checks
    // their values in it, so of two bad values the one listed first here is reported.
    std::vector<Opt> options;
    // Each of these must stand in options as well. The parser is told only of those, so an option
    // listed here alone would be refused as unknown when typed and as missing when not.
    std::vector<Opt> required;
    QString summary; // one line in the program's help
    QString description; // the command's help, after its usage line
    // Operands from this index on may be left out (the command's check decides).
    size_t optionalFrom = SIZE_MAX;
    // A further check of the parsed command line; returns what is wrong, or nothing.
    QString (*check)(const Invocation&) = nullptr;
    // The last operand may be given any number of times (at least once unless optional).
    bool lastRepeats = false;
};

// The keys of every system's fields, for the help of "show" and "set".
QString settingKeysHelp()
{
    // Wrapped as the other help texts are, each system's keys indented under its name.
    QString text;
    // Each system's part begins with its own line break and the text ends without one, so it can
    // follow "Klucze:" directly, and commandHelp supplies the final break.
    for (const SystemSpec* sys : allSystems()) {
        QString line = QStringLiteral("\n  %1:").arg(QLatin1String(sys->id));
        // The columns used so far. The leading line break takes none: "\n  okt:" has 7 characters
        // but fills 6 columns.
        qsizetype width = line.size() - 1;
        const QStringList keys = settingKeys(*sys);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The comma belongs to the word, so it is counted in the width and cannot be wrapped
            // away from its key.
            const QString word = keys[i] + (i + 1 < keys.size() ? QStringLiteral(",") : QString());
            // The 1 is the blank before the word. At width 96 the word "ab," gives 96 + 1 + 3 =
            // 100 and stays on the line; "abc," gives 101 and starts a new one. A single word of
            // more than 94 characters would still run past column 100, as words are not split.
            if (width + 1 + word.size() > 100) {
                line += QStringLiteral("\n      ");
                // The six blanks of the indent just added; the line break itself is not counted.
                width = 6;
            } else {
                line += QLatin1Char(' ');
                ++width;
            }
            line += word;
            width += word.size();
        }
        text += line;
    }
    return text;
}

// ports: DEVICE goes with --map and only with it; the COM name is one of COM1..COM4.
QString checkPorts(const Invocation& i)
{
    // Without --map the command only lists the ports, so a device given here would otherwise be
    // dropped without a word.
    if (i.mapPort.isEmpty())
        return i.operands.isEmpty() ? QString()
                                    : QStringLiteral("niepotrzebny argument '%1'.").arg(forMessage(i.operands.first()));
    if (portNumberOf(i.mapPort) == 0)
        return QStringLiteral("'%1' nie jest żadnym z COM1, COM2, COM3, COM4.").arg(forMessage(i.mapPort));
    // At most one operand can arrive here, since parseCommand has already refused a second; what
    // is left to find is a missing one. The COM name has passed the test above and goes into the
    // message without forMessage.
    return i.operands.isEmpty() ? QStringLiteral("--map %1 wymaga URZĄDZENIA.").arg(i.mapPort) : QString();
}

// journal: the conditions as the listing takes them, and one form at most.
QString checkJournal(const Invocation& i)
{
    // Either switch overrides the choice between table and CSV that otherwise depends on where the
    // output goes, so together they would contradict each other.
    if (i.csv && i.table)
        return QStringLiteral("--csv i --table wykluczają się.");
    if (!i.xlsx.isEmpty()) {
        // The export ignores no condition silently: any filter or form given beside --xlsx is
        // refused. Past this point the other fields are therefore empty and the checks below have
        // nothing to object to.
        if (i.csv || i.table || !i.since.isEmpty() || !i.until.isEmpty() || !i.system.isEmpty() ||
            !i.address.isEmpty() || !i.result.isEmpty())
            return QStringLiteral("--xlsx zapisuje cały dziennik; nie łączy się z innymi opcjami.");
        // The ending is compared without regard to case, so "dziennik.XLSX" is accepted.
        if (!i.xlsx.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            return QStringLiteral("--xlsx wymaga pliku z rozszerzeniem .xlsx, nie '%1'.").arg(forMessage(i.xlsx));
    }
    // Pairs the option's name with a pointer to its value, so both dates go through one test and
    // the message still names the right option. An empty value means the option was not given.
    for (const auto& [name, value] : {std::pair{"since", &i.since}, std::pair{"until", &i.until}})
        if (!value->isEmpty() && !journalDate(*value))
            return QStringLiteral("--%1 przyjmuje datę w postaci RRRR-MM-DD, nie '%2'.")
                .arg(QLatin1String(name), forMessage(*value));
    // A system's id is also the extension of its settings files, which is why the extension lookup
    // can judge the name given here.
    if (!i.system.isEmpty() && !systemForExtension(i.system))
        return QStringLiteral("nieznany system '%1' (systemy: %2).").arg(forMessage(i.system), systemNames());
    if (!i.result.isEmpty() && !resultFromOptionName(i.result))
        return QStringLiteral("--result przyjmuje jedno z: %1.").arg(resultOptionNames().join(QStringLiteral(", ")));
    return {};
}

// sheet: a settings file and the sheet, or --entry N / --last and the sheet alone.
QString checkSheet(const Invocation& i)
{
    // Decides what the operands mean. From the journal the first operand is the PDF to write;
    // otherwise the first is the settings file and the second the PDF.
    const bool fromJournal = !i.entry.isEmpty() || i.last;
    if (!i.entry.isEmpty() && i.last)
        return QStringLiteral("--entry i --last wykluczają się.");
    if (!i.entry.isEmpty()) {
        bool number = false;
        const qint64 n = i.entry.toLongLong(&number);
        // Three tests: the text is a number, the number is at least 1, and nothing surrounds it.
        // "0" and "abc" fail the first two, and " 5" fails the last, because its trimmed form
        // differs from what was typed.
        if (!number || n < 1 || i.entry.trimmed() != i.entry)
            return QStringLiteral("--entry przyjmuje numer wpisu dziennika (1, 2, ...), nie '%1'.")
                .arg(forMessage(i.entry));
    }
    // parseCommand lets two operands through for both forms, so the surplus one has to be caught
    // here. at(1) exists because the size is above 1.
    if (fromJournal && i.operands.size() > 1)
        return QStringLiteral("z --entry lub --last podaje się tylko plik PDF: niepotrzebny argument '%1'.")
            .arg(forMessage(i.operands.at(1)));
    // The table marks WYNIK as optional for the sake of --entry and --last. Without them it is
    // needed after all, and parseCommand has only made sure of the first operand.
    if (!fromJournal && i.operands.size() < 2)
        return QStringLiteral("brak argumentu WYNIK.");
    return {};
}

// program: --sheets goes with --next.
QString checkProgram(const Invocation& i)
{
    if (!i.sheets.isEmpty() && !i.next)
        return QStringLiteral("--sheets działa tylko z --next.");
    return {};
}

// The operand is a fixed word, not a file, and is compared exactly: "status" passes, "Status" does
// not.
QString checkRegister(const Invocation& i)
{
    const QString what = i.operands.value(0);
    if (what != QLatin1String("status") && what != QLatin1String("sync"))
        return QStringLiteral("'%1' nie jest żadnym z: status, sync.").arg(forMessage(what));
    return i.operands.size() > 1 ? QStringLiteral("niepotrzebny argument '%1'.").arg(forMessage(i.operands.at(1)))
                                 : QString();
}

// The table is built on the first call and kept until the program ends; findCommand hands out
// pointers into it. Building it calls allSystems() through the help texts, which is put off this
// way until a command is looked up or listed.
const std::vector<CommandSpec>& commands()
{
    static const std::vector<CommandSpec> table = [] {
        // Shared by the commands that read a settings file through one PLIK operand. The
        // extensions come from the list of systems, so a new system appears in the help by itself.
        const Operand file{
            QStringLiteral("PLIK"),
            QStringLiteral("plik ustawień; jego rozszerzenie wskazuje system (%1)").arg(settingsFileTypes())};
        // For commands that ask for the operator's present PIN. "factory" reads a new PIN twice,
        // on two lines, and describes that in its own text instead.
        const QString pinNote = QStringLiteral(
            "Kod PIN operatora jest czytany z pierwszego wiersza standardowego wejścia; na terminalu program\n"
            "o niego pyta i go nie pokazuje. \"****\" anuluje. Komunikaty są te same co w oknie; szczegóły dla\n"
            "serwisu idą na standardowe wyjście błędów.");
        // Starts with a line break because it is appended to texts that end without one.
        const QString portNote = QStringLiteral(
            "\nCOM1..COM4 są przypisane do urządzeń w nx410.conf albo zmiennymi NX410_COM1..NX410_COM4.");
        // Rows that stop after the description keep the defaults: every operand needed, no further
        // check, no repetition. Since the fields go by position, "set" writes SIZE_MAX and nullptr
        // just to reach lastRepeats. "ports" gives 0, so its one operand may be missing, and
        // "sheet" gives 1, so only its second may; both leave the final word to their check
        // function.
        return std::vector<CommandSpec>{
            {QStringLiteral("new"),
             {{QStringLiteral("SYSTEM"), QStringLiteral("jeden z: %1").arg(systemNames())},
              {QStringLiteral("PLIK"), QStringLiteral("plik ustawień do zapisania")}},
             {Opt::Force},
             {},
             QStringLiteral("zapisuje plik ustawień z wartościami początkowymi panelu"),
             QStringLiteral("Zapisuje PLIK z wartościami początkowymi panelu systemu SYSTEM. Istniejącego pliku nie\n"
                            "zastępuje (kod 2, plik bez zmian), chyba że podano --force.")},
            {QStringLiteral("show"),
             {file},
             {},
             {},
             QStringLiteral("wypisuje pola pliku ustawień jako KLUCZ = WARTOŚĆ"),
             QStringLiteral(
                 "Wczytuje PLIK tak jak okno (działają reguły pól; ich komunikaty idą na standardowe\n"
                 "wyjście błędów) i wypisuje każde pole panelu w wierszu \"KLUCZ = WARTOŚĆ\", w kolejności\n"
                 "pól. Wartość jest taka, jak pokazuje ją panel: pole tekstowe - cały pokazany tekst (znak\n"
                 "pustej pozycji maski, np. \"_\", oznacza pustą pozycję), pole wyboru - \"tak\" albo \"nie\",\n"
                 "grupa przycisków - wybrana pozycja (NC, NO, B, P) albo \"-\", gdy nic nie wybrano. Wartość\n"
                 "pustą, z odstępem na początku lub końcu albo ze znakami specjalnymi wypisuje w cudzysłowie.\n"
                 "Polecenie set przyjmuje każdy wypisany wiersz bez zmian.\n"
                 "Klucze:") +
                 settingKeysHelp()},
            {QStringLiteral("set"),
             {file,
              {QStringLiteral("KLUCZ=WARTOŚĆ"),
               QStringLiteral("nowa wartość pola; także \"KLUCZ = WARTOŚĆ\" tak jak wypisuje show")}},
             {},
             {},
             QStringLiteral("zmienia pola pliku ustawień tak, jak zmieniłby je użytkownik w oknie"),
             QStringLiteral(
                 "Wczytuje PLIK tak jak okno, wpisuje każdą WARTOŚĆ w pole o danym KLUCZU tak, jak wpisałby\n"
                 "ją użytkownik (maska pola, reguły przy zmianie i przy opuszczeniu pola), i zapisuje plik w\n"
                 "jednym kroku. Wartość, której maska lub reguła by nie przyjęła albo którą by zmieniła,\n"
                 "oraz nieznany klucz kończą polecenie kodem 2: plik zostaje bez zmian, a jeden wiersz na\n"
                 "standardowym wyjściu błędów podaje klucz i komunikat reguły. Wartość równa obecnej nic nie\n"
                 "zmienia; gdy nic się nie zmienia, plik nie jest zapisywany. Wartości zapisuje się tak, jak\n"
                 "wypisuje je show.\n"
                 "Klucze:") +
                 settingKeysHelp(),
             SIZE_MAX,
             nullptr,
             true},
            {QStringLiteral("encode"),
             {file},
             {},
             {},
             QStringLiteral("wypisuje bloki, które programuje plik, po jednym w wierszu"),
             QStringLiteral("Wczytuje PLIK tak jak okno (działają reguły pól; ich komunikaty idą na standardowe\n"
                            "wyjście błędów) i wypisuje każdy programowany blok jako dziesięć bajtów szesnastkowo,\n"
                            "w kolejności wysyłania.")},
            {QStringLiteral("program"),
             {file},
             {Opt::Port, Opt::Trace, Opt::Next, Opt::Again, Opt::Offline, Opt::Sheets, Opt::Speedup},
             {Opt::Port},
             QStringLiteral("programuje nadajnik ustawieniami z pliku"),
             QStringLiteral("Programuje nadajnik na porcie PORT ustawieniami z PLIKU i sprawdza jego echo.\n") +
                 pinNote + portNote +
                 QStringLiteral("\nZ --next po każdym zaprogramowaniu podaje następny numer nadajnika."),
             SIZE_MAX,
             checkProgram},
            {QStringLiteral("select-frequency"),
             {{QStringLiteral("SLOT"),
               QStringLiteral("A, B, C albo D: zapamiętana częstotliwość, na której ma pracować")}},
             {Opt::Port, Opt::Trace, Opt::Speedup},
             {Opt::Port},
             QStringLiteral("przełącza częstotliwość pracy nadajnika"),
             QStringLiteral("Przełącza nadajnik na porcie PORT na zapamiętaną częstotliwość SLOT.\n") + pinNote +
                 portNote},
            {QStringLiteral("factory"),
             {{QStringLiteral("A"),
               QStringLiteral("częstotliwość A w MHz, jak w oknie (158.9625, z kropką); od 148 do 175 MHz")},
              {QStringLiteral("B"), QStringLiteral("częstotliwość B")},
              {QStringLiteral("C"), QStringLiteral("częstotliwość C")},
              {QStringLiteral("D"), QStringLiteral("częstotliwość D")}},
             {Opt::Port, Opt::Trace, Opt::Switch, Opt::Speedup},
             {Opt::Port, Opt::Switch},
             QStringLiteral("zaprogramuj fabrycznie cztery częstotliwości i nowy kod PIN"),
             QStringLiteral("Programuje nadajnik na porcie PORT tak jak okno \"Programowanie częstotliwości\":\n"
                            "częstotliwości A-D i nowy kod PIN operatora, z kodem producenta. Dozwolone tylko z\n"
                            "przełącznikiem fabrycznym zgodnym z ustawieniami programu. Nowy kod PIN (cztery litery\n"
                            "lub cyfry) jest czytany z pierwszego wiersza standardowego wejścia, a drugi wiersz musi\n"
                            "go powtórzyć; na terminalu program pyta o niego dwa razy i go nie pokazuje. Wszystko\n"
                            "jest sprawdzane, zanim cokolwiek zostanie wysłane.") +
                 portNote},
            {QStringLiteral("frequency-block"),
             {{QStringLiteral("TEKST"),
               QStringLiteral("częstotliwość w MHz tak jak w panelu producenta (158.9625); "
                              "od 148 do 175 MHz")}},
             {Opt::Version, Opt::Slot},
             {Opt::Version, Opt::Slot},
             QStringLiteral("wypisuje blok programujący jedną częstotliwość"),
             QStringLiteral(
                 "Wypisuje blok, który zapisuje częstotliwość TEKST w miejscu SLOT nadajnika odpowiadającego\n"
                 "wersją V, jako dziesięć bajtów szesnastkowo.")},
            {QStringLiteral("ports"),
             {{QStringLiteral("URZĄDZENIE"),
               QStringLiteral("z --map: ścieżka urządzenia (/dev/ttyUSB0) albo stała nazwa "
                              "/dev/serial/by-id/...")}},
             {Opt::Map},
             {},
             QStringLiteral("wypisuje porty szeregowe albo przypisuje COMn do urządzenia"),
             QStringLiteral(
                 "Wypisuje urządzenie, które teraz oznacza każdy z COM1..COM4 (z uwzględnieniem zmiennych\n"
                 "środowiska), po jednym wierszu w postaci \"COM1 = /dev/ttyS0\", pusty wiersz, a potem po\n"
                 "jednym wierszu na każde obecne urządzenie szeregowe: ścieżka, stała nazwa, opis,\n"
                 "producent:produkt oraz stan dostępu, rozdzielone tabulatorami (\"-\" tam, gdzie urządzenie\n"
                 "czegoś nie ma; przejściówka, która nie obsługuje 150 bodów linii, jest oznaczona na końcu\n"
                 "wiersza).\n"
                 "Z --map COMn URZĄDZENIE zapisuje urządzenie dla COMn w pliku ustawień użytkownika\n"
                 "(~/.config/nx410/nx410.conf, sekcja [ports]), gdzie znajduje je też okno."),
             0,
             checkPorts},
            {QStringLiteral("register"),
             {{QStringLiteral("POLECENIE"), QStringLiteral("status albo sync")}},
             {},
             {},
             QStringLiteral("pokazuje stan rejestru zespołu i wysyła na serwer niewysłane wpisy"),
             QStringLiteral(
                 "status: który rejestr (lokalny albo zespołu i jego serwer), plik rejestru, liczba wpisów\n"
                 "jeszcze niewysłanych na serwer i liczba konfliktów; kod 1, gdy serwer jest poza zasięgiem.\n"
                 "sync: wysyła na serwer wpisy zaprogramowane bez niego i wyniki, których nie usłyszał, potem\n"
                 "wypisuje po jednym wierszu na każdy konflikt, którego sync jeszcze nie pokazał (adres, obaj\n"
                 "instalatorzy, oba czasy). Konflikt to adres nadany bez sprawdzenia w rejestrze zespołu, który\n"
                 "nadał też ktoś inny. Kod 4, gdy jest konflikt; 1, gdy serwer jest poza zasięgiem."),
             SIZE_MAX,
             checkRegister},
            {QStringLiteral("journal"),
             {},
             {Opt::Since, Opt::Until, Opt::System, Opt::Address, Opt::Result, Opt::Csv, Opt::Table, Opt::Xlsx},
             {},
             QStringLiteral("wypisuje dziennik programowania"),
             QStringLiteral(
                 "Wypisuje dziennik programowania (rejestr w folderze danych użytkownika, ~/.local/share/nx410/).\n"
                 "Na terminalu jako tabelę: numer wpisu, data i godzina, czynność, plik, adres (nr systemu/grupa/\n"
                 "nr nadajnika), wynik i sprawdzone bloki; pusty dziennik to jeden wiersz. Do pliku lub potoku\n"
                 "tak, jak zapisuje go journal.csv: wiersz nagłówka, potem po jednym wierszu na każde działanie.\n"
                 "Numer wpisu się nie zmienia (warunki go nie zmieniają); przyjmuje go 'nx410ctl sheet --entry'.\n"
                 "Z --xlsx PLIK zapisuje cały dziennik jako arkusz kalkulacyjny (każde pole jako tekst, czas jako\n"
                 "data, wiersz nagłówka zablokowany) tak, jak \"Eksportuj\" w oknie \"Dziennik\"."),
             SIZE_MAX,
             checkJournal},
            {QStringLiteral("sheet"),
             {{QStringLiteral("PLIK"),
               QStringLiteral("plik ustawień (%1); bez niego z --entry N albo --last").arg(settingsFileTypes())},
              {QStringLiteral("WYNIK"), QStringLiteral("plik PDF do zapisania")}},
             {Opt::Entry, Opt::Last},
             {},
             QStringLiteral("zapisuje protokół uruchomienia dla pliku ustawień albo wpisu dziennika"),
             QStringLiteral(
                 "Zapisuje protokół uruchomienia (PDF A4) dla ustawień z PLIKU do pliku WYNIK.\n"
                 "nx410ctl sheet --entry N WYNIK: protokół wpisu nr N dziennika, taki jak z okna \"Dziennik\".\n"
                 "nx410ctl sheet --last WYNIK: protokół ostatniego programowania nadajnika w dzienniku."),
             1,
             checkSheet},
        };
    }();
    return table;
}

// Exact and case-sensitive, null when there is no such command. parseArguments uses it to find the
// command; commandOptionsAfterCommand uses it to tell a command from a value after --version.
const CommandSpec* findCommand(const QString& name)
{
    for (const CommandSpec& c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString usageLine(const CommandSpec& c)
{
    QString line = QStringLiteral("%1 %2").arg(kProgram, c.name);
    // Required options are written out, so for "program" the line begins "nx410ctl program --port
    // PORT [opcje] PLIK".
    for (Opt id : c.required)
        line += QLatin1Char(' ') + optionLabel(optionSpec(id));
    line += QStringLiteral(" [opcje]");
    // Operands from optionalFrom on stand in brackets. For "sheet" that is 1, giving "PLIK
    // [WYNIK]"; with the default SIZE_MAX no index reaches it and none is bracketed.
    for (size_t i = 0; i < c.operands.size(); ++i)
        line += i < c.optionalFrom ? QLatin1Char(' ') + c.operands[i].name
                                   : QStringLiteral(" [%1]").arg(c.operands[i].name);
    // The dots belong to the last operand, as in "KLUCZ=WARTOŚĆ...", so they must follow the loop.
    if (c.lastRepeats)
        line += QStringLiteral("...");
    return line;
}

// Two columns: names padded to a common width, then the help.
QString columns(const QList<QPair<QString, QString>>& rows)
{
    // With "--port PORT" (11 characters) and "--force" (7) the width is 11, so the shorter name
    // gets four blanks more before the two that separate the columns.
    qsizetype width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    QString text;
    // Both texts go into one arg call, which fills the places in a single pass; a "%1" inside a
    // help text would be left as it is, where chained calls would replace it.
    for (const auto& row : rows)
        text += QStringLiteral("  %1  %2\n").arg(row.first.leftJustified(width), row.second);
    return text;
}

// One line: who speaks, what is wrong, and the help to read ("Zobacz 'nx410ctl program --help'.").
ParseOutcome usageError(const QString& command, const QString& what)
{
    ParseOutcome outcome;
    // The invocation is left unset, and that is what makes main print the text and leave with this
    // code.
    outcome.exitCode = kUsage;
    // Mistakes found before a command is known come with an empty command name and send the user
    // to the program's help; the others point to the help of their command.
    const QString who = command.isEmpty() ? kProgram : QStringLiteral("%1 %2").arg(kProgram, command);
    outcome.err = usageErrorLine(who, what, who);
    return outcome;
}

// A version reply the transmitter can give: two to four characters, the first "D" or "G"
// (a reply of fewer than two characters or beginning with "*" is its error reply, anything
// else is no transmitter of the series). Printable characters only: they come from a
// command line.
bool isVersionReply(const QString& text)
{
    // Compiled once and kept. "D2" and "G1" match; "D" is too short, "D2345" too long, and "G 1"
    // fails because the class from "!" to "~" leaves out the blank.
    static const QRegularExpression reply(QStringLiteral("^[DG][!-~]{1,3}$"));
    return reply.match(text).hasMatch();
}

// --port: one of COM1..COM4, or a path to a device ("/dev/ttyUSB0", "./port").
bool isPortName(const QString& text) { return portNumberOf(text.toUpper()) != 0 || text.contains(QLatin1Char('/')); }

// Takes the words after the command's name. The order of the steps matters: --help is answered
// before anything is found missing, the operand count is settled before the check functions use
// it, and the values are tested singly before they are judged together. The first mistake ends the
// parse, so one error is reported at a time.
ParseOutcome parseCommand(const CommandSpec& def, const QStringList& rest)
{
    QCommandLineParser parser;
    // Reads "-port" as --port rather than as the four short options p, o, r and t.
    // commandOptionsAfterCommand strips one or two dashes and so agrees with it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    // The parser knows options by name; the id kept beside each one lets the loop below switch
    // over the enum.
    std::vector<std::pair<Opt, QCommandLineOption>> known;
    for (Opt id : def.options) {
        const OptionSpec& o = optionSpec(id);
        // An empty value name tells Qt that the option is a switch and takes no value.
        QCommandLineOption option(QLatin1String(o.name), QString::fromUtf8(o.help),
                                  o.valueName ? QString::fromUtf8(o.valueName) : QString());
        parser.addOption(option);
        known.emplace_back(id, option);
    }
    // The parser skips the first word as the program's name. Without kProgram in front it would
    // swallow the first operand or option.
    if (!parser.parse(QStringList{kProgram} + rest))
        return usageError(def.name, polishParserError(parser.errorText()));
    if (parser.isSet(help)) {
        ParseOutcome outcome;
        outcome.out = commandHelp(def.name);
        return outcome;
    }
    const QStringList operands = parser.positionalArguments();
    // With the default SIZE_MAX the smaller number is the operand count, so all are needed.
    // "sheet" gives min(2, 1) = 1 and "ports" min(1, 0) = 0.
    const size_t needed = std::min(def.operands.size(), def.optionalFrom);
    if (operands.size() < static_cast<qsizetype>(needed))
        return usageError(
            def.name,
            QStringLiteral("brak argumentu %1.").arg(def.operands[static_cast<size_t>(operands.size())].name));
    // The first surplus word is the one named. With lastRepeats there is no upper limit, which is
    // how "set" takes several KLUCZ=WARTOŚĆ words; "journal" has no operands, so it refuses the
    // very first.
    if (operands.size() > static_cast<qsizetype>(def.operands.size()) && !def.lastRepeats)
        return usageError(def.name,
                          QStringLiteral("niepotrzebny argument '%1'.")
                              .arg(forMessage(operands[static_cast<qsizetype>(def.operands.size())])));
    for (Opt id : def.required) {
        const OptionSpec& o = optionSpec(id);
        // Tells only whether the option was typed. "--port=" passes here and is refused in the
        // loop below for its empty value.
        if (!parser.isSet(QLatin1String(o.name)))
            return usageError(def.name, QStringLiteral("%1 jest wymagane.").arg(optionLabel(o)));
    }

    Invocation invocation;
    invocation.command = def.name;
    invocation.operands = operands;
    // Runs in the table's order, not in the order typed. A value is stored before it is tested,
    // which does no harm because an error returns an outcome without this invocation.
    for (const auto& [id, option] : known) {
        if (!parser.isSet(option))
            continue;
        // If an option is given more than once, Qt returns the last value.
        const QString value = parser.value(option);
        switch (id) {
        case Opt::Port:
            invocation.port = value;
            break;
        case Opt::Trace:
            invocation.trace = value;
            break;
        case Opt::Version:
            invocation.version = value;
            break;
        case Opt::Slot:
            invocation.slot = value;
            break;
        case Opt::Next:
            invocation.next = true;
            continue; // a switch has no value
        case Opt::Again:
            invocation.again = true;
            continue;
        case Opt::Offline:
            invocation.offline = true;
            continue;
        case Opt::Force:
            invocation.force = true;
            continue;
        case Opt::Csv:
            invocation.csv = true;
            continue;
        case Opt::Table:
            invocation.table = true;
            continue;
        case Opt::Last:
            invocation.last = true;
            continue;
        case Opt::Since:
            invocation.since = value;
            break;
        case Opt::Xlsx:
            invocation.xlsx = value;
            break;
        case Opt::Until:
            invocation.until = value;
            break;
        case Opt::System:
            invocation.system = value;
            break;
        case Opt::Address:
            invocation.address = value;
            break;
        case Opt::Result:
            invocation.result = value;
            break;
        case Opt::Entry:
            invocation.entry = value;
            break;
        case Opt::Sheets:
            invocation.sheets = value;
            break;
        case Opt::Map:
            invocation.mapPort = value;
            break;
        case Opt::Switch:
            invocation.factorySwitch = value;
            break;
        // Parsed here because the Invocation holds a number, not text. If the option is absent,
        // the factor keeps the Invocation's own default.
        case Opt::Speedup: {
            // The link's own rule: a finite factor in its range, never nan, inf or a crawl.
            const auto factor = parseSpeedup(value);
            if (!factor)
                return usageError(
                    def.name,
                    QStringLiteral("--speedup przyjmuje mnożnik od %1 do %2.").arg(kMinSpeedup).arg(kMaxSpeedup));
            invocation.speedup = *factor;
            break;
        }
        }
        // The check functions, draws() and others read an empty field as "not given", so "--map="
        // would otherwise pass for a plain "ports". Switches have left through continue before
        // this point, and --speedup has been judged by parseSpeedup with a message of its own.
        if (value.isEmpty() && id != Opt::Speedup)
            return usageError(def.name,
                              QStringLiteral("--%1 wymaga wartości.").arg(QLatin1String(optionSpec(id).name)));
        // "com1" and "/dev/ttyUSB0" pass, while "ttyUSB0" fails for want of a slash. Whether the
        // device exists is not looked at here, and the port is passed on as it was typed.
        if (id == Opt::Port && !isPortName(value))
            return usageError(def.name,
                              QStringLiteral("'%1' nie jest portem: podaj COM1, COM2, COM3, COM4 albo ścieżkę "
                                             "urządzenia (/dev/ttyUSB0).")
                                  .arg(forMessage(value)));
        if (id == Opt::Version && !isVersionReply(value))
            return usageError(def.name,
                              QStringLiteral("'%1' nie jest odpowiedzią nadajnika z wersją: od dwóch do czterech "
                                             "znaków, pierwszy D albo G (D2, D3, D4, G1, G2).")
                                  .arg(forMessage(value)));
    }
    // Last, so that a check may count on enough operands, on the required options and on values
    // that are not empty.
    if (def.check) {
        const QString wrong = def.check(invocation);
        if (!wrong.isEmpty())
            return usageError(def.name, wrong);
    }
    ParseOutcome outcome;
    outcome.invocation = invocation;
    return outcome;
}

} // namespace

// Goes by the command's name. main creates the serial link only when this is true and otherwise
// passes a null link in the context, so a new command that talks to the transmitter has to be
// added here.
bool Invocation::usesLink() const
{
    return command == QLatin1String("program") || command == QLatin1String("select-frequency") ||
        command == QLatin1String("factory");
}

// Chooses between QGuiApplication and QCoreApplication in main, before the command runs. QtGui's
// fonts need the former, so a new command that draws must be named here; "program" needs it only
// when --sheets asks for PDFs.
bool Invocation::draws() const
{
    return command == QLatin1String("sheet") || (command == QLatin1String("program") && !sheets.isEmpty());
}

// Separated by blanks, in the order of allSystems(). It appears both in help texts and in the
// message about an unknown system, so the two cannot differ.
QString systemNames()
{
    QStringList names;
    for (const SystemSpec* s : allSystems())
        names << QLatin1String(s->id);
    return names.join(QLatin1Char(' '));
}

// The same ids as file extensions: "okt" becomes ".okt".
QString settingsFileTypes()
{
    QStringList types;
    for (const SystemSpec* s : allSystems())
        types << QStringLiteral(".%1").arg(QLatin1String(s->id));
    return types.join(QLatin1Char(' '));
}

// In the table's order, which is also the order of the program's help.
QStringList commandNames()
{
    QStringList names;
    for (const CommandSpec& c : commands())
        names << c.name;
    return names;
}

QString programHelp()
{
    QList<QPair<QString, QString>> rows;
    for (const CommandSpec& c : commands()) {
        QStringList operands;
        // Unlike usageLine this leaves out the options, required ones too, to keep one row per
        // command: "sheet PLIK [WYNIK]", "set PLIK KLUCZ=WARTOŚĆ...".
        for (size_t i = 0; i < c.operands.size(); ++i)
            operands << (i < c.optionalFrom ? c.operands[i].name : QStringLiteral("[%1]").arg(c.operands[i].name));
        // last() must not be called on an empty list, hence the second condition.
        if (c.lastRepeats && !operands.isEmpty())
            operands.last() += QStringLiteral("...");
        rows.append({QStringLiteral("%1 %2").arg(c.name, operands.join(QLatin1Char(' '))), c.summary});
    }
    // Each arg call binds to the literal just before it, ahead of the additions, so the tables in
    // between are not searched for place markers.
    return QStringLiteral("Użycie: %1 POLECENIE [opcje] ARGUMENTY\n"
                          "\n"
                          "Pliki ustawień i programowanie nadajnika NX410, na tym samym rdzeniu co okno programu.\n"
                          "\n"
                          "Polecenia:\n")
               .arg(kProgram) +
        columns(rows) +
        QStringLiteral("\n"
                       "Opcje:\n") +
        columns({{QStringLiteral("-h, --help"),
                  QStringLiteral("pokazuje tę pomoc; '%1 POLECENIE --help' pokazuje pomoc polecenia").arg(kProgram)},
                 {QStringLiteral("-v, --version"), QStringLiteral("pokazuje wersję programu")}}) +
        QStringLiteral(
            "\n"
            "Systemy: %1 (rozszerzenie pliku ustawień).\n"
            "PORT to COM1..COM4 (przypisane do urządzeń w nx410.conf albo zmiennymi NX410_COM1..NX410_COM4)\n"
            "albo ścieżka urządzenia.\n"
            "Kod PIN operatora jest czytany z pierwszego wiersza standardowego wejścia; \"****\" anuluje.\n"
            "Opcje polecenia mogą też stać przed poleceniem.\n"
            "Kod wyjścia: 0 powodzenie, 1 działanie się nie udało, 2 błąd użycia lub pliku,\n"
            "3 zaprogramowano, ale program --next nie zapisał następnego numeru, 128 + n działanie\n"
            "przerwane sygnałem n (130 Ctrl+C, 143 SIGTERM).\n")
            .arg(systemNames());
}

// Gives an empty text for an unknown name. parseCommand passes a name taken from the table, so
// there the lookup succeeds.
QString commandHelp(const QString& command)
{
    const CommandSpec* def = findCommand(command);
    if (!def)
        return {};
    QString text = QStringLiteral("Użycie: %1\n\n%2\n").arg(usageLine(*def), def->description);
    if (!def->operands.empty()) {
        QList<QPair<QString, QString>> rows;
        for (const Operand& o : def->operands)
            rows.append({o.name, o.help});
        text += QStringLiteral("\nArgumenty:\n") + columns(rows);
    }
    QList<QPair<QString, QString>> rows;
    for (Opt id : def->options) {
        const OptionSpec& o = optionSpec(id);
        // A hidden option still works when typed; it is only missing from this list.
        if (!o.hidden)
            rows.append({optionLabel(o), QString::fromUtf8(o.help)});
    }
    // Added by hand, as parseCommand sets up --help itself and it has no row in kOptions. The
    // options section is therefore not empty even for commands without options.
    rows.append({QStringLiteral("-h, --help"), QStringLiteral("pokazuje tę pomoc")});
    text += QStringLiteral("\nOpcje:\n") + columns(rows);
    return text;
}

namespace {

// A command's options may also stand before the command, as they always could:
// "nx410ctl --port COM1 program FILE". They move, with their values, to just after the command;
// whatever else stands before it (--help, --version alone, an unknown option) stays the program's.
// "--version" before the command is the transmitter's version reply only when a value that is
// not a command name follows it; alone, or before a command, it asks for the program's version.
QStringList commandOptionsAfterCommand(const QStringList& arguments)
{
    // Collects what stays before the command, beginning with the program's name, while moved
    // collects the command's options. For "nx410ctl --port COM1 program F" the loop moves two
    // words, stops at "program", and the result is "nx410ctl program --port COM1 F".
    QStringList program{arguments.value(0, kProgram)};
    QStringList moved;
    qsizetype i = 1;
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // The options in front end at "--", at the first word without a dash, or at a lone "-",
        // which is no option. An option's value does not get here, because the loop steps over it
        // together with the option.
        if (a == QLatin1String("--") || !a.startsWith(QLatin1Char('-')) || a.size() < 2)
            break;
        QStringView name = QStringView(a).mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        const bool hasValue = eq >= 0;
        if (hasValue)
            name = name.left(eq);
        const OptionSpec* known = nullptr;
        for (const OptionSpec& o : kOptions)
            if (name == QLatin1String(o.name))
                known = &o;
        // True when the value is the next word. "--port=COM1" carries its own and moves as one
        // word, and an option that ends the line has nothing to take.
        const bool takesNext = known && known->valueName && !hasValue && i + 1 < arguments.size();
        // "--version" at the end and "--version program F" stay with the program. "--version D2
        // frequency-block ..." and "--version=D2" go on to the command. "--version ZZ" with no
        // command is moved too, but ends up in the same place below, and parseArguments refuses
        // the "ZZ".
        if (known && known->id == Opt::Version && !hasValue && (!takesNext || findCommand(arguments[i + 1]))) {
            program << a; // the program's own --version
            continue;
        }
        // Includes --help, -h and -v, which have no row in kOptions. A mistyped option stays in
        // front, where parseArguments' parser refuses it.
        if (!known) {
            program << a;
            continue;
        }
        moved << a;
        if (takesNext)
            moved << arguments[++i];
    }
    if (i >= arguments.size())
        return program + moved; // no command: the command's options stay where they were and are refused
    // The "--" stays before the command, so the first parser takes all that follows as plain
    // words; parseCommand then parses those words anew and still recognises the moved options. If
    // "--" is the last word, the moved options become plain words themselves, and the first is
    // refused as an unknown command.
    if (arguments[i] == QLatin1String("--")) {
        program << arguments[i++];
        if (i >= arguments.size())
            return program + moved;
    }
    // Moved options come before what was typed after the command. As the last value counts,
    // "--port COM1 program --port COM2 F" uses COM2. An option the command does not take is
    // refused by parseCommand, wherever it was typed.
    return program + QStringList{arguments[i]} + moved + arguments.mid(i + 1);
}

} // namespace

// Parses twice: once for the program's own options, once in parseCommand for the command's. The
// Invocation is set only if both succeed and neither help nor version was asked for.
ParseOutcome parseArguments(const QStringList& given)
{
    const QStringList arguments = commandOptionsAfterCommand(given.isEmpty() ? QStringList{kProgram} : given);
    // The program's own options come before the command; everything after the command is the
    // command's, so "frequency-block ... --version V" keeps its value.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Stops looking for options at the first plain word. In Qt's default mode this parser would go
    // on and refuse a command's --port as unknown.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments))
        return usageError({}, polishParserError(parser.errorText()));
    // The command's name and everything after it, still unparsed.
    const QStringList rest = parser.positionalArguments();
    ParseOutcome outcome;
    // Tested before the version and before the command, so "--help --version" prints the help, and
    // "--help" works with an unknown command or none.
    if (parser.isSet(help)) {
        outcome.out = programHelp();
        return outcome;
    }
    if (parser.isSet(version)) {
        // The program's version takes nothing: "--version ZZ" with no command is a mistake.
        if (!rest.isEmpty() && !findCommand(rest.first()))
            return usageError({}, QStringLiteral("niepotrzebny argument '%1'.").arg(forMessage(rest.first())));
        // A command that follows is not run: "--version program F" prints the version and ends.
        outcome.out = QStringLiteral("%1 %2\n").arg(kProgram, QStringLiteral(NX410_VERSION));
        return outcome;
    }
    if (rest.isEmpty())
        return usageError({}, QStringLiteral("nie podano polecenia."));
    const CommandSpec* def = findCommand(rest.first());
    if (!def)
        return usageError({}, QStringLiteral("nieznane polecenie '%1'.").arg(forMessage(rest.first())));
    // Drops the command's name; parseCommand puts the program's name in its place for its own
    // parser.
    return parseCommand(*def, rest.mid(1));
}

} // namespace nx410::ctl
