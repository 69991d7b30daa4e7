#pragma once
// The link over a real serial port (or a pseudo-terminal standing in for one).
// Line settings are fixed: 150 baud, 8 data bits, no parity, one stop bit, DTR on, RTS off,
// no flow control. Received data are handed on once 200 ms pass without a new byte.

#include "link/link.h"

#include <QSerialPort>
#include <QTimer>
#include <optional>

namespace nx410 {

class Clock;
class ProgramSettings;
class SerialPortSource;

class SerialLink : public Link {
    Q_OBJECT
public:
    // Port 1..4, mapped to a device by the program's settings (COM3 -> /dev/ttyUSB0).
    SerialLink(const ProgramSettings& settings, int portNumber, Clock& clock, QObject* parent = nullptr);
    // A device given by path (nx410ctl --port /dev/pts/3, tests); the user sees the path.
    SerialLink(const QString& device, Clock& clock, QObject* parent = nullptr);

    QString portName() const override { return portName_; }
    void setPortNumber(int number) override;
    int portNumber() const override { return number_; }
    const QString& device() const { return device_; }

    bool isOpen() const override { return port_.isOpen(); }
    void open() override;
    void close() override;
    void send(const QByteArray& bytes) override;
    QByteArray readAll() override;
    // Why the line may not work although the port is open (an adapter too slow for 150 baud),
    // or nothing. Asked only when an action finds no answer: listing the devices present is a
    // walk over every terminal device, which opening the port does not pay for.
    QString lineProblem() const override;

    // When the port cannot be opened, the details also list the USB adapters `ports` offers
    // and say where to choose one (`whereToChoose`, e.g. the menu item). Without this they name
    // the device and the system's reason only.
    void listAdaptersOnOpenFailure(const SerialPortSource& ports, const QString& whereToChoose);

    // The text shown when the port cannot be opened.
    static QString openFailureText(const QString& portName);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    [[noreturn]] void throwOpenFailure(QSerialPort::SerialPortError error) const;

    const ProgramSettings* settings_ = nullptr;
    int number_ = 0;
    QString portName_;
    QString device_;
    Clock& clock_;
    QSerialPort port_;
    QTimer silence_;
    const SerialPortSource* ports_ = nullptr;
    QString whereToChoose_;
    std::optional<qint32> rateSet_; // the speed the port reports after opening
};

} // namespace nx410
