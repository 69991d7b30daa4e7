/*
 * Appends a path's last component, in parentheses, to the plain caption.
 */
#include "app/window_caption.h"

#include <QFileInfo>

namespace nx410 {

QString captionForFile(const QString& path)
{
    return QStringLiteral("%1 - (%2)").arg(kPlainCaption, QFileInfo(path).fileName());
}

} // namespace nx410
