#pragma once
// `nx410ctl register status|sync`: this laptop's register and the team's on its server.

#include "ctl/options.h"

#include <QTextStream>

namespace nx410 {
class InstallerActions;
} // namespace nx410

namespace nx410::ctl {

// status: which register, the server (host/database), the rows not yet sent, the conflicts
// (kOk; kFailed when the server cannot be reached). sync: sends what the server has yet to
// hear and prints one line per conflict not told before (kConflicts when there is one;
// kFailed when the server cannot be reached).
int registerCommand(const Invocation& invocation, InstallerActions& actions, QTextStream& out, QTextStream& err);

} // namespace nx410::ctl
