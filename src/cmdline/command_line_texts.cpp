/*
 * Puts parser errors into Polish, builds the usage-error line and writes answers to standard
 * output, keeping no state between calls; the quoted value or error text is escaped before it can
 * reach a terminal.
 */
#include "cmdline/command_line_texts.h"

#include "base/printable.h"
#include "base/files.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

namespace nx410 {

QString polishParserError(const QString& english)
{
    // The lazy group leaves the closing full stop out: "Unknown options: a, b." captures "a, b",
    // and the Polish text brings its own.
    static const struct {
        const char* pattern;
        const char* polish;
    } kTexts[] = {
        {"^Unknown option '(.*)'\\.?$", "nieznana opcja '%1'."},
        {"^Unknown options: (.*?)\\.?$", "nieznane opcje: %1."},
        {"^Missing value after '(.*)'\\.?$", "brak wartości po '%1'."},
        {"^Unexpected value after '(.*)'\\.?$", "niepotrzebna wartość po '%1'."},
    };
    for (const auto& t : kTexts) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(t.pattern)).match(english);
        if (m.hasMatch())
            return QString::fromUtf8(t.polish).arg(forMessage(m.captured(1)));
    }
    return QStringLiteral("błędny wiersz poleceń.");
}

QString usageErrorLine(const QString& who, const QString& what, const QString& helpCommand)
{
    // One line, whatever the parts held, and nothing in it the terminal would act on.
    QString text = printableName(what.simplified());
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    // The three arguments are filled in one pass, so a "%3" inside the text stays as typed.
    return QStringLiteral("%1: %2 Zobacz '%3 --help'.\n").arg(who, text, helpCommand);
}

int answerOnStandardOutput(const QString& who, const QByteArray& text)
{
    // Cleared so that an error left by an earlier call is not reported; 0 afterwards selects the
    // general reason.
    errno = 0;
    // fwrite may only fill the buffer, so a full disk can show first at fflush. An empty text
    // passes, as 0 equals 0.
    const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout) ==
            static_cast<size_t>(text.size()) &&
        std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (written)
        return 0;
    const int error = errno; // the system's reason, before anything else can change it
    const QString reason = error != 0 ? files::systemReason(error) : QStringLiteral("błąd zapisu");
    std::fputs(QStringLiteral("%1: standardowe wyjście: %2\n").arg(who, reason).toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace nx410
