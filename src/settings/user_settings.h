#pragma once
// The one writer of the user's own settings file (~/.config/nx410/nx410.conf): it sets a key
// in a section and leaves every other line of the file, comments and blank lines included,
// exactly as it was. ProgramSettings reads the file back with the others.

#include <QByteArray>
#include <QString>

namespace nx410 {

// ~/.config/nx410/nx410.conf (the user's configuration folder as the system names it).
QString userSettingsPath();

// The file's text with `key` of `section` set to `value`: an existing line for the key is
// replaced where it stands (every one, if the key is there twice), a missing key goes after
// the section's last entry, a missing section is added at the end. Other lines are kept byte
// for byte; new lines take the file's line ending.
QByteArray withIniValue(const QByteArray& text, const QString& section, const QString& key, const QString& value);

// Sets the key in the file at `path`, creating the file and its folder when missing. The file
// is replaced in one step (files::saveAtomically), so a failure leaves the old one whole.
// Raises FileError when the file cannot be read or written (or is no regular file).
void setUserSetting(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace nx410
