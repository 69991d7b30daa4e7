#pragma once
// The journal as a spreadsheet (XLSX), for an office that opens it with Polish settings: every
// field a text cell, so "017" keeps its zeros and a text beginning with '=' stays a text (no
// formula is ever written); the time a date cell; the header row frozen. Fed the journal's CSV
// a piece at a time (as the register exports it), and written row by row, so a journal of years
// is never held whole. No widgets here.

#include "base/files.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace nx410 {

class JournalWorkbook {
public:
    // A workbook in a private temporary folder; FileError when it cannot be begun.
    JournalWorkbook();
    ~JournalWorkbook();
    JournalWorkbook(const JournalWorkbook&) = delete;
    JournalWorkbook& operator=(const JournalWorkbook&) = delete;
    JournalWorkbook(JournalWorkbook&&) = delete;
    JournalWorkbook& operator=(JournalWorkbook&&) = delete;

    // The journal's CSV bytes, header first, lines ended by CRLF or LF; a line may be split
    // across pieces. Always true (a files::PieceWriter).
    bool add(const char* data, qint64 size);
    // Ends the workbook and hands its bytes to `write` a piece at a time; false when `write`
    // refused one. FileError when the workbook could not be written.
    bool finish(const files::PieceWriter& write);

private:
    void addLine(const QString& line);

    QTemporaryDir folder_;
    QString path_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* header_ = nullptr;
    lxw_format* time_ = nullptr;
    std::string pending_; // a line not yet ended
    unsigned row_ = 0;
};

} // namespace nx410
