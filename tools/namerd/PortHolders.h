// PortHolders: which processes hold a UDP port, for the line that explains
// why namerd cannot start.  The kernel's socket tables (/proc/net/udp and
// udp6, those of namerd's own network namespace) give the inode of each
// socket bound to the port; the descriptors under /proc/PID/fd that link to
// "socket:[inode]" give the process.  Another user's descriptors are hidden
// from an unprivileged namerd; such a holder is reported by its user id.
#ifndef NAMERD_PORTHOLDERS_H
#define NAMERD_PORTHOLDERS_H

#include <cstdint>
#include <string>
#include <vector>

namespace namerd {

struct BoundSocket {
    uint16_t port;
    unsigned long inode;
    unsigned uid;
};

// The sockets of a /proc/net/udp or udp6 table whose local port is one of
// `ports`, in table order.
std::vector<BoundSocket> SocketsOnPorts(const std::string& table,
                                        const std::vector<uint16_t>& ports);

// "port 1069 in use by pid 1234 (nc)", one part per socket joined by "; ",
// or "" when no socket is bound to the ports.  `proc` is where procfs is
// mounted.
std::string DescribePortHolders(const std::vector<uint16_t>& ports,
                                const std::string& proc = "/proc");

}  // namespace namerd

#endif
