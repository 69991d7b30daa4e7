#include "journal/journal.h"
#include "base/printable.h"

#include "journal/journal_store.h"
#include "base/errors.h"
#include "base/descriptor.h"
#include "base/files.h"
#include "systems/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nx410 {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// A line break inside a field would split the record in two for a line-oriented reader; the
// messages break their lines with runs such as "\r\r\n", each of which becomes one blank.
QString oneLine(QString text)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    text.replace(breaks, QStringLiteral(" "));
    return text;
}

bool isUpperHex(const QString& text)
{
    for (QChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return text.size() % 2 == 0;
}

QDateTime parseTime(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return {};
    return t;
}

[[noreturn]] void failOn(const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("%1: %2").arg(forMessage(path), reason));
}

bool isTrigger(QChar c)
{
    return c == QChar('=') || c == QChar('+') || c == QChar('-') || c == QChar('@') || c == QChar('\t') ||
        c == QChar('\r');
}

// The apostrophes a field begins with, when a trigger follows them; -1 otherwise.
qsizetype quotesBeforeTrigger(const QString& field)
{
    qsizetype i = 0;
    while (i < field.size() && field[i] == QChar('\''))
        ++i;
    return i < field.size() && isTrigger(field[i]) ? i : -1;
}

} // namespace

QString defusedField(const QString& field) { return quotesBeforeTrigger(field) >= 0 ? QChar('\'') + field : field; }

QString restoredField(const QString& field) { return quotesBeforeTrigger(field) > 0 ? field.mid(1) : field; }

int openJournalForReading(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Not through a link, and not waiting for a writer should a FIFO stand in the file's place.
    files::Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) // no file there (a file stands in a folder's place)
            return -1;
        struct stat st {};
        if (error == ELOOP || (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)))
            failOn(path, files::kNotRegularFile);
        failOn(path, files::systemReason(error));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        failOn(path, files::systemReason(errno));
    if (!S_ISREG(st.st_mode))
        failOn(path, files::kNotRegularFile);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd.release();
}

const std::array<JournalResultWords, 4>& journalResults()
{
    // In the enum's order: a result is its index here.
    static const std::array<JournalResultWords, 4> table{{
        {JournalResult::Ok, "ok", "poprawnie", "zaprogramowano poprawnie", "zaprogramowano"},
        {JournalResult::Cancelled, "cancelled", "przerwano", "przerwano (nie podano kodu PIN)", ""},
        {JournalResult::Failed, "failed", "błąd", "błąd programowania", ""},
        {JournalResult::Interrupted, "cancelled", "przerwano sygnałem", "przerwano sygnałem (programowanie przerwane)",
         "przerwano sygnałem"},
    }};
    return table;
}

const JournalResultWords& journalResultWords(JournalResult result)
{
    return journalResults()[static_cast<std::size_t>(result)];
}

QString journalResultName(JournalResult result) { return QString::fromUtf8(journalResultWords(result).stored); }

std::optional<JournalResult> journalResultFromName(const QString& name, const QString& message)
{
    for (const JournalResultWords& r : journalResults())
        if (r.result != JournalResult::Interrupted && QLatin1String(r.stored) == name) {
            if (r.result == JournalResult::Cancelled && message.contains(kInterruptedMark, Qt::CaseInsensitive))
                return JournalResult::Interrupted;
            return r.result;
        }
    return std::nullopt;
}

QStringList journalActions()
{
    QStringList actions;
    for (const SystemSpec* s : allSystems())
        actions << QString::fromUtf8(s->id);
    actions << kFrequencyAction << kFactoryAction;
    return actions;
}

QStringList journalColumns()
{
    return {QStringLiteral("time"),   QStringLiteral("action"),      QStringLiteral("file"),
            QStringLiteral("system"), QStringLiteral("transmitter"), QStringLiteral("version"),
            QStringLiteral("result"), QStringLiteral("message"),     QStringLiteral("blocks"),
            QStringLiteral("record")};
}

QString formatBlock(const Block& block, uint16_t secret)
{
    QStringList bytes;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (secret & (1u << i))
            bytes << QStringLiteral("**");
        else
            bytes << QString::number(block[i], 16).rightJustified(2, QChar('0')).toUpper();
    }
    return bytes.join(QChar(' '));
}

QString formatJournalTime(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? QChar('-') : QChar('+')) +
        QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

QStringList journalFields(const JournalEntry& e)
{
    return {formatJournalTime(e.time),
            e.action,
            e.file,
            e.system,
            e.transmitter,
            e.version,
            journalResultName(e.result),
            e.message,
            e.blocks,
            QString::fromLatin1(e.record.toHex().toUpper())};
}

QString csvField(const QString& field)
{
    if (!field.contains(QChar(',')) && !field.contains(QChar('"')) && !field.contains(QChar('\n')) &&
        !field.contains(QChar('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QChar('"') + quoted + QChar('"');
}

QString csvLine(const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out << csvField(f);
    return out.join(QChar(','));
}

std::optional<QStringList> parseCsvLine(const QString& line)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        field.clear();
        if (i < n && line[i] == QChar('"')) {
            // Quoted: up to the lone closing quote, which must end the field.
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == QChar('"')) {
                    if (i + 1 < n && line[i + 1] == QChar('"')) {
                        field += QChar('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed || (i < n && line[i] != QChar(',')))
                return std::nullopt;
        } else {
            while (i < n && line[i] != QChar(',')) {
                if (line[i] == QChar('"'))
                    return std::nullopt; // a quote inside an unquoted field
                field += line[i++];
            }
        }
        fields << field;
        if (i >= n)
            break;
        ++i; // the comma
    }
    return fields;
}

QString journalLine(const JournalEntry& entry)
{
    QStringList fields = journalFields(entry);
    for (QString& f : fields)
        f = defusedField(oneLine(f));
    return csvLine(fields);
}

std::optional<JournalEntry> parseJournalLine(const QString& line)
{
    const auto fields = parseCsvLine(line);
    if (!fields || fields->size() != journalColumns().size())
        return std::nullopt;
    QStringList f = *fields;
    for (QString& field : f)
        field = restoredField(field);
    JournalEntry e;
    e.time = parseTime(f[0]);
    if (!e.time.isValid() || !journalActions().contains(f[1]))
        return std::nullopt;
    const auto result = journalResultFromName(f[6], f[7]);
    if (!result || !isUpperHex(f[9]))
        return std::nullopt;
    e.action = f[1];
    e.file = f[2];
    e.system = f[3];
    e.transmitter = f[4];
    e.version = f[5];
    e.result = *result;
    e.message = f[7];
    e.blocks = f[8];
    e.record = QByteArray::fromHex(f[9].toLatin1());
    return e;
}

Journal::Journal(QString path) : path_(std::move(path)) {}

QString Journal::defaultPath()
{
    // AppDataLocation would follow each program's own name (nx410-setup, nx410ctl); both
    // front ends must share one journal, so the folder is named here.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("nx410/journal.csv"));
}

bool Journal::append(const JournalEntry& entry) const noexcept
{
    try {
        const QFileInfo info(path_);
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        const QByteArray native = QFile::encodeName(path_);
        // A regular file or a new one only, never through a link: a FIFO or a device in its
        // place must not make the action wait for a reader. Read access only to see the last
        // byte; a journal the user may only write to is appended to all the same.
        const int common = O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
        int opened = ::open(native.constData(), O_RDWR | common, 0666);
        if (opened < 0 && errno == EACCES)
            opened = ::open(native.constData(), O_WRONLY | common, 0666);
        files::Descriptor fd(opened);
        if (fd.get() < 0)
            return false;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags >= 0)
            ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

        QByteArray bytes;
        if (st.st_size == 0) {
            bytes += (csvLine(journalColumns()) + kLineEnd).toUtf8();
        } else {
            // A line cut short (a full disk, an editor) would swallow this one: end it first.
            char last = '\n';
            if (::pread(fd.get(), &last, 1, st.st_size - 1) == 1 && last != '\n')
                bytes += kLineEnd.toUtf8();
        }
        bytes += (journalLine(entry) + kLineEnd).toUtf8();
        // One write, so that two programs appending at once do not interleave their lines.
        ssize_t written = -1;
        do
            written = ::write(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
        while (written < 0 && errno == EINTR);
        if (written == bytes.size())
            return ::close(fd.release()) == 0;
        if (written > 0) {
            // Cut back what did get written, so the next line does not start inside it. With
            // O_APPEND the position is the end of this write.
            const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
            if (end >= written) {
                [[maybe_unused]] const int cut = ::ftruncate(fd.get(), end - written);
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

QList<JournalEntry> Journal::read(int* skipped) const
{
    JournalStore store;
    JournalFollower follower(path_);
    const JournalFollower::Progress p = follower.readMore(store);
    QList<JournalEntry> entries;
    entries.reserve(store.size());
    for (qsizetype i = 0; i < store.size(); ++i)
        entries << store.entry(i);
    if (skipped)
        *skipped = p.skipped;
    return entries;
}

bool Journal::streamTo(const std::function<bool(const char* data, qint64 size)>& sink) const
{
    const files::Descriptor fd(openJournalForReading(path_));
    if (fd.get() < 0)
        return true;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failOn(path_, files::systemReason(errno));
        if (n == 0)
            return true;
        if (!sink(buffer, n))
            return false;
    }
}

QByteArray Journal::contents() const
{
    QByteArray bytes;
    streamTo([&bytes](const char* data, qint64 size) {
        bytes.append(data, static_cast<qsizetype>(size));
        return true;
    });
    return bytes;
}

} // namespace nx410
