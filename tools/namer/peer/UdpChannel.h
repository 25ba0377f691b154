// UdpChannel: the real sockets behind DatagramChannel.
//
// Per selected interface one request socket, bound to the interface
// (SO_BINDTODEVICE), so that a limited broadcast leaves by that interface
// whatever the routing table says, even one without an IPv4 address;
// one socket that the routing table steers, for unicast targets and for
// hosts without a selected interface; and listeners on port 1069, one per
// selected interface.  Every socket allows broadcast, has a 4 MiB receive
// buffer (a burst of hundreds of answers is not dropped while the tool
// prints) and reports the interface each datagram arrived on
// (IP_PKTINFO), which also steers each send when a socket cannot be bound
// to its interface (older kernels want CAP_NET_RAW for that): then the
// sockets stay unbound and one listener serves every interface.
//
// The listeners share the port (SO_REUSEADDR): the tool is a peer, not a
// device.  While the tool waits for answers they are bound to
// 255.255.255.255, so that unicast datagrams for a device on this host
// still reach the device.  When a socket that does not share the port
// holds it (a device on this host), the channel says so once and does
// without them.  That is Linux (linux/UdpChannel.cpp); Windows, which
// binds sockets to addresses only, is in windows/UdpChannel.cpp.
#ifndef TOOLS_NAMER_PEER_UDPCHANNEL_H
#define TOOLS_NAMER_PEER_UDPCHANNEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/Notes.h"

namespace peer {

struct UdpChannelSetup {
    uint32_t bindAddress = 0;  // local address of the request sockets
    std::vector<std::string> interfaces;  // empty: every broadcast-capable one
    bool requests = true;                 // false: listeners only
    bool watching =
        false;  // listeners take every datagram and must open (watch)
};

class UdpChannel : public DatagramChannel {
public:
    // `failures` hears why a send or a receive failed.
    explicit UdpChannel(Notes failures = Notes())
        : failures_(std::move(failures)) {}
    ~UdpChannel() override;
    UdpChannel(const UdpChannel&) = delete;
    UdpChannel& operator=(const UdpChannel&) = delete;

    // Opens the sockets.  What the channel does without is noted on
    // `notes`, once each.  On failure `error` says why; `usage` tells
    // whether the setup itself was wrong (an unknown interface).
    bool Open(const UdpChannelSetup& setup, const Notes& notes,
              std::string& error, bool& usage);

    bool Send(const Bytes& bytes, Endpoint to, unsigned via) override;
    bool Receive(Datagram& out, Clock::time_point deadline) override;
    bool ReceiveWaiting(Datagram& out) override;
    const std::vector<LocalInterface>& Interfaces() const override {
        return interfaces_;
    }
    bool HearsProtocolPort() const override { return hearsProtocolPort_; }
    std::vector<ProbeResult> ProbeAddresses(
        const std::vector<ProbeTarget>& targets) override {
        return ArpProbe(targets);
    }
    std::optional<uint64_t> DroppedDatagrams() const override;

private:
    struct Socket {
        intptr_t fd = -1;             // a file descriptor, or a Windows SOCKET
        unsigned via = AnyInterface;  // the interface it is bound to
        bool protocolPort = false;
    };

    bool OpenSocket(uint32_t address, uint16_t port,
                    const LocalInterface* device, bool shared, Socket& out,
                    std::string& error);
    enum class Polled { Datagram, PassedOver, Nothing, Failed };
    // Reads one datagram from `socket`: Datagram; Nothing when none was
    // there after all; Failed after a note on `failures_`.
    Polled ReadOne(const Socket& socket, Datagram& out);
    // Waits up to `waitMs` until a socket has a datagram: `ready` then
    // marks them (one flag per socket); Failed after a note.
    Polled WaitReadable(std::vector<bool>& ready, int waitMs);
    Polled ReadReady(Datagram& out, int waitMs);

    Notes failures_;
    std::vector<LocalInterface> interfaces_;
    std::vector<Socket> sockets_;
    size_t nextToRead_ = 0;
    bool deviceBinding_ = true;
    bool hearsProtocolPort_ = false;
};

}  // namespace peer

#endif
