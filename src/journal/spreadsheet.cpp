/*
 * Turns the journal's CSV bytes into an XLSX file and streams the finished file to a writer. The
 * constructor begins a workbook in a temporary folder; add cuts incoming bytes into lines and
 * passes each to addLine, which fills one row and moves row_ on. finish flushes the last line,
 * closes the workbook and reads the file back in pieces. The order is add as often as needed, then
 * finish once: closing frees the workbook, so sheet_ and the formats must not be used afterwards.
 */
#include "journal/spreadsheet.h"

#include "base/errors.h"
#include "journal/journal.h"

#include <QDateTime>
#include <QFile>
#include <xlsxwriter.h>

namespace nx410 {

namespace {

// Compared with row_, the zero-based index of the next row, so the last usable index is 1048575.
constexpr lxw_row_t kMaxRows = 1048576; // what a sheet holds, the header included

[[noreturn]] void fail(const QString& what, lxw_error error)
{
    throw FileError(QStringLiteral("arkusz XLSX: %1 (%2)").arg(what, QString::fromUtf8(lxw_strerror(error))));
}

// A column wide enough for what it usually holds, in characters.
double widthOf(const QString& column)
{
    // Chosen by the column's name in the header row; 20 leaves room for the 19 characters of
    // "yyyy-mm-dd hh:mm:ss".
    if (column == QLatin1String("time"))
        return 20;
    if (column == QLatin1String("message") || column == QLatin1String("blocks") || column == QLatin1String("record"))
        return 60;
    if (column == QLatin1String("file"))
        return 24;
    return 12;
}

} // namespace

JournalWorkbook::JournalWorkbook()
{
    if (!folder_.isValid())
        throw FileError(
            QStringLiteral("arkusz XLSX: nie można utworzyć folderu tymczasowego (%1)").arg(folder_.errorString()));
    path_ = folder_.filePath(QStringLiteral("dziennik.xlsx"));
    const QByteArray tmp = QFile::encodeName(folder_.path());
    const QByteArray name = QFile::encodeName(path_);
    // Rows go to a file as they come (constant memory), in the private folder.
    lxw_workbook_options options{};
    // In this mode the library flushes a row once a later one is begun, so rows must be written in
    // ascending order and cannot be revisited.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData()); // NOLINT(cppcoreguidelines-pro-type-const-cast): the C
                                                         // interface takes it unqualified and only reads it
    book_ = workbook_new_opt(name.constData(), &options);
    // A null pointer carries no error code, so the memory code is supplied for the message.
    if (!book_)
        fail(QStringLiteral("nie można go rozpocząć"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    sheet_ = workbook_add_worksheet(book_, "Dziennik");
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
    time_ = workbook_add_format(book_);
    format_set_num_format(time_, "yyyy-mm-dd hh:mm:ss");
    if (!sheet_ || !header_ || !time_)
        fail(QStringLiteral("nie można go rozpocząć"), LXW_ERROR_MEMORY_MALLOC_FAILED);
    worksheet_freeze_panes(sheet_, 1, 0);
}

JournalWorkbook::~JournalWorkbook()
{
    // Still set only when finish did not get as far as closing. The body runs before folder_ is
    // destroyed, so the library closes its files before the folder is removed.
    if (book_)
        workbook_close(book_);
}

bool JournalWorkbook::add(const char* data, qint64 size)
{
    const std::string_view piece(data, static_cast<std::size_t>(size));
    std::size_t begin = 0;
    for (std::size_t end = piece.find('\n'); end != std::string_view::npos; end = piece.find('\n', begin)) {
        pending_.append(piece.substr(begin, end - begin));
        // Checked on the joined line, since CR and LF may come in different pieces: "a\r" and then
        // "\nb" gives the line "a" and leaves "b" pending.
        if (!pending_.empty() && pending_.back() == '\r')
            pending_.pop_back();
        // Decoded only once the line is whole, so a UTF-8 character split between two pieces
        // survives.
        addLine(QString::fromStdString(pending_));
        pending_.clear();
        begin = end + 1;
    }
    pending_.append(piece.substr(begin));
    return true;
}

void JournalWorkbook::addLine(const QString& line)
{
    // Returns before row_ moves, so a blank line leaves no gap in the sheet.
    if (line.isEmpty())
        return;
    if (row_ >= kMaxRows)
        throw FileError(
            QStringLiteral("arkusz XLSX: dziennik ma więcej wierszy, niż mieści arkusz (%1)").arg(kMaxRows));
    const auto parsed = parseCsvLine(line);
    // A line whose quoting is broken is kept whole in the first cell rather than lost.
    const QStringList fields = parsed ? *parsed : QStringList{line};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto column = static_cast<lxw_col_t>(i);
        const QString& field = fields[i];
        lxw_error written = LXW_NO_ERROR;
        if (row_ == 0) {
            worksheet_set_column(sheet_, column, column, widthOf(field), nullptr);
            // Only the first column is tried as a time; a date elsewhere, or a first field that
            // doesn't parse, stays text. For example, 2024-05-01T14:30:00+02:00 gives a cell
            // showing 14:30:00.
            written = worksheet_write_string(sheet_, 0, column, field.toUtf8().constData(), header_);
        } else if (const QDateTime time = QDateTime::fromString(field, Qt::ISODate); i == 0 && time.isValid()) {
            // The time as it was written, in its own offset: a spreadsheet keeps no zone.
            const QDate d = time.date();
            const QTime t = time.time();
            lxw_datetime cell{d.year(), d.month(), d.day(), t.hour(), t.minute(), static_cast<double>(t.second())};
            written = worksheet_write_datetime(sheet_, row_, column, &cell, time_);
        } else {
            // The apostrophe the CSV puts before a formula's first character is not needed in a
            // text cell.
            written = worksheet_write_string(sheet_, row_, column, restoredField(field).toUtf8().constData(), nullptr);
        }
        // One refused cell, such as a text over the format's 32767 characters, ends the export
        // rather than leaving a row incomplete. The number reported counts the header as 1.
        if (written != LXW_NO_ERROR)
            fail(QStringLiteral("wiersz %1").arg(row_ + 1), written);
    }
    ++row_;
}

bool JournalWorkbook::finish(const files::PieceWriter& write)
{
    // A last line without a newline is still pending here and would otherwise be missing from the
    // sheet.
    if (!pending_.empty()) {
        addLine(QString::fromStdString(pending_));
        pending_.clear();
    }
    // Cleared before the result is checked, because workbook_close frees the workbook even when it
    // fails and the destructor would close it again.
    const lxw_error closed = workbook_close(std::exchange(book_, nullptr));
    if (closed != LXW_NO_ERROR)
        fail(QStringLiteral("nie można go zapisać"), closed);
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("arkusz XLSX: %1").arg(file.errorString()));
    constexpr qint64 kPiece = qint64{64} * 1024;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("arkusz XLSX: %1").arg(file.errorString()));
        if (!write(piece.constData(), piece.size()))
            return false;
    }
    return true;
}

} // namespace nx410
