#pragma once
// One part of an XLSX file (a zip), read with unzip (Debian's unzip package), for tests that
// look at what a spreadsheet would read.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace nx410::testing {

// The part's bytes ("xl/worksheets/sheet1.xml"); nullopt when unzip fails or finds no such part.
inline std::optional<QByteArray> xlsxPart(const QString& file, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        return std::nullopt;
    return unzip.readAllStandardOutput();
}

} // namespace nx410::testing
