#pragma once
// The byte pipe to the transmitter. The window hands in a serial port, tests hand in a
// scripted link or a pseudo-terminal; the exchange never looks one up.

#include <QByteArray>
#include <QObject>
#include <QString>

namespace nx410 {

class Link : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Link() override = default;

    // The port name the user knows it by ("COM1".."COM4", or a device path).
    virtual QString portName() const = 0;
    // Chooses port 1..4 (COM1..COM4) for the next open; the port must be closed first.
    virtual void setPortNumber(int number) = 0;
    // The chosen port number, or 0 for a link opened on a device path.
    virtual int portNumber() const = 0;
    virtual bool isOpen() const = 0;
    // Opens the port; raises SerialPortError with the user's text when it cannot.
    virtual void open() = 0;
    virtual void close() = 0;
    // True when the port is open or could be opened now; never raises, never reports.
    virtual bool ensureOpen();
    // Queues bytes and returns at once.
    virtual void send(const QByteArray& bytes) = 0;
    // Everything received and not yet read; empty when nothing waits.
    virtual QByteArray readAll() = 0;
    // Why the open line may not reach the transmitter (an adapter that cannot run 150 baud, a
    // speed read back other than 150), for the details of "no communication"; empty when
    // nothing is known to be wrong.
    virtual QString lineProblem() const { return {}; }

signals:
    // Received data are waiting and no byte has arrived for the silence time.
    void dataAvailable();
    // The device went away while open (an adapter pulled, the simulator stopped).
    void deviceLost(const QString& reason);
};

} // namespace nx410
