/*
 * Turns the simulator's command line into Options and produces its help, version and usage-error
 * texts. One option list feeds both the parser and the help. parseOptions fills a local Options
 * step by step and stops at the first problem, returning its text in result.error. result.options
 * is set only after every check has passed, so a caller that finds it set has a complete
 * configuration. PINs, codes and version texts pass through toCp1250 on their way into the model's
 * Config.
 */
#include "sim/options.h"

#include "cmdline/command_line_texts.h"
#include "link/clock.h"
#include "base/codepage.h"
#include "base/printable.h"
#include "settings/program_settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace nx410::sim {

namespace {

const QCommandLineOption kDevice(QStringLiteral("device"),
                                 QStringLiteral("obsługuje to urządzenie szeregowe zamiast nowego pseudoterminala"),
                                 QStringLiteral("ŚCIEŻKA"));
const QCommandLineOption kVersionReply(QStringLiteral("version-reply"),
                                       QStringLiteral("znaki odpowiedzi z wersją (domyślnie D4)"),
                                       QStringLiteral("TEKST"));
const QCommandLineOption kVersionReplyHex(QStringLiteral("version-reply-hex"),
                                          QStringLiteral("odpowiedź z wersją jako bajty szesnastkowe, także zerowe "
                                                         "(\"44 00 33\")"),
                                          QStringLiteral("HEX"));
const QCommandLineOption kPin(QStringLiteral("pin"),
                              QStringLiteral("kod PIN operatora przyjmowany po bajcie celu E0 (domyślnie 1234)"),
                              QStringLiteral("PIN"));
const QCommandLineOption kSettings(QStringLiteral("settings"),
                                   QStringLiteral("czyta kody producenta z tego pliku ustawień producenta, "
                                                  "dostępnego tylko dla właściciela (domyślnie: ustawienia programu)"),
                                   QStringLiteral("PLIK"));
const QCommandLineOption kCode(QStringLiteral("code"),
                               QStringLiteral("przyjmuje KOD po bajcie celu FC dla wersji WERSJA "
                                              "(można powtarzać; ma pierwszeństwo przed ustawieniami)"),
                               QStringLiteral("WERSJA=KOD"));
const QCommandLineOption kFault(QStringLiteral("fault"),
                                QStringLiteral("usterka: silent, no-ack, wrong-byte[:K], short-echo, split-echo, "
                                               "long-answer, unasked, disappear[:BLOK]"),
                                QStringLiteral("NAZWA[:N]"));
const QCommandLineOption
    kSpeedup(QStringLiteral("speedup"),
             QStringLiteral("działa X razy szybciej niż prawdziwa linia (od %1 do %2, domyślnie 1)")
                 .arg(kMinSpeedup)
                 .arg(kMaxSpeedup),
             QStringLiteral("X"));
const QCommandLineOption kLog(QStringLiteral("log"),
                              QStringLiteral("zapisuje ruch na linii do PLIKU (kody i PIN-y zamaskowane)"),
                              QStringLiteral("PLIK"));

const QCommandLineOption kHelp(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("pokazuje tę pomoc"));
const QCommandLineOption kVersion(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("pokazuje wersję programu"));

// The order here is the order of the help text, and helpText pairs its labels with these entries
// by index. A new option must be added to this list, or the parser will reject it as unknown.
const QList<QCommandLineOption>& allOptions()
{
    static const QList<QCommandLineOption> options{
        kDevice, kVersionReply, kVersionReplyHex, kPin, kSettings, kCode, kFault, kSpeedup, kLog, kHelp, kVersion};
    return options;
}

void setUp(QCommandLineParser& parser) { parser.addOptions(allOptions()); }

// Whitespace is dropped wherever it stands, so "44 00 33" becomes "440033" and gives three bytes,
// the zero included. Empty text or an odd number of digits gives nullopt.
std::optional<QByteArray> parseHex(const QString& text)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    // The check has to come before fromHex, which skips invalid characters silently instead of
    // reporting them.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

// Both lengths must be four: the text as typed and the bytes it becomes in the code page, since it
// is the bytes that are stored in the config.
bool isFourCharacters(const QString& text) { return text.size() == 4 && toCp1250(text).size() == 4; }

// Applies --fault NAME[:N]; returns an error text or an empty one.
QString applyFault(const QString& given, Config& config)
{
    const QString name = given.section(QLatin1Char(':'), 0, 0);
    const bool hasNumber = given.contains(QLatin1Char(':'));
    const auto fault = faultFromName(name);
    if (!fault)
        return QStringLiteral("nieznana usterka \"%1\"; znane: %2")
            .arg(forMessage(name), faultNames().join(QStringLiteral(", ")));
    // The fault is stored before its number is checked. A bad number therefore leaves config half
    // changed, which does no harm because parseOptions then returns without options. When --fault
    // is repeated, the last name wins.
    config.fault = *fault;
    // A name without a colon is complete, and faultByte or faultBlock keeps the value it already
    // had.
    if (!hasNumber)
        return {};
    bool ok = false;
    // Everything after the first colon must be one integer: "wrong-byte:3" gives 3, while
    // "wrong-byte:" and "wrong-byte:1:2" leave ok false and fall through to the error texts below.
    const int n = given.section(QLatin1Char(':'), 1).toInt(&ok);
    if (*fault == Fault::WrongEchoByte && ok && n >= 0 && n <= 9) {
        config.faultByte = n;
        return {};
    }
    if (*fault == Fault::Disappear && ok && n >= 1) {
        config.faultBlock = n;
        return {};
    }
    if (*fault == Fault::WrongEchoByte)
        return QStringLiteral("wrong-byte przyjmuje numer bajtu 0-9");
    if (*fault == Fault::Disappear)
        return QStringLiteral("disappear przyjmuje numer bloku od 1");
    // Reached when a fault that takes no number was given one, as in "silent:2".
    return QStringLiteral("usterka %1 nie przyjmuje liczby").arg(forMessage(name));
}

} // namespace

QString helpText()
{
    // The first pass builds the labels and finds the widest, so that the second can line up the
    // descriptions. "--version-reply-hex HEX" has 23 characters, so "--pin PIN", with 9, is padded
    // by 14 spaces.
    QStringList labels;
    qsizetype width = 0;
    for (const QCommandLineOption& o : allOptions()) {
        QStringList names;
        // One-letter names get a single dash and longer ones two, giving "-h, --help".
        for (const QString& n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString label = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            label += QLatin1Char(' ') + o.valueName();
        labels << label;
        width = std::max(width, label.size());
    }
    QString text = QStringLiteral(
        "Użycie: nx410-sim [opcje]\n"
        "\n"
        "Zastępczy nadajnik NX410 na linii szeregowej.\n"
        "W pierwszym wierszu wyjścia podaje urządzenie, z którym należy się połączyć, a potem odpowiada\n"
        "programowi ustawień, dopóki nie dostanie sygnału SIGTERM lub SIGINT (Ctrl+C). Standardowe wejście\n"
        "nie jest czytane: program może działać w tle albo z wejściem z /dev/null.\n"
        "Usterki: wrong-byte:K zmienia odesłany bajt K (0-9, domyślnie 0); disappear:BLOK zamyka linię\n"
        "po nadejściu bloku BLOK (domyślnie 1) i kończy pracę; split-echo robi przerwę po ośmiu odesłanych\n"
        "bajtach; long-answer dodaje trzy bajty do każdego echa; unasked wysyła dwa bajty pół sekundy\n"
        "po każdym echu.\n"
        "\n"
        "Opcje:\n");
    for (qsizetype i = 0; i < labels.size(); ++i)
        text += QStringLiteral("  %1  %2\n").arg(labels[i].leftJustified(width), allOptions()[i].description());
    text += QStringLiteral("\nKod wyjścia: 0 zatrzymany sygnałem albo usterką disappear, 1 błąd linii lub pliku, "
                           "2 błąd w wierszu poleceń.\n");
    return text;
}

QString versionText() { return QStringLiteral("nx410-sim %1\n").arg(QStringLiteral(NX410_VERSION)); }

QString usageErrorLine(const QString& error)
{
    const QString program = QStringLiteral("nx410-sim");
    // The namespace must be spelled out: inside nx410::sim the plain name finds this one-argument
    // function and hides the shared one.
    return nx410::usageErrorLine(program, error, program);
}

ParsedOptions parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    setUp(parser);
    ParsedOptions result;
    // parse() only reports a failure, whereas process() would print a message and end the program
    // itself. The caller can thus choose the output and the exit status.
    if (!parser.parse(arguments)) {
        result.error = polishParserError(parser.errorText());
        return result;
    }
    // Help and version are answered before any value is checked, so "--help --pin 1" still shows
    // the help. An unknown option has already failed in parse(). With both given, help wins.
    if (parser.isSet(kHelp)) {
        result.help = true;
        return result;
    }
    if (parser.isSet(kVersion)) {
        result.version = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error =
            QStringLiteral("niepotrzebny argument \"%1\"").arg(forMessage(parser.positionalArguments().first()));
        return result;
    }

    Options options;
    Config& config = options.model;

    if (parser.isSet(kVersionReply) && parser.isSet(kVersionReplyHex)) {
        result.error = QStringLiteral("podaj --version-reply albo --version-reply-hex, nie oba");
        return result;
    }
    if (parser.isSet(kVersionReply)) {
        config.versionReply = toCp1250(parser.value(kVersionReply));
    } else if (parser.isSet(kVersionReplyHex)) {
        const auto bytes = parseHex(parser.value(kVersionReplyHex));
        if (!bytes) {
            result.error = QStringLiteral("--version-reply-hex przyjmuje pary cyfr szesnastkowych (\"44 00 33\")");
            return result;
        }
        config.versionReply = *bytes;
    }
    // Catches an empty --version-reply; an empty hex value has already been refused by parseHex.
    if (config.versionReply.isEmpty()) {
        result.error = QStringLiteral("odpowiedź z wersją nie może być pusta");
        return result;
    }

    if (parser.isSet(kPin)) {
        if (!isFourCharacters(parser.value(kPin))) {
            result.error = QStringLiteral("--pin przyjmuje cztery znaki");
            return result;
        }
        config.operatorPin = toCp1250(parser.value(kPin));
    }

    // With --settings the codes come from that file alone, laid over a default ProgramSettings;
    // the program's own settings are loaded only when the option is absent.
    ProgramSettings settings;
    if (parser.isSet(kSettings)) {
        // A factory settings file: read only while it is private to its owner.
        const QString path = parser.value(kSettings);
        if (!QFileInfo::exists(path)) {
            result.error = QStringLiteral("nie ma pliku ustawień %1").arg(forMessage(path));
            return result;
        }
        if (!settings.overlayFactory(path)) {
            // The warnings gathered while reading the file become the error text, one per line.
            result.error = settings.warnings().join(QLatin1Char('\n'));
            return result;
        }
    } else {
        settings = ProgramSettings::load();
    }
    // Codes from the settings go in first, so that a --code for the same version, assigned below,
    // replaces them. For a repeated --code the last one stands.
    for (auto it = settings.manufacturerCodes().cbegin(); it != settings.manufacturerCodes().cend(); ++it)
        config.manufacturerCodes[toCp1250(it.key())] = toCp1250(it.value());
    for (const QString& pair : parser.values(kCode)) {
        const QString version = pair.section(QLatin1Char('='), 0, 0);
        // The code is everything after the first equals sign, so it may contain one itself:
        // "D4=AB=1" means version "D4" with the code "AB=1".
        const QString code = pair.section(QLatin1Char('='), 1);
        if (!pair.contains(QLatin1Char('=')) || version.isEmpty() || !isFourCharacters(code)) {
            result.error = QStringLiteral("--code przyjmuje WERSJA=KOD z kodem z czterech znaków");
            return result;
        }
        config.manufacturerCodes[toCp1250(version)] = toCp1250(code);
    }

    for (const QString& given : parser.values(kFault)) {
        const QString error = applyFault(given, config);
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
    }

    // Without --speedup the default already held in Options stays in force.
    if (parser.isSet(kSpeedup)) {
        const auto speedup = parseSpeedup(parser.value(kSpeedup));
        if (!speedup) {
            result.error = QStringLiteral("--speedup przyjmuje liczbę od %1 do %2").arg(kMinSpeedup).arg(kMaxSpeedup);
            return result;
        }
        options.speedup = *speedup;
    }

    // An option that was not given yields an empty string. An empty device makes main open a
    // pseudo-terminal, and an empty log path means no log.
    options.device = parser.value(kDevice);
    options.logPath = parser.value(kLog);
    // Tracing is switched on only when there is a log to write the entries to.
    config.trace = !options.logPath.isEmpty();
    result.options = options;
    return result;
}

} // namespace nx410::sim
