// DatagramChannel: the peer tool's view of its UDP socket, so that the
// protocol logic can run against a scripted fake in tests.
#ifndef NAMER_TOOL_DATAGRAMCHANNEL_H
#define NAMER_TOOL_DATAGRAMCHANNEL_H

#include <chrono>
#include <cstdint>

#include "tools/namer/Message.h"

namespace peer {

using Clock = std::chrono::steady_clock;

// An IPv4 address and port, both in host order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

struct Datagram {
    Endpoint from;
    Bytes bytes;
    Clock::time_point received;
};

class DatagramChannel {
public:
    virtual ~DatagramChannel() = default;
    // One datagram to `to`; false when the system refused it.
    virtual bool Send(const Bytes& bytes, Endpoint to) = 0;
    // Waits until one datagram arrives or `deadline` passes; false on the
    // deadline (or a failed socket, after a message on stderr).
    virtual bool Receive(Datagram& out, Clock::time_point deadline) = 0;
};

}  // namespace peer

#endif
