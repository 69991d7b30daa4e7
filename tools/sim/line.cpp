/*
 * Opens the simulator's serial line and owns its descriptors. Both factories build a Line, put its
 * terminal into raw mode and return it. On failure they write the reason to *error and return an
 * empty Line, whose isOpen() is false. Ownership passes by move, and -1 marks a descriptor that is
 * not held.
 */
#include "sim/line.h"

#include "ports/serial_ports.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace nx410::sim {

namespace {

// A device that cannot be served, in the words the set-up tool uses for its ports.
QString deviceError(const QString& path)
{
    // errno is read before any other call here, because a library call could overwrite the value
    // left by the failed open or makeRaw.
    QSerialPort::SerialPortError error = QSerialPort::UnknownError;
    switch (errno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        error = QSerialPort::DeviceNotFoundError;
        break;
    case EACCES:
    case EPERM:
    case EBUSY:
        error = QSerialPort::PermissionError;
        break;
    case ENOTTY:
        error = QSerialPort::UnsupportedOperationError;
        break;
    default:
        break;
    }
    const PortProblem problem = classifyOpenFailure(path, error);
    return QStringLiteral("%1: %2. %3")
        .arg(path, portProblemReason(problem),
             portProblemFix(problem, problem == PortProblem::NoPermission ? deviceGroup(path) : QString()));
}

QString pseudoTerminalError() { return QStringLiteral("nie można utworzyć pseudoterminala"); }

// Raw bytes both ways: no echo, no line editing, no translation of CR or LF, 8N1 at 150 baud.
bool makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    // With VMIN at 0 an idle read could return 0, which Simulator::readLine takes for a vanished
    // line; with 1 it reports EAGAIN.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B150);
    ::cfsetospeed(&t, B150);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

Line Line::openPseudoTerminal(QString* error)
{
    // The Line owns each descriptor as soon as it is stored, so every early return closes what was
    // opened.
    Line line;
    line.fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (line.fd_ < 0) {
        *error = pseudoTerminalError();
        return {};
    }
    char name[128] = {};
    if (::grantpt(line.fd_) != 0 || ::unlockpt(line.fd_) != 0 || ::ptsname_r(line.fd_, name, sizeof name) != 0) {
        *error = pseudoTerminalError();
        return {};
    }
    line.path_ = QFile::decodeName(name);
    line.slaveFd_ = ::open(name, O_RDWR | O_NOCTTY);
    if (line.slaveFd_ < 0 || !makeRaw(line.slaveFd_)) {
        *error = pseudoTerminalError();
        return {};
    }
    // Simulator::readLine reads until EAGAIN, so a blocking master would hang the event loop
    // there.
    if (::fcntl(line.fd_, F_SETFL, ::fcntl(line.fd_, F_GETFL) | O_NONBLOCK) != 0) {
        *error = pseudoTerminalError();
        return {};
    }
    return line;
}

Line Line::openDevice(const QString& path, QString* error)
{
    Line line;
    line.path_ = path;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, as CLOCAL is not set until
    // makeRaw.
    line.fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line.fd_ < 0 || !makeRaw(line.fd_)) {
        *error = deviceError(path);
        return {};
    }
    return line;
}

Line::Line(Line&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), slaveFd_(std::exchange(other.slaveFd_, -1)), path_(std::move(other.path_))
{
}

Line& Line::operator=(Line&& other) noexcept
{
    // Without this test, self-assignment would close the line's own descriptors.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        slaveFd_ = std::exchange(other.slaveFd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

// May be called repeatedly: each descriptor becomes -1 as it is closed, so the destructor does
// nothing after an explicit close. path_ is kept.
void Line::close()
{
    if (slaveFd_ >= 0)
        ::close(std::exchange(slaveFd_, -1));
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace nx410::sim
