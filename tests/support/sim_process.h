#pragma once
// nx410-sim as a child process: started with the given arguments, its device path read from
// the first line of its output, stopped (standard input closed, then terminated) when the
// fixture goes. Tests open the device with a SerialLink and run real exchanges over it.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace nx410::testing {

// The process-wide QCoreApplication that event loops, QProcess and QSerialPort need.
void ensureCoreApplication();

class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments, int startTimeoutMs = 10000);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // $NX410_BIN_DIR/nx410-sim.
    static QString executable();

    // True once the simulator has named its device.
    bool started() const { return !device_.isEmpty(); }
    const QString& device() const { return device_; }
    // Why it did not start, or what it said on its error output; for assertion messages.
    QString diagnostics();

    // Waits for the simulator to end by itself; true when it did within the time.
    bool waitForExit(int timeoutMs);
    // Closes its standard input and waits for it to end; true when it ended that way.
    bool stopByClosingInput(int timeoutMs = 5000);
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString device_;
    QString failure_;
    QByteArray errors_;
};

} // namespace nx410::testing
