#pragma once
// A pseudo-terminal pair for tests: the code under test opens the slave side as a serial
// device; the master side stays open (and silent) for as long as the pair lives.

#include <QString>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace nx410::testing {

class Pty {
public:
    Pty()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = QString::fromLocal8Bit(::ptsname(master_));
    }
    ~Pty()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The device to open; empty when no pair could be made.
    const QString& slave() const { return slave_; }

private:
    int master_ = -1;
    QString slave_;
};

} // namespace nx410::testing
