#include "journal/journal.h"

#include "link/files.h"
#include "systems/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>
#include <QRegularExpression>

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

} // namespace

QString journalResultName(JournalResult result)
{
    switch (result) {
    case JournalResult::Ok:
        return QStringLiteral("ok");
    case JournalResult::Cancelled:
        return QStringLiteral("cancelled");
    case JournalResult::Failed:
        break;
    }
    return QStringLiteral("failed");
}

std::optional<JournalResult> journalResultFromName(const QString& name)
{
    for (JournalResult r : {JournalResult::Ok, JournalResult::Cancelled, JournalResult::Failed})
        if (journalResultName(r) == name)
            return r;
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
    return {QStringLiteral("time"),    QStringLiteral("action"), QStringLiteral("file"),
            QStringLiteral("system"),  QStringLiteral("transmitter"), QStringLiteral("version"),
            QStringLiteral("result"),  QStringLiteral("message"), QStringLiteral("blocks"),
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
    return {formatJournalTime(e.time), e.action, e.file, e.system, e.transmitter, e.version,
            journalResultName(e.result), e.message, e.blocks, QString::fromLatin1(e.record.toHex().toUpper())};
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
        f = oneLine(f);
    return csvLine(fields);
}

std::optional<JournalEntry> parseJournalLine(const QString& line)
{
    const auto fields = parseCsvLine(line);
    if (!fields || fields->size() != journalColumns().size())
        return std::nullopt;
    const QStringList& f = *fields;
    JournalEntry e;
    e.time = parseTime(f[0]);
    if (!e.time.isValid() || !journalActions().contains(f[1]))
        return std::nullopt;
    const auto result = journalResultFromName(f[6]);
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
        // A regular file or a new one only: a FIFO or a device in its place must not make the
        // action wait for a reader.
        const std::unique_ptr<QFile> opened = files::openForAppend(path_);
        QFile& file = *opened;
        QByteArray bytes;
        if (file.size() == 0)
            bytes += (csvLine(journalColumns()) + kLineEnd).toUtf8();
        bytes += (journalLine(entry) + kLineEnd).toUtf8();
        // One write, so that two programs appending at once do not interleave their lines.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        return written && file.error() == QFileDevice::NoError;
    } catch (...) {
        return false;
    }
}

QList<JournalEntry> Journal::read(int* skipped) const
{
    QList<JournalEntry> entries;
    int bad = 0;
    const QString text = QString::fromUtf8(contents());
    const QStringList lines = text.split(QChar('\n'));
    bool first = true;
    for (QString line : lines) {
        if (line.endsWith(QChar('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const bool header = first && line == csvLine(journalColumns());
        first = false;
        if (header)
            continue;
        if (auto e = parseJournalLine(line))
            entries << *e;
        else
            ++bad;
    }
    if (skipped)
        *skipped = bad;
    return entries;
}

QByteArray Journal::contents() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace nx410
