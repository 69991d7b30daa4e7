#include "ctl/journal_command.h"

#include "actions/actions.h"
#include "base/output_paths.h"
#include "ctl/options.h"
#include "journal/journal.h"
#include "journal/journal_listing.h"
#include "register/register_browser.h"

#include <QFileDevice>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace nx410::ctl {

namespace {

using Sink = std::function<bool(const char* bytes, qint64 count)>;

// Entries read from the register at a time.
constexpr int kPage = 512;

// Hands `produce` a sink that writes to standard output past Qt's buffer, so that the write
// that fails is the one whose errno is the reason; a failed write stops the copy and is an
// error with that reason (exit 2), as finishOutput() gives it for everything else.
int writeThrough(QTextStream& out, QTextStream& err, const std::function<bool(const Sink&)>& produce)
{
    out.flush();
    QIODevice* device = out.device();
    if (!device) { // output into text (tests): no bytes to pass through
        QByteArray all;
        produce([&all](const char* bytes, qint64 count) {
            all.append(bytes, count);
            return true;
        });
        out << QString::fromUtf8(all);
        return kOk;
    }
    int error = 0;
    auto* file = qobject_cast<QFileDevice*>(device);
#ifdef Q_OS_UNIX
    const int fd = file ? file->handle() : -1;
#else
    const int fd = -1;
#endif
    const bool copied = produce([&](const char* bytes, qint64 count) {
        if (fd < 0) {
            if (device->write(bytes, count) == count && (!file || file->flush()))
                return true;
            error = file && file->error() != QFileDevice::NoError ? -1 : 0;
            return false;
        }
#ifdef Q_OS_UNIX
        while (count > 0) {
            const ssize_t n = ::write(fd, bytes, static_cast<size_t>(count));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                return false;
            }
            bytes += n;
            count -= n;
        }
#endif
        return true;
    });
    if (copied)
        return kOk;
    const QString reason = error > 0 ? files::systemReason(error)
        : error < 0                  ? files::fileDeviceReason(*file)
                                     : QStringLiteral("błąd zapisu");
    if (file)
        file->unsetError(); // told here, not again by finishOutput()
    err << QStringLiteral("nx410ctl: standardowe wyjście: %1\n").arg(reason);
    return kUsage;
}

JournalFilter filterOf(const Invocation& o)
{
    JournalFilter filter;
    if (!o.since.isEmpty())
        filter.since = journalDate(o.since);
    if (!o.until.isEmpty())
        filter.until = journalDate(o.until);
    filter.action = o.system;
    filter.address = o.address;
    if (!o.result.isEmpty())
        filter.result = resultFromOptionName(o.result);
    return filter;
}

// Every entry the filter lets through, in the order of recording, with its number.
void forEachEntry(RegisterBrowser& browser, const JournalFilter& filter,
                  const std::function<bool(const RegisterBrowser::Numbered&)>& take)
{
    qint64 after = 0;
    for (;;) {
        const std::vector<RegisterBrowser::Numbered> page = browser.entriesAfter(after, kPage);
        for (const RegisterBrowser::Numbered& n : page) {
            if (filter.matches(n.entry) && !take(n))
                return;
        }
        if (static_cast<int>(page.size()) < kPage)
            return;
        after = page.back().number;
    }
}

// The journal's CSV of the entries the filter lets through: the header, then each line as
// journal.csv holds it.
bool filteredCsv(RegisterBrowser& browser, const JournalFilter& filter, const Sink& sink)
{
    const QByteArray header = (csvLine(journalColumns()) + QStringLiteral("\r\n")).toUtf8();
    if (!sink(header.constData(), header.size()))
        return false;
    bool written = true;
    QByteArray piece;
    forEachEntry(browser, filter, [&](const RegisterBrowser::Numbered& n) {
        piece.append(n.line).append("\r\n");
        if (piece.size() >= qsizetype{64} * 1024) {
            written = sink(piece.constData(), piece.size());
            piece.clear();
        }
        return written;
    });
    return written && (piece.isEmpty() || sink(piece.constData(), piece.size()));
}

// The cells laid out in columns, the header underlined; the last column is not padded.
QString table(const std::vector<QStringList>& rows)
{
    const QStringList header = journalListingHeader();
    std::vector<qsizetype> width(static_cast<std::size_t>(header.size()));
    for (qsizetype c = 0; c < header.size(); ++c)
        width[static_cast<std::size_t>(c)] = header[c].size();
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            width[static_cast<std::size_t>(c)] = std::max(width[static_cast<std::size_t>(c)], row[c].size());
    auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const bool last = c + 1 == cells.size();
            // The numbers stand to the right, as numbers do.
            const qsizetype w = width[static_cast<std::size_t>(c)];
            text += c == 0 ? cells[c].rightJustified(w) : (last ? cells[c] : cells[c].leftJustified(w));
            if (!last)
                text += QStringLiteral("  ");
        }
        return text + QLatin1Char('\n');
    };
    QString text = line(header);
    QStringList rules;
    for (const qsizetype w : width)
        rules << QString(w, QLatin1Char('-'));
    text += line(rules);
    for (const QStringList& row : rows)
        text += line(row);
    return text;
}

} // namespace

int listJournal(InstallerActions& actions, const Invocation& o, QTextStream& out, QTextStream& err, bool terminal)
{
    if (!o.xlsx.isEmpty()) {
        // The window's "Eksportuj" to a spreadsheet: it says itself what went wrong.
        const ActionOutcome saved = actions.exportJournal(o.xlsx);
        if (const QString note = actions.takeImportNote(); !note.isEmpty())
            err << note << '\n';
        return saved.ok() ? kOk : kUsage;
    }
    const JournalFilter filter = filterOf(o);
    const bool asTable = o.table || (terminal && !o.csv);
    int code = kOk;
    if (!asTable && filter.isEmpty()) {
        // The register as journal.csv holds it, byte for byte and a piece at a time: a journal
        // of years is tens of MB.
        code = writeThrough(out, err, [&actions](const Sink& sink) { return actions.streamJournal(sink); });
    } else {
        const std::unique_ptr<RegisterBrowser> browser = actions.journalBrowser();
        if (!asTable) {
            code = writeThrough(out, err, [&](const Sink& sink) {
                if (!browser) {
                    const QByteArray header = (csvLine(journalColumns()) + QStringLiteral("\r\n")).toUtf8();
                    return sink(header.constData(), header.size());
                }
                return filteredCsv(*browser, filter, sink);
            });
        } else {
            std::vector<QStringList> rows;
            if (browser)
                forEachEntry(*browser, filter, [&rows](const RegisterBrowser::Numbered& n) {
                    rows.push_back(journalListingCells(n.number, n.entry));
                    return true;
                });
            if (!rows.empty())
                out << table(rows);
            else if (!browser || browser->entries() == 0)
                out << kJournalEmpty << '\n';
            else
                out << kJournalNoneFound << '\n';
        }
    }
    if (const QString note = actions.takeImportNote(); !note.isEmpty())
        err << note << '\n';
    return code;
}

} // namespace nx410::ctl
