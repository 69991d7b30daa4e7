#pragma once
// The main window's caption: the program's name, and after a load or save the file's name.
// The core hands the window the file an action touched; the window words the caption.

#include <QString>

namespace nx410 {

inline const QString kPlainCaption = QStringLiteral("MARVEK - Program ustawienia nadajnika radiowego NX410");

// The caption after a load or save names the file without its folder.
QString captionForFile(const QString& path);

} // namespace nx410
