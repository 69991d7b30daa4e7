// Any bytes as config.dat: a short file is refused before anything is set; a long one is read
// from its first 45 bytes only; texts never exceed their slots; the operator PIN read from an
// old file is never written back.
#include "settings/config_file.h"
#include "base/errors.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    nx410::ConfigRecord record;
    try {
        record = nx410::decodeConfig(bytes);
    } catch (const nx410::FileError&) {
        if (bytes.size() >= nx410::kConfigRecordSize)
            std::abort(); // a whole record must always read
        return 0;
    }
    if (bytes.size() < nx410::kConfigRecordSize)
        std::abort();
    for (const QString& f : record.frequencies)
        if (f.size() > nx410::kConfigFrequencyCapacity)
            std::abort();
    if (record.operatorPin.size() > nx410::kConfigPinCapacity)
        std::abort();
    const int port = nx410::checkedPort(record.ports);
    if (port < 0 || port > 4)
        std::abort();
    const QByteArray written = nx410::encodeConfig(record);
    if (written.size() != nx410::kConfigRecordSize || written[40] != 0)
        std::abort();
    return 0;
}
