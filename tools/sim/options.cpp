#include "sim/options.h"

#include "link/clock.h"
#include "link/codepage.h"
#include "link/program_settings.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace nx410::sim {

namespace {

const QCommandLineOption kDevice(QStringLiteral("device"),
                                 QStringLiteral("Serve this serial device instead of a new pseudo-terminal."),
                                 QStringLiteral("PATH"));
const QCommandLineOption kVersionReply(QStringLiteral("version-reply"),
                                       QStringLiteral("The version reply's characters (default D4)."),
                                       QStringLiteral("TEXT"));
const QCommandLineOption kVersionReplyHex(QStringLiteral("version-reply-hex"),
                                          QStringLiteral("The version reply as hex bytes, zero bytes allowed "
                                                         "(\"44 00 33\")."),
                                          QStringLiteral("HEX"));
const QCommandLineOption kPin(QStringLiteral("pin"),
                              QStringLiteral("The operator PIN accepted after purpose byte E0 (default 1234)."),
                              QStringLiteral("PIN"));
const QCommandLineOption kSettings(QStringLiteral("settings"),
                                   QStringLiteral("Read the manufacturer codes from this factory settings file, "
                                                  "private to its owner (default: the program's own)."),
                                   QStringLiteral("FILE"));
const QCommandLineOption kCode(QStringLiteral("code"),
                               QStringLiteral("Accept CODE after purpose byte FC for version VERSION "
                                              "(repeatable; overrides the settings)."),
                               QStringLiteral("VERSION=CODE"));
const QCommandLineOption kFault(QStringLiteral("fault"),
                                QStringLiteral("Misbehave: silent, no-ack, wrong-byte[:K], short-echo, split-echo, "
                                               "long-answer, unasked, disappear[:BLOCK]."),
                                QStringLiteral("NAME[:N]"));
const QCommandLineOption kSpeedup(QStringLiteral("speedup"),
                                  QStringLiteral("Run X times faster than the real line (default 1)."),
                                  QStringLiteral("X"));
const QCommandLineOption kLog(QStringLiteral("log"),
                              QStringLiteral("Write the wire traffic to FILE (codes and PINs masked)."),
                              QStringLiteral("FILE"));

void setUp(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral(
        "A stand-in NX410 transmitter on a serial line.\n"
        "Prints the device to connect to on the first line of its output, then answers the set-up tool\n"
        "until it gets SIGTERM or SIGINT or its standard input closes.\n"
        "Faults: wrong-byte:K alters echoed byte K (0-9, default 0); disappear:BLOCK closes the line\n"
        "when block BLOCK (default 1) arrives and exits; split-echo pauses after eight echoed bytes;\n"
        "long-answer adds three bytes to each echo; unasked sends two bytes half a second after each echo."));
    parser.addHelpOption();
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QStringLiteral("Displays version information.")));
    parser.addOptions({kDevice, kVersionReply, kVersionReplyHex, kPin, kSettings, kCode, kFault, kSpeedup, kLog});
}

std::optional<QByteArray> parseHex(const QString& text)
{
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!hex.match(digits).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}

bool isFourCharacters(const QString& text)
{
    return text.size() == 4 && toCp1250(text).size() == 4;
}

// Applies --fault NAME[:N]; returns an error text or an empty one.
QString applyFault(const QString& given, Config& config)
{
    const QString name = given.section(QLatin1Char(':'), 0, 0);
    const bool hasNumber = given.contains(QLatin1Char(':'));
    const auto fault = faultFromName(name);
    if (!fault)
        return QStringLiteral("unknown fault \"%1\"; known: %2").arg(name, faultNames().join(QStringLiteral(", ")));
    config.fault = *fault;
    if (!hasNumber)
        return {};
    bool ok = false;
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
        return QStringLiteral("wrong-byte takes a byte index 0-9");
    if (*fault == Fault::Disappear)
        return QStringLiteral("disappear takes a block number from 1");
    return QStringLiteral("fault %1 takes no number").arg(name);
}

} // namespace

QString helpText()
{
    QCommandLineParser parser;
    setUp(parser);
    return parser.helpText();
}

QString versionText()
{
    return QStringLiteral("nx410-sim %1\n").arg(QStringLiteral(NX410_VERSION));
}

QString usageErrorLine(const QString& error)
{
    QString text = error;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return QStringLiteral("nx410-sim: %1 Try 'nx410-sim --help'.\n").arg(text);
}

ParsedOptions parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    setUp(parser);
    ParsedOptions result;
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        result.help = true;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.version = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return result;
    }

    Options options;
    Config& config = options.model;

    if (parser.isSet(kVersionReply) && parser.isSet(kVersionReplyHex)) {
        result.error = QStringLiteral("give --version-reply or --version-reply-hex, not both");
        return result;
    }
    if (parser.isSet(kVersionReply)) {
        config.versionReply = toCp1250(parser.value(kVersionReply));
    } else if (parser.isSet(kVersionReplyHex)) {
        const auto bytes = parseHex(parser.value(kVersionReplyHex));
        if (!bytes) {
            result.error = QStringLiteral("--version-reply-hex takes pairs of hex digits (\"44 00 33\")");
            return result;
        }
        config.versionReply = *bytes;
    }
    if (config.versionReply.isEmpty()) {
        result.error = QStringLiteral("the version reply must not be empty");
        return result;
    }

    if (parser.isSet(kPin)) {
        if (!isFourCharacters(parser.value(kPin))) {
            result.error = QStringLiteral("--pin takes four characters");
            return result;
        }
        config.operatorPin = toCp1250(parser.value(kPin));
    }

    ProgramSettings settings;
    if (parser.isSet(kSettings)) {
        // A factory settings file: read only while it is private to its owner.
        const QString path = parser.value(kSettings);
        if (!QFileInfo::exists(path)) {
            result.error = QStringLiteral("no settings file %1").arg(path);
            return result;
        }
        if (!settings.overlayFactory(path)) {
            result.error = settings.warnings().join(QLatin1Char('\n'));
            return result;
        }
    } else {
        settings = ProgramSettings::load();
    }
    for (auto it = settings.manufacturerCodes().cbegin(); it != settings.manufacturerCodes().cend(); ++it)
        config.manufacturerCodes[toCp1250(it.key())] = toCp1250(it.value());
    for (const QString& pair : parser.values(kCode)) {
        const QString version = pair.section(QLatin1Char('='), 0, 0);
        const QString code = pair.section(QLatin1Char('='), 1);
        if (!pair.contains(QLatin1Char('=')) || version.isEmpty() || !isFourCharacters(code)) {
            result.error = QStringLiteral("--code takes VERSION=CODE with a four-character code");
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

    if (parser.isSet(kSpeedup)) {
        const auto speedup = parseSpeedup(parser.value(kSpeedup));
        if (!speedup) {
            result.error = QStringLiteral("--speedup takes a number from %1 to %2").arg(kMinSpeedup).arg(kMaxSpeedup);
            return result;
        }
        options.speedup = *speedup;
    }

    options.device = parser.value(kDevice);
    options.logPath = parser.value(kLog);
    config.trace = !options.logPath.isEmpty();
    result.options = options;
    return result;
}

} // namespace nx410::sim
