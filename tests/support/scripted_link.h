#pragma once
// A link with no device behind it. What the program sends is recorded with its virtual time;
// what it receives comes from a transmitter model (the same one nx410-sim runs) and/or from
// deliveries a test schedules by hand. Received bytes are handed on with the real rule:
// once 200 ms pass without a new byte.

#include "link/link.h"
#include "sim/transmitter_model.h"
#include "support/virtual_clock.h"

#include <QList>
#include <memory>
#include <optional>
#include <vector>

namespace nx410::testing {

class ScriptedLink : public Link {
    Q_OBJECT
public:
    explicit ScriptedLink(VirtualClock& clock, QString portName = QStringLiteral("COM1"));

    // Puts a transmitter on the other end.
    void attach(const sim::Config& config);
    sim::TransmitterModel* transmitter() { return model_.get(); }

    // Bytes that arrive on the line at virtual time `atMs`, byte by byte as given.
    void arriveAt(double atMs, const QByteArray& bytes);

    // Opening fails while this is set (the port does not exist).
    void setOpenable(bool openable) { openable_ = openable; }
    // Ports (1..4) that do not exist: opening them fails.
    void setMissingPorts(QList<int> ports) { missing_ = std::move(ports); }
    int openCount() const { return openCount_; }

    QString portName() const override { return portName_; }
    void setPortNumber(int number) override
    {
        number_ = number;
        portName_ = QStringLiteral("COM%1").arg(number);
    }
    int portNumber() const override { return number_; }
    bool isOpen() const override { return open_; }
    void open() override;
    void close() override { open_ = false; }
    void send(const QByteArray& bytes) override;
    QByteArray readAll() override;

    // Raises a real `signal` in this process at a chosen moment of an exchange (once per link):
    // when `blocks` blocks have reached the transmitter (0: from the start) and `afterMs` more
    // have passed. signalRaisedAt() is the virtual time it was raised, nothing until then.
    void raiseSignalAfter(int signal, int blocks, double afterMs);
    std::optional<double> signalRaisedAt() const { return raisedAt_; }

    // Everything sent, in order, and each send with its time.
    QByteArray sentBytes() const;
    struct Sent {
        double atMs;
        QByteArray bytes;
    };
    const std::vector<Sent>& sends() const { return sends_; }
    void clearSent() { sends_.clear(); }

private:
    void onTime(double nowMs);

    VirtualClock& clock_;
    QString portName_;
    bool open_ = false;
    bool openable_ = true;
    int number_ = 1;
    QList<int> missing_;
    int openCount_ = 0;
    std::unique_ptr<sim::TransmitterModel> model_;
    std::vector<std::pair<double, QByteArray>> scheduled_;
    QByteArray rx_;
    std::optional<double> lastArrival_;
    std::vector<Sent> sends_;
    std::optional<double> raisedAt_;
};

} // namespace nx410::testing
