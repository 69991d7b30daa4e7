/*
 * Plays the far end of a serial link in virtual time. Each clock advance runs onTime, which
 * gathers the model's output and the due deliveries in rx_ and emits dataAvailable after a long
 * enough silence; readAll empties that buffer. In the other direction, send() logs the bytes and
 * hands them to the model at the current virtual time.
 */
#include "support/scripted_link.h"

#include "base/errors.h"
#include "ports/serial_link.h"
#include "link/timing.h"

#include <csignal>

namespace nx410::testing {

ScriptedLink::ScriptedLink(VirtualClock& clock, QString portName) : clock_(clock), portName_(std::move(portName))
{
    // The hook captures this and the clock has no way to remove it, so the link must outlive the
    // clock's last advance.
    clock_.onAdvance([this](double now) { onTime(now); });
}

void ScriptedLink::attach(const sim::Config& config) { model_ = std::make_unique<sim::TransmitterModel>(config); }

void ScriptedLink::raiseSignalAfter(int signal, int blocks, double afterMs)
{
    // After the link's own hook: what this moment delivers has been handed on.
    clock_.onAdvance([this, signal, blocks, afterMs, blocksAt = std::optional<double>()](double now) mutable {
        if (raisedAt_ || !model_ || static_cast<int>(model_->blocks().size()) < blocks)
            return;
        // Counting starts at the advance that first sees enough blocks: with afterMs 50 and that
        // advance at 1000, the signal comes at the first advance at or past 1050.
        if (!blocksAt)
            blocksAt = now;
        if (now - *blocksAt >= afterMs) {
            raisedAt_ = now;
            std::raise(signal);
        }
    });
}

void ScriptedLink::arriveAt(double atMs, const QByteArray& bytes) { scheduled_.emplace_back(atMs, bytes); }

void ScriptedLink::open()
{
    ++openCount_;
    if (!openable_ || missing_.contains(number_))
        throw SerialPortError(SerialLink::openFailureText(portName_), QStringLiteral("scripted: no such port"));
    open_ = true;
}

void ScriptedLink::send(const QByteArray& bytes)
{
    if (!open_)
        return;
    sends_.push_back({clock_.now(), bytes});
    if (model_ && !model_->gone())
        model_->receive(bytes, clock_.now());
}

QByteArray ScriptedLink::readAll()
{
    QByteArray out;
    out.swap(rx_);
    return out;
}

QByteArray ScriptedLink::sentBytes() const
{
    QByteArray all;
    for (const auto& s : sends_)
        all += s.bytes;
    return all;
}

void ScriptedLink::onTime(double nowMs)
{
    if (model_ && open_) {
        const bool wasGone = model_->gone();
        model_->advance(nowMs);
        const QByteArray out = model_->takeOutput(nowMs);
        if (!out.isEmpty()) {
            rx_ += out;
            lastArrival_ = nowMs;
        }
        if (!wasGone && model_->gone()) {
            open_ = false;
            rx_.clear();
            lastArrival_.reset();
            emit deviceLost(QStringLiteral("scripted: device gone"));
            return;
        }
    }
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->first <= nowMs) {
            rx_ += it->second;
            // Silence counts from the advance that delivered the bytes, not from their scheduled
            // time: due at 105 but delivered at 110, they count from 110.
            lastArrival_ = nowMs;
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    if (lastArrival_ && nowMs - *lastArrival_ >= timing::kSilenceMs) {
        lastArrival_.reset();
        // readAll may have taken the bytes before the silence was over.
        if (!rx_.isEmpty())
            emit dataAvailable();
    }
}

} // namespace nx410::testing
