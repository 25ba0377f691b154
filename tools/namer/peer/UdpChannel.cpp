// UdpChannel: what every platform shares: the sockets taken in turn, and
// the waits for a datagram.  The sockets themselves are the platform's
// (linux/UdpChannel.cpp, windows/UdpChannel.cpp).
#include "tools/namer/peer/UdpChannel.h"

#include <algorithm>

namespace peer {

// Waits up to `waitMs` for the sockets and hands out the first datagram
// read from one that is ready: Datagram; PassedOver when nothing read could
// be handed out (it came from an interface not selected); Nothing when no
// socket was ready; Failed after a note saying why.
UdpChannel::Polled UdpChannel::ReadReady(Datagram& out, int waitMs) {
    std::vector<bool> ready;
    const Polled waited = WaitReadable(ready, waitMs);
    if (waited != Polled::Datagram) return waited;
    const bool anySelected =
        std::any_of(interfaces_.begin(), interfaces_.end(),
                    [](const LocalInterface& local) { return local.selected; });
    // Taken in turn, so that a busy socket cannot starve the others.
    for (size_t k = 0; k < sockets_.size(); ++k) {
        const size_t i = (nextToRead_ + k) % sockets_.size();
        if (!ready[i]) continue;
        const Polled read = ReadOne(sockets_[i], out);
        if (read == Polled::Nothing) continue;
        if (read == Polled::Failed) return read;
        nextToRead_ = i + 1;
        // A listener that hears every interface keeps to the selected ones.
        const LocalInterface* arrived =
            InterfaceByIndex(interfaces_, out.arrivedOn);
        if (sockets_[i].protocolPort && anySelected &&
            !(arrived && arrived->selected))
            continue;
        return Polled::Datagram;
    }
    return Polled::PassedOver;
}

bool UdpChannel::Receive(Datagram& out, Clock::time_point deadline) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline || sockets_.empty()) return false;
        // Rounded up so that the wait never ends just before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - now)
                .count();
        const Polled polled =
            ReadReady(out, static_cast<int>(std::min<long long>(left, 60000)));
        if (polled == Polled::Datagram) return true;
        if (polled == Polled::Failed) return false;
    }
}

bool UdpChannel::ReceiveWaiting(Datagram& out) {
    // Datagrams from interfaces not selected are passed over, a bounded
    // number of them, so that a flood of them cannot hold the caller.
    constexpr int MaxPassedOver = 4096;
    for (int passed = 0; passed < MaxPassedOver && !sockets_.empty();
         ++passed) {
        const Polled polled = ReadReady(out, 0);
        if (polled != Polled::PassedOver) return polled == Polled::Datagram;
    }
    return false;
}

}  // namespace peer
