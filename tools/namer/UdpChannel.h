// UdpChannel: the real socket behind DatagramChannel: IPv4 UDP, broadcast
// allowed, a 4 MiB receive buffer so that a burst of hundreds of answers is
// not dropped by the kernel while the tool prints.
#ifndef NAMER_TOOL_UDPCHANNEL_H
#define NAMER_TOOL_UDPCHANNEL_H

#include <string>

#include "tools/namer/DatagramChannel.h"

namespace peer {

class UdpChannel : public DatagramChannel {
public:
    UdpChannel() = default;
    ~UdpChannel() override;
    UdpChannel(const UdpChannel&) = delete;
    UdpChannel& operator=(const UdpChannel&) = delete;

    // Binds `local`; port 0 picks an ephemeral port.  `shared` sets
    // SO_REUSEADDR so that several listeners can share a port (watch on
    // 1069 beside a device on the same host).  On failure `error` says why.
    bool Open(Endpoint local, bool shared, std::string& error);

    bool Send(const Bytes& bytes, Endpoint to) override;
    bool Receive(Datagram& out, Clock::time_point deadline) override;

private:
    int fd_ = -1;
};

}  // namespace peer

#endif
