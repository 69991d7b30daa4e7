#pragma once
// config.dat: what one run of the set-up tool leaves for the next. One record of 45 bytes and
// nothing else: the checked states of the port buttons COM1-COM4 (one byte each), the plain
// texts of the frequency fields Fa-Fd (a length byte and eight Windows-1250 bytes each) and an
// operator-PIN slot (a length byte and four bytes) that older versions filled and this one
// always writes empty. No widgets here: the window, nx410ctl and the fuzzers share it.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace nx410 {

inline constexpr int kConfigRecordSize = 45;
inline constexpr int kConfigFrequencyCapacity = 8;
inline constexpr int kConfigPinCapacity = 4;
inline const QString kConfigFileName = QStringLiteral("config.dat");

struct ConfigRecord {
    // Checked state of the radio buttons "COM1".."COM4", as stored.
    std::array<bool, 4> ports{true, false, false, false};
    // Texts of Fa, Fb, Fc, Fd (at most eight characters each).
    std::array<QString, 4> frequencies;
    // An operator PIN left in the slot by an older file; never written.
    QString operatorPin;
};

// The radio button that ends up checked when the stored states are set in the order
// COM1..COM4 (checking one unchecks the others, unchecking leaves none): 1..4, or 0 for none.
int checkedPort(const std::array<bool, 4>& ports);

// The 45 bytes of the record. Texts are cut to their capacity; the PIN slot is written empty.
QByteArray encodeConfig(const ConfigRecord& record);
// Reads the first 45 bytes. Raises FileError when there are fewer; a length byte above its
// slot's capacity reads as the capacity.
ConfigRecord decodeConfig(const QByteArray& bytes);

// Nothing when the file does not exist. Raises FileError when it exists but cannot be read or
// is shorter than one record; nothing has been taken from it then.
std::optional<ConfigRecord> readConfigFile(const QString& path);
// Overwrites the first record: an existing longer file keeps its tail, a new file is exactly
// one record long. Raises FileError.
void writeConfigFile(const QString& path, const ConfigRecord& record);

// Where config.dat, the default settings files and the file dialogs' start folder live: the
// executable's folder when the program may write there, else the user's configuration folder
// for this program (created when missing).
QString dataDirectory();
QString configFilePath(const QString& dataDir);

} // namespace nx410
