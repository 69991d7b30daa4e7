#pragma once
// nx410-sim as a child process: started with the given arguments, its device path read from
// the first line of its output, stopped with SIGTERM when the fixture goes. Tests open the device with a SerialLink and
// run real exchanges over it.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

namespace nx410::testing {

// The process-wide QCoreApplication that event loops, QProcess and QSerialPort need.
void ensureCoreApplication();

class SimProcess {
public:
    // What the simulator's standard input is: a pipe the fixture holds open, a pipe closed at
    // once, or /dev/null. It never reads it, whichever.
    enum class Input { Open, Closed, Null };
    explicit SimProcess(const QStringList& arguments, int startTimeoutMs = 10000, Input input = Input::Open);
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
    // Sends it `signal` (SIGTERM by default) and waits for it to end; true when it did.
    bool stop(int timeoutMs = 5000, int signal = SIGTERM);
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString device_;
    QString failure_;
    QByteArray errors_;
};

} // namespace nx410::testing
