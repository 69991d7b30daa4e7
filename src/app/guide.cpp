#include "app/guide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace nx410 {

QString installedGuide()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (exeDir.isEmpty())
        return {};
    const QString guide = QDir::cleanPath(exeDir + QStringLiteral("/../") + kGuideInstallPath);
    return QFileInfo::exists(guide) ? guide : QString();
}

QString informationDetails()
{
    const QString guide = installedGuide();
    const QString where = guide.isEmpty()
        ? QStringLiteral("%1 w folderze instalacji programu (w źródłach: docs/instrukcja.md)").arg(kGuideInstallPath)
        : guide;
    return QStringLiteral("Instrukcja instalatora (z rysunkami): %1\n"
                          "Strona podręcznika: man nx410-setup")
        .arg(where);
}

} // namespace nx410
