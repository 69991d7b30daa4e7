/*
 * Takes over Qt's message handler to drop the runtime-folder note, hold back platform plugin notes
 * and end the process with one Polish line when Qt gives up on the plugin. The requested name
 * arrives in a note before the fatal message, so a global carries it from one call to the next.
 * Whatever matches none of these cases goes to the previous handler.
 */
#include "cmdline/qt_messages.h"

#include "base/printable.h"

#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nx410 {

namespace {

const char* gProgram = "";
QtMessageHandler gQtHandler = nullptr;
// The plugin Qt said it could not find or load, until it gives up (or another one works).
QString* gPluginAsked = nullptr;

bool isPlatformPluginNote(const QMessageLogContext& context, const QString& text)
{
    return context.category && std::strcmp(context.category, "qt.qpa.plugin") == 0 &&
        text.contains(QLatin1String("the Qt platform plugin"));
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg && text.startsWith(QLatin1String("QStandardPaths: ")) &&
        text.contains(QLatin1String("XDG_RUNTIME_DIR")))
        return;
    if (type != QtFatalMsg && isPlatformPluginNote(context, text)) {
        static const QRegularExpression quoted(QStringLiteral("plugin \"([^\"]*)\""));
        // Allocated at the first note and never freed; a later note overwrites the name, with an
        // empty one if nothing quoted matches.
        if (!gPluginAsked)
            gPluginAsked = new QString;
        *gPluginAsked = quoted.match(text).captured(1);
        return;
    }
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        // "Available platform plugins are: offscreen, xcb." gives "offscreen, xcb"; the multiline
        // option lets $ match at that line's end.
        static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\\n]*?)\\.?\\s*$"),
                                                  QRegularExpression::MultilineOption);
        const QString present = available.match(text).captured(1).trimmed();
        const QString asked = gPluginAsked && !gPluginAsked->isEmpty()
            ? QStringLiteral(" „%1”").arg(forMessage(*gPluginAsked))
            : QString();
        const QString line =
            QStringLiteral("%1: nie można otworzyć okna: nie udało się wczytać wtyczki platformy Qt%2 (dostępne: %3); "
                           "sprawdź opcję -platform i zmienną QT_QPA_PLATFORM.\n")
                .arg(QString::fromUtf8(gProgram), asked,
                     present.isEmpty() ? QStringLiteral("żadna") : forMessage(present));
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
        // Returning would let Qt abort. _Exit runs no destructors or exit handlers and need not
        // flush streams, hence the flush before it.
        std::_Exit(1);
    }
    if (gQtHandler)
        gQtHandler(type, context, text);
}

} // namespace

// Call it once: a second call would store filter as its own fallback, and forwarding would recurse
// without end.
void installQtMessageFilter(const char* program)
{
    gProgram = program;
    gQtHandler = qInstallMessageHandler(filter);
}

} // namespace nx410
