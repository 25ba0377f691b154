// UdpSocketPool: the real DatagramPool: IPv4 UDP sockets bound to one local
// address with ephemeral ports, watched by one epoll instance (Linux).
//
// Cost: a Receive that finds a datagram already reported ready costs one
// recvfrom; otherwise one epoll_wait, which reports up to 64 ready sockets
// at once, whatever the pool's size.  Renew closes and opens one socket.
#ifndef TOOLS_NAMER_LOAD_UDPSOCKETPOOL_H
#define TOOLS_NAMER_LOAD_UDPSOCKETPOOL_H

#include <string>
#include <vector>

#include "tools/namer/load/DatagramPool.h"

namespace peer {

class UdpSocketPool : public DatagramPool {
public:
    UdpSocketPool() = default;
    ~UdpSocketPool() override;
    UdpSocketPool(const UdpSocketPool&) = delete;
    UdpSocketPool& operator=(const UdpSocketPool&) = delete;

    // Opens `count` sockets bound to `localAddress` (host order), each on a
    // port of the system's choosing.  On failure `error` says why.
    bool Open(size_t count, uint32_t localAddress, std::string& error);

    size_t Size() const override { return sockets_.size(); }
    bool Send(size_t socket, const Bytes& bytes, Endpoint to) override;
    PoolWait Receive(size_t& socket, Datagram& out,
                     Clock::time_point deadline) override;
    bool Renew(size_t socket) override;

private:
    int OpenSocket(std::string& error) const;
    bool Watch(size_t socket, std::string& error);

    int epoll_ = -1;
    uint32_t localAddress_ = 0;
    std::vector<int> sockets_;
    std::vector<uint8_t> buffer_;  // one received datagram
    std::vector<size_t>
        ready_;  // reported by the last epoll_wait, not yet read
};

}  // namespace peer

#endif
