#include "sim/line.h"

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

QString systemError(const QString& what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

// Raw bytes both ways: no echo, no line editing, no translation of CR or LF, 8N1 at 150 baud.
bool makeRaw(int fd)
{
    termios t {};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B150);
    ::cfsetospeed(&t, B150);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

Line Line::openPseudoTerminal(QString* error)
{
    Line line;
    line.fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (line.fd_ < 0) {
        *error = systemError(QStringLiteral("posix_openpt"));
        return {};
    }
    char name[128] = {};
    if (::grantpt(line.fd_) != 0 || ::unlockpt(line.fd_) != 0 || ::ptsname_r(line.fd_, name, sizeof name) != 0) {
        *error = systemError(QStringLiteral("pseudo-terminal"));
        return {};
    }
    line.path_ = QFile::decodeName(name);
    line.slaveFd_ = ::open(name, O_RDWR | O_NOCTTY);
    if (line.slaveFd_ < 0 || !makeRaw(line.slaveFd_)) {
        *error = systemError(line.path_);
        return {};
    }
    if (::fcntl(line.fd_, F_SETFL, ::fcntl(line.fd_, F_GETFL) | O_NONBLOCK) != 0) {
        *error = systemError(QStringLiteral("fcntl"));
        return {};
    }
    return line;
}

Line Line::openDevice(const QString& path, QString* error)
{
    Line line;
    line.path_ = path;
    line.fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (line.fd_ < 0 || !makeRaw(line.fd_)) {
        *error = systemError(path);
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
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        slaveFd_ = std::exchange(other.slaveFd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

void Line::close()
{
    if (slaveFd_ >= 0)
        ::close(std::exchange(slaveFd_, -1));
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace nx410::sim
