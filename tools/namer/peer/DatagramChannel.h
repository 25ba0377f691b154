// DatagramChannel: the peer tool's view of its UDP sockets, so that the
// protocol logic can run against a scripted fake in tests.
//
// A channel sends from a socket per local interface (or, when it has
// none, from one socket that the routing table steers) and receives both
// the direct answers to those sockets and what devices broadcast to port
// 1069: answers to requests with flag 0x40, the fallback of an answer the
// device could not send directly, hellos and boot-up probes.
#ifndef TOOLS_NAMER_PEER_DATAGRAMCHANNEL_H
#define TOOLS_NAMER_PEER_DATAGRAMCHANNEL_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/ArpProbe.h"
#include "tools/namer/peer/LocalInterface.h"
#include "tools/namer/peer/Message.h"

namespace peer {

using Clock = std::chrono::steady_clock;

// An IPv4 address and port, both in host order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

constexpr uint32_t LimitedBroadcast = 0xFFFFFFFFu;

// No particular interface: the routing table decides.
constexpr unsigned AnyInterface = 0;

struct Datagram {
    Endpoint from;
    Bytes bytes;
    Clock::time_point received;
    unsigned arrivedOn = AnyInterface;  // interface index, when known
    bool toProtocolPort = false;        // came to port 1069
};

class DatagramChannel {
public:
    virtual ~DatagramChannel() = default;
    // One datagram to `to`, leaving by interface `via` (an index from
    // Interfaces()) or, with AnyInterface, as the routing table says;
    // false when the system refused it.
    virtual bool Send(const Bytes& bytes, Endpoint to,
                      unsigned via = AnyInterface) = 0;
    // Waits until one datagram arrives or `deadline` passes; false on the
    // deadline (or a failed socket, after a note saying why).
    virtual bool Receive(Datagram& out, Clock::time_point deadline) = 0;
    // One datagram that already waits in a socket, without waiting; false
    // when none does.  After a deadline it takes what arrived in time but
    // was not read yet (a busy host runs the tool late).
    virtual bool ReceiveWaiting(Datagram& out) = 0;
    // The local interfaces known to the channel; broadcasts go to the
    // selected ones.  Empty: broadcasts follow the routing table.
    virtual const std::vector<LocalInterface>& Interfaces() const = 0;
    // Whether datagrams sent to port 1069 reach the channel.
    virtual bool HearsProtocolPort() const = 0;
    // Datagrams the system dropped before the channel could read them
    // (a full receive buffer, mostly), over all its sockets since they
    // opened; empty where the system does not tell.
    virtual std::optional<uint64_t> DroppedDatagrams() const = 0;
    // Who answers ARP for each target on its link (ArpProbe.h): the real
    // probe for real sockets, a scripted one for a fake, so that what
    // judges addresses never sends frames from a test.
    virtual std::vector<ProbeResult> ProbeAddresses(
        const std::vector<ProbeTarget>& targets) = 0;
};

// Opens another channel like the one an operation was given; null, with
// `error` set, when it cannot.
using ChannelFactory =
    std::function<std::unique_ptr<DatagramChannel>(std::string& error)>;

}  // namespace peer

#endif
