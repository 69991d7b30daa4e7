// Fills the registered systems into a manual page: the page's source names them by two marker
// lines, so that a system added to the registry is documented in every page with no other edit.
//
//   nx410-mankeys SOURCE OUTPUT
//
// ".\" @SYSTEMS@"       becomes the systems' extensions with their names, one per line pair;
// ".\" @SETTING_KEYS@"  becomes a tagged paragraph per system with its show/set keys.
// A page without a marker is copied as it is; a marker standing twice, or an unreadable
// source, ends the program with status 1 and no output written.

#include "systems/settings_text.h"
#include "systems/system.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace {

const QString kSystemsMarker = QStringLiteral(".\\\" @SYSTEMS@");
const QString kKeysMarker = QStringLiteral(".\\\" @SETTING_KEYS@");

// roff reads a hyphen as a hyphen only when escaped.
QString roff(const QString& text) { return QString(text).replace(QLatin1Char('-'), QStringLiteral("\\-")); }

QStringList systemsLines()
{
    QStringList lines;
    const auto systems = nx410::allSystems();
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const nx410::SystemSpec& sys = *systems[i];
        lines << QStringLiteral(".B %1").arg(QLatin1String(sys.id))
              << QStringLiteral("(%1)%2").arg(roff(QString::fromUtf8(sys.caption)),
                                              i + 1 == systems.size() ? QStringLiteral(".") : QStringLiteral(","));
    }
    return lines;
}

QStringList keysLines()
{
    QStringList lines;
    for (const nx410::SystemSpec* sys : nx410::allSystems())
        lines << QStringLiteral(".TP") << QStringLiteral(".B %1").arg(QLatin1String(sys->id))
              << nx410::settingKeys(*sys).join(QStringLiteral(", "));
    return lines;
}

int fail(const QString& text)
{
    std::fprintf(stderr, "nx410-mankeys: %s\n", text.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return fail(QStringLiteral("użycie: nx410-mankeys ŹRÓDŁO WYNIK"));
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(source.fileName(), source.errorString()));
    const QStringList in = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    QStringList out;
    int systemsSeen = 0;
    int keysSeen = 0;
    for (const QString& line : in) {
        if (line == kSystemsMarker) {
            ++systemsSeen;
            out << systemsLines();
        } else if (line == kKeysMarker) {
            ++keysSeen;
            out << keysLines();
        } else {
            out << line;
        }
    }
    if (systemsSeen > 1 || keysSeen > 1)
        return fail(QStringLiteral("%1: znacznik występuje więcej niż raz").arg(source.fileName()));
    QSaveFile target(QString::fromLocal8Bit(argv[2]));
    if (!target.open(QIODevice::WriteOnly) || target.write(out.join(QLatin1Char('\n')).toUtf8()) < 0 ||
        !target.commit())
        return fail(QStringLiteral("%1: %2").arg(target.fileName(), target.errorString()));
    return 0;
}
