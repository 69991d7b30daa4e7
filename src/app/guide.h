#pragma once
// Where the installers' guide (with its pictures) is found, for the "Informacje" message's
// details: installed with the program under share/doc/nx410.

#include <QString>

namespace nx410 {

// The guide's path relative to the installation prefix.
inline const QString kGuideInstallPath = QStringLiteral("share/doc/nx410/instrukcja.md");

// Where the guide belongs beside this program, in full: <prefix>/share/doc/nx410/instrukcja.md
// for an installed program, build/share/doc/nx410/instrukcja.md beside build/bin (the build
// copies it there).
QString guidePath();
// That guide, or empty when it is not there.
QString installedGuide();

// The details of the "Informacje" message: where the guide and the manual page are.
QString informationDetails();

} // namespace nx410
