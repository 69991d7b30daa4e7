#pragma once
// Which serial devices this machine has: the built-in ports, USB-serial adapters, anything the
// system offers as a serial port. The program asks through SerialPortSource; the window and
// nx410ctl hand in the system's list, tests a fixed one. Knows nothing of panels.

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace nx410 {

struct SerialDevice {
    // What to open: "/dev/ttyUSB0", "COM7".
    QString path;
    // A name that survives re-plugging ("/dev/serial/by-id/usb-FTDI_..."), empty when none.
    QString stableName;
    QString description;
    QString manufacturer;
    QString serialNumber;
    // USB vendor and product, for USB adapters only.
    bool usb = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
    // This user may open it (read and write).
    bool accessible = true;

    // "0403:6001", or empty for a device that is no USB adapter.
    QString usbId() const;
    // The name to remember the device by: the stable name where there is one, else the path.
    QString preferredName() const { return stableName.isEmpty() ? path : stableName; }
};

// USB adapters first, then the others; within each, by path with numbers in numeric order
// (ttyS2 before ttyS10, COM3 before COM10).
QList<SerialDevice> sortDevices(QList<SerialDevice> devices);

// The device a name means: its path, its stable name, or a link that leads to its path
// ("/dev/serial/by-id/..." typed by hand). COM names compare without regard to case.
// Null when none matches.
const SerialDevice* findDevice(const QList<SerialDevice>& devices, const QString& name);

class SerialPortSource {
public:
    virtual ~SerialPortSource() = default;
    // The devices present now, sorted as sortDevices() does.
    QList<SerialDevice> devices() const { return sortDevices(scan()); }

protected:
    virtual QList<SerialDevice> scan() const = 0;
};

// The system's own list: QSerialPortInfo, the /dev/serial/by-id links, and whether this user
// may open each device.
class SystemSerialPorts : public SerialPortSource {
protected:
    QList<SerialDevice> scan() const override;
};

// A list given in advance (tests, and front ends that want to show a list they already have).
class FixedSerialPorts : public SerialPortSource {
public:
    explicit FixedSerialPorts(QList<SerialDevice> devices = {}) : devices_(std::move(devices)) {}
    void setDevices(QList<SerialDevice> devices) { devices_ = std::move(devices); }

protected:
    QList<SerialDevice> scan() const override { return devices_; }

private:
    QList<SerialDevice> devices_;
};

// Gives each device the link in `directory` that leads to it as its stable name (the first
// by name when several do). Links that lead nowhere are skipped.
void attachStableNames(QList<SerialDevice>& devices, const QString& directory = QStringLiteral("/dev/serial/by-id"));

// The line speed the port actually runs at after opening, as the system reads it back; nullopt
// where the system cannot tell (or does not say in plain bits per second).
std::optional<qint32> lineRateSet(const QSerialPort& port);

// Why a device could not be opened or stopped working, as the user can act on it. The words
// for each (the reason and the fix) are in one table in serial_ports.cpp: the system's own
// texts are English and too vague ("Permission error while locking the device" for a port
// another program holds), so they are never shown.
enum class PortProblem {
    Missing, // no such device: an adapter unplugged, a wrong name
    NoPermission, // the device is there, this user may not open it
    InUse, // another program holds the port (its lock or an exclusive open)
    NotSerial, // the name leads to something that is no serial port
    Gone, // an open port closed under us: unplugged or switched off
    Other, // anything else the system refuses
};

// The reason in Polish, a clause to stand after the device ("brak uprawnień do urządzenia").
QString portProblemReason(PortProblem problem);
// What to do about it, one Polish sentence or two; `group` is the group that may open the
// device (NoPermission), `whereToChoose` where another port is chosen (may be empty).
QString portProblemFix(PortProblem problem, const QString& group = {}, const QString& whereToChoose = {});

// Which problem a failed open of `device` is, from what the system says now about the device
// and the error the serial library reported.
PortProblem classifyOpenFailure(const QString& device, QSerialPort::SerialPortError error);

// Why a device could not be opened.
struct OpenFailure {
    QString device; // the path that was opened
    PortProblem problem = PortProblem::Other;
    QString accessGroup; // when permission was denied: the group that may open the device ("dialout")
};

// The group that owns a device file, empty when there is none to name (or on Windows).
QString deviceGroup(const QString& device);

// The details of the open-failure message: the device and the reason, the hint to join the
// device's group when permission was denied, and, when USB adapters are present, the adapters
// and where to choose one (`whereToChoose`, e.g. the menu item). `present` may hold any
// devices; only USB adapters are listed.
QString describeOpenFailure(const OpenFailure& failure, const QList<SerialDevice>& present = {},
                            const QString& whereToChoose = {});
// The reason and the fix in plain words, shown under the open-failure message (and on a
// terminal under it): "Urządzenie /dev/ttyUSB0: brak uprawnień ...\nDodaj użytkownika ...".
QString explainOpenFailure(const OpenFailure& failure, const QString& whereToChoose = {});
// One line of it for a terminal: the device and the reason.
QString openFailureLine(const OpenFailure& failure);

// One device as the lists show it: "ttyUSB0 — FT232R USB UART (FTDI, 0403:6001)", with the
// marks for an adapter that cannot run the line and for a device this user may not open.
QString deviceLabel(const SerialDevice& device);

} // namespace nx410
