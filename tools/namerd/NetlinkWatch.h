// NetlinkWatch: the kernel's notices of IPv4 address, route and link
// changes, read from an rtnetlink socket (libmnl).  Only the system calls
// live here: what a notice means for the daemon is NetworkFollower's
// business, which reads the settings afresh after a burst of them.
#ifndef NAMERD_NETLINKWATCH_H
#define NAMERD_NETLINKWATCH_H

#include <memory>
#include <string>

struct mnl_socket;

namespace namerd {

class NetlinkWatch {
public:
    // A watch subscribed to the changes; null, with a line in `error`,
    // when the socket cannot be opened or bound.
    static std::unique_ptr<NetlinkWatch> Open(std::string& error);
    ~NetlinkWatch();
    NetlinkWatch(const NetlinkWatch&) = delete;
    NetlinkWatch& operator=(const NetlinkWatch&) = delete;

    // The socket, non-blocking, to poll for input.
    int Descriptor() const;

    // Reads the notices waiting, without blocking and at most a bounded
    // number of datagrams (the rest stay for the next call).  True when one
    // of them is about an address, route or link, or when the kernel
    // dropped notices because the socket's buffer was full.
    bool TakeNotices();

private:
    explicit NetlinkWatch(mnl_socket* socket) : socket_(socket) {}
    mnl_socket* socket_;
};

}  // namespace namerd

#endif
