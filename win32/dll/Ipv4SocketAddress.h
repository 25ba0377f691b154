// Ipv4SocketAddress: the platform's sockaddr_in for an address and a port
// already in network byte order, and the way back to host order.  The
// includer brings the platform's socket header first, which defines the
// structure, `family` (AF_INET), ntohl and ntohs.
#ifndef WIN32_DLL_IPV4SOCKETADDRESS_H
#define WIN32_DLL_IPV4SOCKETADDRESS_H

#include <stdint.h>
#include <string.h>

template <typename SocketAddressIn>
SocketAddressIn Ipv4SocketAddress(int family, uint32_t networkAddress,
                                  uint16_t networkPort) {
    SocketAddressIn address;
    memset(&address, 0, sizeof address);
    address.sin_family = static_cast<decltype(address.sin_family)>(family);
    address.sin_port = networkPort;
    address.sin_addr.s_addr = networkAddress;
    return address;
}

// The address and port of `from`, in host order.
template <typename SocketAddressIn>
void Ipv4HostOrder(const SocketAddressIn& from, uint32_t& address,
                   uint16_t& port) {
    address = ntohl(from.sin_addr.s_addr);
    port = ntohs(from.sin_port);
}

#endif
