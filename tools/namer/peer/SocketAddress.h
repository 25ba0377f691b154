// SocketAddress: what the tool's UDP sockets share: the conversion of an
// endpoint (host order) to the socket layer's address, and the size of a
// receive buffer that no datagram can overflow.
#pragma once

#include <cstddef>

#include "SystemSockets.h"  // the platform's, found through its folder
#include "tools/namer/peer/DatagramChannel.h"

namespace peer {

// Larger than any UDP payload, so no datagram is ever cut.
constexpr size_t MaxDatagram = 65536;

inline sockaddr_in ToSockaddr(Endpoint endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

}  // namespace peer
