#pragma once
// Qt's own lines in the programs' words. Qt writes English notes of its own to standard error;
// two of them reach the users of these programs:
//  - "QStandardPaths: XDG_RUNTIME_DIR not set, ...", whenever a GUI application starts without a
//    runtime folder (nx410ctl's sheet, run from a plain shell): the programs never use that
//    folder, so the note says nothing to them and is dropped;
//  - the failure to load the platform plugin ("-platform bogus", a missing plugin), after which
//    Qt aborts the program (status 134): it becomes one Polish line naming the plugin asked for
//    and those present, and exit status 1.
// Every other message goes on to Qt's own handler unchanged: real errors stay visible.

namespace nx410 {

// `program` names who speaks ("nx410-setup"); it must outlive the program's run.
void installQtMessageFilter(const char* program);

} // namespace nx410
