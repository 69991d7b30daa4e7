#pragma once
// A test that wants a transmitter nobody programmed before forgets the journal and the register
// beside it (with the database's write-ahead log and shared-memory files).

#include "register/register.h"

#include <QFile>
#include <QString>

namespace nx410::testing {

inline void forgetJournal(const QString& journalPath)
{
    QFile::remove(journalPath);
    const QString reg = Register::pathBeside(journalPath);
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(reg + QLatin1String(suffix));
}

} // namespace nx410::testing
