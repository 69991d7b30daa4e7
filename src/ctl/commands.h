#pragma once
// nx410ctl: settings files and programming from the command line, over the same core as the
// window. Exit codes: 0 success, 1 the action failed (no verified echo, a field that is not a
// number), 2 a usage or file error.

#include <QStringList>
#include <QTextStream>

namespace nx410::ctl {

int run(const QStringList& arguments, QTextStream& out, QTextStream& err, QTextStream& in);

} // namespace nx410::ctl
