#pragma once
// The serial trace for support: every burst sent and received, one line each, with the time and
// the direction. Code and PIN bytes are written as "**", never in clear. Off unless asked for.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace nx410 {

class Trace {
public:
    // Opens (appends to) the file, a new one or an existing regular file and nothing else;
    // raises FileError when it cannot.
    explicit Trace(const QString& path);

    // Flag i of `mask` set: byte i of the burst is masked.
    void sent(const QByteArray& bytes, const std::vector<bool>& mask);
    void received(const QByteArray& bytes, const std::vector<bool>& mask, bool dropped = false);
    // A line that is not a burst: "! text" (a failure that support should see).
    void note(const QString& text);

    // The first write that failed, as "path: reason" with the system's reason (a full disk, a
    // file-size limit); empty while every line was written. From then on nothing more is
    // written: a trace with a hole would mislead whoever reads it.
    const QString& failure() const { return failure_; }
    // Called once, at that first failure, with failure() (the window warns at once).
    void onFailure(std::function<void(const QString& failure)> report) { report_ = std::move(report); }

    // The line for one burst, without the time: "> E0", "< 22 2C", "> ** ** ** **".
    static QString formatBurst(char direction, const QByteArray& bytes, const std::vector<bool>& mask,
                               bool dropped = false);

private:
    void write(const QString& line);
    void failed(const QString& reason);
    QString path_;
    std::unique_ptr<QFile> file_;
    QString failure_;
    std::function<void(const QString&)> report_;
};

} // namespace nx410
