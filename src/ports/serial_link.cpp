#include "ports/serial_link.h"

#include "ports/adapters.h"
#include "link/clock.h"
#include "base/errors.h"
#include "settings/program_settings.h"
#include "ports/serial_ports.h"
#include "link/timing.h"

namespace nx410 {

SerialLink::SerialLink(const ProgramSettings& settings, int portNumber, Clock& clock, QObject* parent)
    : SerialLink(QString(), clock, parent)
{
    settings_ = &settings;
    setPortNumber(portNumber);
}

SerialLink::SerialLink(const QString& device, Clock& clock, QObject* parent)
    : Link(parent), portName_(device), device_(device), clock_(clock)
{
    silence_.setSingleShot(true);
    silence_.setTimerType(Qt::PreciseTimer);
    connect(&silence_, &QTimer::timeout, this, [this] {
        if (port_.isOpen() && port_.bytesAvailable() > 0)
            emit dataAvailable();
    });
    connect(&port_, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

void SerialLink::setPortNumber(int number)
{
    number_ = number;
    portName_ = QStringLiteral("COM%1").arg(number);
    device_ = settings_ ? settings_->deviceForPort(number) : ProgramSettings::defaultDevice(number);
}

QString SerialLink::openFailureText(const QString& portName)
{
    return QStringLiteral("Nie można otworzyc portu szeregowego: '%1'").arg(portName);
}

void SerialLink::open()
{
    if (port_.isOpen())
        return;
    port_.setPortName(device_);
    if (!port_.open(QIODevice::ReadWrite)) {
        const auto error = port_.error();
        port_.clearError();
        throwOpenFailure(error);
    }
    bool ok = port_.setBaudRate(150) && port_.setDataBits(QSerialPort::Data8) &&
        port_.setParity(QSerialPort::NoParity) && port_.setStopBits(QSerialPort::OneStop) &&
        port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const auto error = port_.error();
        port_.close();
        port_.clearError();
        throwOpenFailure(error);
    }
    port_.setReadBufferSize(8192);
    // A pseudo-terminal has no modem-control lines: setting them fails with "Inappropriate
    // ioctl for device". That is no failure to open; the port stays usable.
    if (!port_.setDataTerminalReady(true))
        port_.clearError();
    if (!port_.setRequestToSend(false))
        port_.clearError();

    // Opening succeeds on an adapter whose chip cannot run 150 baud; it then never hears the
    // transmitter. The speed the driver actually set is read back now; lineProblem() says why.
    rateSet_ = lineRateSet(port_);
}

QString SerialLink::lineProblem() const
{
    if (!port_.isOpen())
        return {};
    const QList<SerialDevice> present = ports_ ? ports_->devices() : SystemSerialPorts().devices();
    return nx410::lineProblem(device_, findDevice(present, device_), rateSet_);
}

void SerialLink::listAdaptersOnOpenFailure(const SerialPortSource& ports, const QString& whereToChoose)
{
    ports_ = &ports;
    whereToChoose_ = whereToChoose;
}

// The specified text; under it the reason and the fix; in the details the device, the reason,
// the group hint and the adapters present when the caller asked for them.
void SerialLink::throwOpenFailure(QSerialPort::SerialPortError error) const
{
    const PortProblem problem = classifyOpenFailure(device_, error);
    const OpenFailure failure{device_, problem,
                              problem == PortProblem::NoPermission ? deviceGroup(device_) : QString()};
    throw SerialPortError(
        openFailureText(portName_),
        describeOpenFailure(failure, ports_ ? ports_->devices() : QList<SerialDevice>{}, whereToChoose_),
        explainOpenFailure(failure, whereToChoose_));
}

void SerialLink::close()
{
    silence_.stop();
    rateSet_.reset();
    if (port_.isOpen())
        port_.close();
}

void SerialLink::send(const QByteArray& bytes)
{
    if (!port_.isOpen())
        return;
    port_.write(bytes);
}

QByteArray SerialLink::readAll()
{
    if (!port_.isOpen())
        return {};
    return port_.readAll();
}

void SerialLink::onReadyRead() { silence_.start(clock_.realMs(timing::kSilenceMs)); }

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    // A device that goes away (an adapter pulled out, the simulator stopped) shows as a read
    // error on the open port, repeated for as long as the port stays open, or as a resource
    // error on the next write. Either way the port is closed and the action told.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_.isOpen()) {
        // A hang-up reads as "Inappropriate ioctl for device"; say what happened instead.
        const QString reason = portProblemReason(PortProblem::Gone);
        silence_.stop();
        port_.close();
        port_.clearError();
        emit deviceLost(QStringLiteral("%1: %2").arg(device_, reason));
    }
}

} // namespace nx410
