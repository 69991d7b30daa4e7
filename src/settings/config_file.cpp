/*
 * Turns a ConfigRecord into the fixed 45-byte record of config.dat and back, and picks the folder
 * where that file lives. encodeConfig and decodeConfig work from one set of layout constants, so a
 * change of layout reaches both. readConfigFile and writeConfigFile only join them to the
 * record_file helpers; no state is kept between calls.
 */
#include "settings/config_file.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "settings/record_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace nx410 {

namespace {

constexpr int kPortsOffset = 0;
constexpr int kFrequencyOffset = 4;
constexpr int kFrequencySlotSize = 1 + kConfigFrequencyCapacity;
// Each frequency slot takes 1 + 8 = 9 bytes, so the PIN slot starts at 4 + 4 * 9 = 40 and ends at
// 45. The assertion below stops the build when a capacity changes without the record size.
constexpr int kPinOffset = kFrequencyOffset + 4 * kFrequencySlotSize;
static_assert(kPinOffset + 1 + kConfigPinCapacity == kConfigRecordSize);

// Leaves the bytes after the text untouched, so the record must arrive zero-filled. The cut is
// made on the encoded bytes, which keeps the length byte within the capacity.
void putText(QByteArray& record, int offset, int capacity, const QString& text)
{
    const QByteArray bytes = toCp1250(text).left(capacity);
    record[offset] = static_cast<char>(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        record[offset + 1 + i] = bytes[i];
}

QString takeText(const QByteArray& record, int offset, int capacity)
{
    // The cast keeps a length byte of 200 from turning negative where char is signed; it is then
    // clamped, to 8 for a frequency.
    const int length = std::min<int>(static_cast<uint8_t>(record[offset]), capacity);
    return fromCp1250(record.mid(offset + 1, length));
}

} // namespace

int checkedPort(const std::array<bool, 4>& ports)
{
    int port = 0;
    // The last set state wins: true, false, true, false gives 3.
    for (int i = 0; i < 4; ++i)
        if (ports[i])
            port = i + 1;
    return port;
}

QByteArray encodeConfig(const ConfigRecord& record)
{
    QByteArray bytes(kConfigRecordSize, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[kPortsOffset + i] = record.ports[i] ? 1 : 0;
    for (int i = 0; i < 4; ++i)
        putText(bytes, kFrequencyOffset + i * kFrequencySlotSize, kConfigFrequencyCapacity, record.frequencies[i]);
    // The operator PIN is never stored: its slot stays a length byte of 0 and four zeros.
    return bytes;
}

ConfigRecord decodeConfig(const QByteArray& bytes)
{
    // Checked first because the fixed offsets below reach up to byte 44.
    if (bytes.size() < kConfigRecordSize)
        throw FileError(QStringLiteral("config.dat: %1 bajtów, mniej niż jeden rekord (%2 bajtów)")
                            .arg(bytes.size())
                            .arg(kConfigRecordSize));
    ConfigRecord record;
    for (int i = 0; i < 4; ++i)
        record.ports[i] = bytes[kPortsOffset + i] != 0;
    for (int i = 0; i < 4; ++i)
        record.frequencies[i] = takeText(bytes, kFrequencyOffset + i * kFrequencySlotSize, kConfigFrequencyCapacity);
    record.operatorPin = takeText(bytes, kPinOffset, kConfigPinCapacity);
    return record;
}

std::optional<ConfigRecord> readConfigFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return decodeConfig(readRecordFile(path, kConfigRecordSize));
}

void writeConfigFile(const QString& path, const ConfigRecord& record) { writeRecordFile(path, encodeConfig(record)); }

QString dataDirectory()
{
    // A build tree or a portable copy carries nx410.conf beside the programs and keeps its
    // files there. An installed program (its settings in ../share/nx410, its folder perhaps
    // writable only because it runs as root) keeps them in the user's configuration folder.
    QString exeDir = QCoreApplication::applicationDirPath();
    const QFileInfo exe(exeDir);
    // Being writable is not enough: without nx410.conf beside the program the user's folder is
    // used.
    if (!exeDir.isEmpty() && exe.isDir() && exe.isWritable() && QFileInfo::exists(QDir(exeDir).filePath("nx410.conf")))
        return exeDir;
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/nx410";
    QDir().mkpath(config);
    return config;
}

QString configFilePath(const QString& dataDir) { return QDir(dataDir).filePath(kConfigFileName); }

} // namespace nx410
