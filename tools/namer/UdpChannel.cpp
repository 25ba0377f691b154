// UdpChannel: POSIX sockets.
#include "tools/namer/UdpChannel.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/namer/SocketAddress.h"

namespace peer {

namespace {

// Requested receive buffer of 4 MiB (4 * 1024 * 1024 bytes), asked for in Open; the kernel may
// grant less, and Open does not check what it got.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

}  // namespace

// Only a descriptor that Open obtained is closed; a channel never opened keeps -1 and closes
// nothing.
UdpChannel::~UdpChannel() {
    if (fd_ >= 0) close(fd_);
}

// Each failing step returns false with the failing call and errno text in `error`, and leaves fd_
// set, so the destructor still closes the half-set-up socket.
bool UdpChannel::Open(Endpoint local, bool shared, std::string& error) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    // Without SO_BROADCAST the kernel refuses a sendto to a broadcast address such as
    // 255.255.255.255.
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        error = std::string("SO_BROADCAST: ") + std::strerror(errno);
        return false;
    }
    if (shared && setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        error = std::string("SO_REUSEADDR: ") + std::strerror(errno);
        return false;
    }
    // The kernel caps SO_RCVBUF at net.core.rmem_max; SO_RCVBUFFORCE passes
    // the cap when the tool runs as root.  A smaller buffer still works.
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBufferBytes, sizeof kReceiveBufferBytes) != 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    // Bound last, so that SO_REUSEADDR and the buffer size are in place before the port is taken.
    const sockaddr_in address = ToSockaddr(local);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = std::string("bind: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool UdpChannel::Send(const Bytes& bytes, Endpoint to) {
    const sockaddr_in address = ToSockaddr(to);
    const ssize_t sent =
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) {
        std::cerr << "namer: send: " << std::strerror(errno) << '\n';
        return false;
    }
    // A short send counts as a failure but prints nothing, unlike a failed sendto.
    return static_cast<size_t>(sent) == bytes.size();
}

bool UdpChannel::Receive(Datagram& out, Clock::time_point deadline) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        // Rounded up so that the wait never ends just before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd waiting{fd_, POLLIN, 0};
        // The wait is capped at 60 s so that a far deadline (time_point::max when watching without
        // end) fits poll's int; the loop then waits again until the real deadline.
        const int ready = poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::cerr << "namer: poll: " << std::strerror(errno) << '\n';
            return false;
        }
        // A timeout loops back so the deadline check at the top ends the call.
        if (ready == 0) continue;
        // The buffer is grown to kMaxDatagram before each read and shrunk to the received length
        // after it; for UDP, bytes past the buffer are discarded, and an empty datagram gives an
        // empty `bytes`.
        out.bytes.resize(kMaxDatagram);
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(fd_, out.bytes.data(), out.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
        if (n < 0) {
            // EAGAIN can follow a poll wake-up whose datagram is already gone; the loop polls
            // again rather than failing.
            if (errno == EINTR || errno == EAGAIN) continue;
            std::cerr << "namer: receive: " << std::strerror(errno) << '\n';
            return false;
        }
        out.bytes.resize(static_cast<size_t>(n));
        out.from.address = ntohl(from.sin_addr.s_addr);
        out.from.port = ntohs(from.sin_port);
        out.received = Clock::now();
        return true;
    }
}

}  // namespace peer
