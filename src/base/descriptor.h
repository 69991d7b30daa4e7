#pragma once
// A file descriptor that is closed on every path out of the code that opened it, the early
// returns and the FileErrors included (Unix only: the safe save and the journal open files
// with flags Qt does not offer).

#include <unistd.h>
#include <utility>

namespace nx410::files {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&&) = delete;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and tells whether the close went well (a late write error shows here).
    bool close() { return ::close(release()) == 0; }
    // Hands the descriptor on: this one closes nothing any more.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace nx410::files
