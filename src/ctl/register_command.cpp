/*
 * Fetches the register's state once, prints it as a status report or as the outcome of a sync, and
 * turns it into an exit code. The sync flag goes into that fetch, so everything after it only
 * reports. Results go to out, the reasons for a failure to err.
 */
#include "ctl/register_command.h"

#include "actions/actions.h"

#include <QDir>

namespace nx410::ctl {

int registerCommand(const Invocation& invocation, InstallerActions& actions, QTextStream& out, QTextStream& err)
{
    // value(0) gives an empty string when there is no operand, so anything but "sync" is handled
    // as status.
    const bool sync = invocation.operands.value(0) == QLatin1String("sync");
    const auto state = actions.registerState(sync);
    if (!state) {
        err << QStringLiteral("Brak rejestru: dziennik jest wyłączony.") << '\n';
        return kUsage;
    }
    if (!sync) {
        if (state->server.isEmpty())
            out << QStringLiteral("Rejestr: lokalny") << '\n';
        else
            out << QStringLiteral("Rejestr: zespołu, serwer %1, instalator %2").arg(state->server, state->installer)
                << '\n';
        out << QStringLiteral("Plik rejestru: %1").arg(QDir::toNativeSeparators(state->path)) << '\n';
        out << QStringLiteral("Niewysłane wpisy: %1").arg(state->unsent) << '\n';
        out << QStringLiteral("Konflikty: %1").arg(state->conflicts.size()) << '\n';
        if (!state->failure.isEmpty()) {
            err << QStringLiteral("Serwer poza zasięgiem: %1.").arg(state->failure) << '\n';
            return kFailed;
        }
        // Conflicts are only counted for status: with three of them and no failure text the code
        // is still kOk.
        return kOk;
    }
    if (state->server.isEmpty()) {
        out << QStringLiteral("Rejestr lokalny: nie ma serwera, na który można wysłać wpisy.") << '\n';
        return kOk;
    }
    out << QStringLiteral("Wysłano: %1, niewysłane: %2").arg(state->sent).arg(state->unsent) << '\n';
    for (const RegisterConflict& conflict : state->conflicts)
        out << registerConflictText(conflict) << '\n';
    if (!state->failure.isEmpty())
        err << QStringLiteral("Serwer poza zasięgiem: %1.").arg(state->failure) << '\n';
    // Conflicts outrank a failed connection: with one conflict and a failure text both are
    // printed, and the code is 4, not 1.
    if (!state->conflicts.isEmpty())
        return kConflicts;
    return state->failure.isEmpty() ? kOk : kFailed;
}

} // namespace nx410::ctl
