#include "settings/user_settings.h"
#include "base/printable.h"

#include "base/errors.h"
#include "base/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace nx410 {

namespace {

// A value as the settings reader takes it back unchanged: plain when it holds only characters
// that mean nothing to the reader, else quoted with backslash and quote escaped. A leading "@"
// is doubled, since the reader takes "@..." for a typed value.
QByteArray iniValue(const QString& value)
{
    QString v = value;
    if (v.startsWith('@'))
        v.prepend('@');
    bool plain = true;
    for (const QChar c : v) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            QStringLiteral("_./:+-~()").contains(c);
        if (!safe) {
            plain = false;
            break;
        }
    }
    if (plain)
        return v.toUtf8();
    QString quoted;
    for (const QChar c : v) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return '"' + quoted.toUtf8() + '"';
}

struct Line {
    QByteArray content; // without its line ending
    QByteArray ending; // "\n", "\r\n" or empty for a last line without one
};

QList<Line> splitLines(const QByteArray& text)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            lines.append({text.mid(start), {}});
            break;
        }
        const bool crlf = end > start && text[end - 1] == '\r';
        lines.append({text.mid(start, end - start - (crlf ? 1 : 0)), crlf ? QByteArray("\r\n") : QByteArray("\n")});
        start = end + 1;
    }
    return lines;
}

QByteArray stripBom(const QByteArray& line) { return line.startsWith("\xEF\xBB\xBF") ? line.mid(3) : line; }

bool isComment(const QByteArray& trimmed) { return trimmed.startsWith(';') || trimmed.startsWith('#'); }

// The section a header line opens, or nullopt for any other line.
std::optional<QString> sectionOf(const QByteArray& trimmed)
{
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return QString::fromUtf8(trimmed.mid(1, close - 1)).trimmed();
}

// The key an entry line sets, or nullopt for any other line.
std::optional<QString> keyOf(const QByteArray& trimmed)
{
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return QString::fromUtf8(trimmed.left(eq)).trimmed();
}

} // namespace

QString userSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/nx410/nx410.conf");
}

QByteArray withIniValue(const QByteArray& text, const QString& section, const QString& key, const QString& value)
{
    QList<Line> lines = splitLines(text);
    QByteArray eol = "\n";
    for (const Line& l : lines)
        if (l.ending == "\r\n") {
            eol = "\r\n";
            break;
        }
    const QByteArray entry = key.toUtf8() + '=' + iniValue(value);

    QString current;
    bool replaced = false;
    qsizetype insertAfter = -1; // the last entry of the section, or its header and the comments below it
    bool afterHeader = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = stripBom(lines[i].content).trimmed();
        if (const auto s = sectionOf(trimmed)) {
            current = *s;
            afterHeader = current == section;
            if (afterHeader)
                insertAfter = i;
            continue;
        }
        if (current != section)
            continue;
        if (const auto k = keyOf(trimmed)) {
            afterHeader = false;
            insertAfter = i;
            if (*k == key) {
                lines[i].content = entry;
                replaced = true;
            }
        } else if (afterHeader && isComment(trimmed)) {
            insertAfter = i;
        } else {
            afterHeader = false;
        }
    }

    if (!replaced) {
        if (insertAfter >= 0) {
            if (lines[insertAfter].ending.isEmpty())
                lines[insertAfter].ending = eol;
            lines.insert(insertAfter + 1, Line{entry, eol});
        } else {
            if (!lines.isEmpty()) {
                if (lines.last().ending.isEmpty())
                    lines.last().ending = eol;
                if (!lines.last().content.trimmed().isEmpty())
                    lines.append(Line{{}, eol});
            }
            lines.append(Line{'[' + section.toUtf8() + ']', eol});
            lines.append(Line{entry, eol});
        }
    }

    QByteArray out;
    out.reserve(text.size() + entry.size() + section.size() + 8);
    for (const Line& l : lines)
        out += l.content + l.ending;
    return out;
}

namespace {

// Held from reading the file to renaming the new one in, so that two programs setting
// different keys at once (two `ports --map`) both keep their change. The lock is on the
// settings' folder, as the settings file itself is replaced by every save (and a lock file
// would be one more file in the user's folder).
class SettingsLock {
public:
    explicit SettingsLock(const QString& path)
    {
#ifdef Q_OS_UNIX
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        fd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return; // no folder to lock: the save below says what is wrong
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
#else
        Q_UNUSED(path);
#endif
    }
    ~SettingsLock()
    {
#ifdef Q_OS_UNIX
        if (fd_ >= 0)
            ::close(fd_);
#endif
    }
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;
    SettingsLock(SettingsLock&&) = delete;
    SettingsLock& operator=(SettingsLock&&) = delete;

private:
    int fd_ = -1;
};

} // namespace

void setUserSetting(const QString& path, const QString& section, const QString& key, const QString& value)
{
    const auto present = [&] { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); };
    if (!present() && !QDir().mkpath(QFileInfo(path).absolutePath()))
        throw FileError(
            QStringLiteral("%1: nie można utworzyć folderu").arg(forMessage(QFileInfo(path).absolutePath())));
    // Read under the lock: a change another program saved meanwhile is kept.
    const SettingsLock lock(path);
    const QByteArray text = present() ? files::readRegularFile(path) : QByteArray();
    // A reader sees the old file or the new one, never half of either.
    files::saveAtomically(path, withIniValue(text, section, key, value));
}

} // namespace nx410
