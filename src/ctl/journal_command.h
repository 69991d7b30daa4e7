#pragma once
// nx410ctl journal: the register's entries for a person (a Polish table, numbered, at a
// terminal) or for a program (the journal's CSV, byte for byte as journal.csv holds it, to a
// file or a pipe), with the conditions that pick entries out. What each cell says and which
// entries a condition lets through are the core's (journal/journal_listing.h); the entries and
// their numbers are the register's. Output that cannot be written is an error with the
// system's reason.

#include <QTextStream>

namespace nx410 {
class InstallerActions;
} // namespace nx410

namespace nx410::ctl {

struct Invocation;

// `terminal`: standard output is a terminal (the table unless --csv). Returns the exit code.
int listJournal(InstallerActions& actions, const Invocation& o, QTextStream& out, QTextStream& err, bool terminal);

} // namespace nx410::ctl
