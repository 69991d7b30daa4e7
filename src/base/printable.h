#pragma once
// Text from outside (a value typed on a command line, a file or device name, bytes a file
// brought) as it may stand in a message for a terminal or a message box: control characters
// are written as \xNN, so that a name can neither move the cursor nor change colours, and a
// value too long to read is cut in its middle with "…". Every message that quotes what the
// user gave, or a file's name, quotes it through these.

#include <QString>

namespace nx410 {

// The most characters of one quoted value a message shows; a longer one keeps its start and
// its end (where a path has its file name) around "…".
inline constexpr qsizetype kShownValueLimit = 160;

// Control characters (C0, DEL, C1) and the bytes of a name that are not text (kept as
// U+DC80..U+DCFF, see ctl/files.h) as \xNN; everything else as it is, however long.
QString printableName(const QString& name);

// printableName(), cut to kShownValueLimit characters with "…" when longer.
QString forMessage(const QString& value);

} // namespace nx410
