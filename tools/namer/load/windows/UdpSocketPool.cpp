// UdpSocketPool on Windows: `namer load` measures the lab's devices from
// a Linux peer (epoll); on Windows the pool does not open, and says so.
#include "tools/namer/load/UdpSocketPool.h"

namespace peer {

UdpSocketPool::~UdpSocketPool() = default;

bool UdpSocketPool::Open(size_t, uint32_t, std::string& error) {
    error = "namer load runs on Linux only";
    return false;
}

bool UdpSocketPool::Send(size_t, const Bytes&, Endpoint) { return false; }

PoolWait UdpSocketPool::Receive(size_t&, Datagram&, Clock::time_point) {
    return PoolWait::Failed;
}

bool UdpSocketPool::Renew(size_t) { return false; }

}  // namespace peer
