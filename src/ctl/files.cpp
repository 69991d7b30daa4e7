/*
 * Carries file names between the system's bytes and QString without losing bytes that are not
 * UTF-8. Arguments are decoded on the way in, with undecodable bytes kept as lone low surrogates,
 * and nativeName() turns those back into the original bytes when a file must be found.
 * ReadableName uses both facts: a plain name passes through untouched, while one with escaped
 * bytes is opened by its exact bytes and replaced by a /proc/self/fd path, which is swapped back
 * out of error messages.
 */
#include "ctl/files.h"

#include "base/errors.h"
#include "base/output_paths.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace nx410::ctl {

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // a byte b >= 0x80 that is not UTF-8 reads as U+DC00 + b

// Splits the code point into six-bit groups behind a lead byte: U+0142 gives 0xC0 | 5 and 0x80 |
// 2, the bytes C5 82.
void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

QString argumentFromNative(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        char32_t cp = 0;
        qsizetype length = 0;
        if (lead < 0x80) {
            cp = lead;
            // Leads 0xC0 and 0xC1 could only start overlong forms, so they match no branch and
            // length stays 0, which marks them invalid.
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07u;
            length = 4;
        }
        // The bound check comes first, so a sequence cut off by the end of the input is never read
        // past it.
        bool valid = length > 0 && i + length <= n;
        for (qsizetype k = 1; valid && k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points beyond Unicode are not text.
        if (valid &&
            ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
             (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        // Only the lead byte is escaped and the scan resumes at the next one, so C5 41 becomes
        // U+DCC5 followed by "A" and no valid text is swallowed.
        if (!valid) {
            text.append(QChar(static_cast<char16_t>(kEscapeBase + lead)));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            text.append(QChar(QChar::highSurrogate(cp)));
            text.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            text.append(QChar(static_cast<char16_t>(cp)));
        }
        i += length;
    }
    return text;
}

QStringList argumentsFromNative(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << argumentFromNative(QByteArray(argv[i]));
    return arguments;
}

QByteArray nativeName(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        // Pairs must be tested before escapes: U+1F480 is stored as D83D DC80, and its second half
        // alone would look like the escaped byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(bytes, QChar::surrogateToUcs4(u, path[i + 1].unicode()));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            bytes.append(static_cast<char>(u - kEscapeBase));
        } else {
            appendUtf8(bytes, u);
        }
    }
    return bytes;
}

// Steps over surrogate pairs just as nativeName() does, so the two agree on what counts as an
// escape.
bool hasNativeBytes(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode()))
            ++i;
        else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF)
            return true;
    }
    return false;
}

ReadableName::ReadableName(const QString& path) : path_(path), name_(path)
{
    if (!hasNativeBytes(path))
        return;
    // O_PATH finds the file without opening it for reading: nothing waits, nothing is read.
    fd_ = ::open(nativeName(path).constData(), O_PATH | O_CLOEXEC);
    // Throwing here leaves nothing to close, as no descriptor was obtained.
    if (fd_ < 0)
        throw FileError(QStringLiteral("%1: %2").arg(path, files::systemReason(errno)));
    name_ = QStringLiteral("/proc/self/fd/%1").arg(fd_);
}

ReadableName::~ReadableName()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString ReadableName::inUsersWords(const QString& error) const
{
    // Without a descriptor the core was given the user's own path, so the message needs no change.
    return fd_ < 0 ? error : QString(error).replace(name_, forMessage(path_));
}

} // namespace nx410::ctl
