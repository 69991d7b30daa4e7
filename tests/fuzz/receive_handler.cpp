// Arbitrary deliveries to the receive handler: each input byte n starts a delivery of the next
// (n % 24) bytes. The reply buffer is never written outside its ten bytes, the accumulator holds
// back exactly eight characters or nothing, and the pending flag is clear after every delivery.
#include "link/receiver.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nx410::Receiver receiver;
    size_t i = 0;
    while (i < size) {
        const size_t n = std::min<size_t>(data[i] % 24, size - i - 1);
        const QByteArray chunk(reinterpret_cast<const char*>(data + i + 1), static_cast<qsizetype>(n));
        i += n + 1;
        receiver.setPending();
        if (n % 5 == 0)
            receiver.markStale();
        receiver.deliver(chunk);
        if (receiver.pending())
            std::abort();
        const auto held = receiver.accumulator().size();
        if (held != 0 && held != 8)
            std::abort();
        if (receiver.firstStale() < -1 || receiver.firstStale() > 9)
            std::abort();
    }
    return 0;
}
