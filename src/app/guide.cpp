/*
 * Locates the guide relative to the program's own directory, so a moved installation still finds
 * it, and words the text that tells the user where it is.
 */
#include "app/guide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace nx410 {

QString guidePath()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (exeDir.isEmpty())
        return {};
    // From /usr/bin this gives /usr/ followed by the install path; cleanPath folds the ".." as
    // text, without following symbolic links.
    return QDir::cleanPath(exeDir + QStringLiteral("/../") + kGuideInstallPath);
}

QString installedGuide()
{
    const QString guide = guidePath();
    return !guide.isEmpty() && QFileInfo::exists(guide) ? guide : QString();
}

QString informationDetails()
{
    const QString guide = guidePath();
    const QString where = QFileInfo::exists(guide)
        ? guide
        : QStringLiteral("%1 (nie ma go tam; w źródłach: docs/instrukcja.md)").arg(guide);
    return QStringLiteral("Instrukcja instalatora (z rysunkami): %1\n"
                          "F1 otwiera ją w oknie programu.\n"
                          "Strona podręcznika: man nx410-setup")
        .arg(where);
}

} // namespace nx410
