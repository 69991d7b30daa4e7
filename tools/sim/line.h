#pragma once
// The simulator's end of the serial line: the master side of a new pseudo-terminal, or a real
// serial device set to 150 baud, 8N1, raw. Either way one non-blocking descriptor to read the
// set-up tool's bytes from and write the answers to.

#include <QString>

namespace nx410::sim {

class Line {
public:
    // A new pseudo-terminal. The slave side stays open here as well, so the master never sees
    // a hang-up when the set-up tool closes the port and opens it again.
    static Line openPseudoTerminal(QString* error);
    // A serial device, as the transmitter would sit on a real cable.
    static Line openDevice(const QString& path, QString* error);

    Line() = default;
    Line(Line&& other) noexcept;
    Line& operator=(Line&& other) noexcept;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() { close(); }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // What the set-up tool opens.
    const QString& path() const { return path_; }
    void close();

private:
    int fd_ = -1;
    int slaveFd_ = -1;
    QString path_;
};

} // namespace nx410::sim
