// UdpSocketPool: non-blocking POSIX sockets under epoll.
#include "tools/namer/load/UdpSocketPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "tools/namer/peer/SocketAddress.h"

namespace peer {

namespace {

// Upper bound on readiness reports taken from one epoll_wait. Sockets are watched with EPOLLIN and
// without EPOLLET, so they are level-triggered: a ready socket left out of one batch is reported
// again by the next wait.
constexpr int MaxEvents = 64;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string Failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// Closes every pooled socket and the epoll instance. Entries below zero and an epoll_ never
// created are skipped.
UdpSocketPool::~UdpSocketPool() {
    for (int fd : sockets_)
        if (fd >= 0) close(fd);
    if (epoll_ >= 0) close(epoll_);
}

// Makes a non-blocking, close-on-exec datagram socket bound to localAddress_ with port 0, so the
// kernel picks the port. It returns -1 with `error` set on failure, and closes the socket first if
// only the bind failed.
int UdpSocketPool::OpenSocket(std::string& error) const {
    const int fd =
        socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Failure("socket");
        return -1;
    }
    const sockaddr_in address = ToSockaddr(Endpoint{localAddress_, 0});
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        error = Failure("bind");
        close(fd);
        return -1;
    }
    return fd;
}

// Puts the pool index rather than the descriptor in the event data, so a readiness report maps
// straight back to the index callers use. sockets_[socket] must already hold the descriptor.
bool UdpSocketPool::Watch(size_t socket, std::string& error) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = socket;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, sockets_[socket], &event) != 0) {
        error = Failure("epoll_ctl");
        return false;
    }
    return true;
}

// localAddress_ is set before any OpenSocket call, because OpenSocket reads it. On a failure part
// way, the sockets already pushed stay in sockets_ and the destructor closes them.
bool UdpSocketPool::Open(size_t count, uint32_t localAddress,
                         std::string& error) {
    localAddress_ = localAddress;
    buffer_.resize(MaxDatagram);
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) {
        error = Failure("epoll_create1");
        return false;
    }
    sockets_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int fd = OpenSocket(error);
        if (fd < 0) return false;
        // Pushed before Watch, because Watch reads sockets_[i].
        sockets_.push_back(fd);
        if (!Watch(i, error)) return false;
    }
    return true;
}

// Succeeds only when the whole datagram went out. A failed or short send gives false with no
// reason.
bool UdpSocketPool::Send(size_t socket, const Bytes& bytes, Endpoint to) {
    const sockaddr_in address = ToSockaddr(to);
    const ssize_t sent =
        sendto(sockets_[socket], bytes.data(), bytes.size(), 0,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent >= 0 && static_cast<size_t>(sent) == bytes.size();
}

// Datagrams already reported ready are read first, newest report first, before the deadline is
// checked. A datagram that is already ready can therefore still be returned after the deadline has
// passed. Only when ready_ is empty does the call wait for more.
PoolWait UdpSocketPool::Receive(size_t& socket, Datagram& out,
                                Clock::time_point deadline) {
    for (;;) {
        while (!ready_.empty()) {
            const size_t index = ready_.back();
            ready_.pop_back();
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(
                sockets_[index], buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                // EAGAIN: a socket renewed since the wait, or read already.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                std::cerr << "namer: receive: " << std::strerror(errno) << '\n';
                return PoolWait::Failed;
            }
            // The receive time is stamped after the read returns, not when epoll reported the
            // socket.
            out.received = Clock::now();
            out.bytes.assign(buffer_.begin(), buffer_.begin() + n);
            out.from.address = ntohl(from.sin_addr.s_addr);
            out.from.port = ntohs(from.sin_port);
            socket = index;
            return PoolWait::Datagram;
        }
        // Checked only once ready_ is empty, so a deadline already past still hands back datagrams
        // that were reported earlier.
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return PoolWait::Deadline;
        // Rounded up so that the wait never ends just before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - now)
                .count();
        epoll_event events[MaxEvents];
        // Each wait is capped at 60 s and the loop waits again. A deadline 150 s away takes waits
        // of 60, 60 and 30 s. A remainder of 0.4 ms rounds up to a 1 ms wait.
        const int ready =
            epoll_wait(epoll_, events, MaxEvents,
                       static_cast<int>(std::min<long long>(left, 60000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::cerr << "namer: epoll_wait: " << std::strerror(errno) << '\n';
            return PoolWait::Failed;
        }
        // The event data holds the pool index that Watch stored there.
        for (int i = 0; i < ready; ++i)
            ready_.push_back(static_cast<size_t>(events[i].data.u64));
    }
}

// Gives the slot a fresh socket on a new port. Failures are written to the error stream, and the
// call returns false.
bool UdpSocketPool::Renew(size_t socket) {
    std::string error;
    // Opened while the old socket still holds its port, so the port differs.
    const int fd = OpenSocket(error);
    if (fd < 0) {
        std::cerr << "namer: " << error << '\n';
        return false;
    }
    // Closing the old socket also takes it out of the epoll set.
    close(sockets_[socket]);
    // Indexes of the old socket still in ready_ now read from the new socket. With nothing queued,
    // that read gets EAGAIN and the entry is skipped.
    sockets_[socket] = fd;
    if (!Watch(socket, error)) {
        std::cerr << "namer: " << error << '\n';
        return false;
    }
    return true;
}

}  // namespace peer
