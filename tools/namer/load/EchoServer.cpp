// EchoServer: a blocking recvfrom/sendto loop on one POSIX socket.
#include "tools/namer/load/EchoServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <vector>

#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

// No IPv4 UDP payload exceeds 65507 bytes, so a buffer of this size takes any datagram without
// cutting it short.
constexpr size_t MaxDatagram = 65536;

// Closes the socket on every way out.
class Socket {
public:
    // SOCK_CLOEXEC keeps the descriptor out of any child process. A failed socket() leaves fd_ at
    // -1, which the destructor skips and RunEchoServer checks.
    Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Reads errno, so it has to be called straight after the failing call, before anything else can
// change errno. Its result is the process exit code.
int Fail(const char* what, std::ostream& err) {
    err << "namer-echo: " << what << ": " << std::strerror(errno) << '\n';
    return 1;
}

}  // namespace

int RunEchoServer(const EchoOptions& options, std::ostream& out,
                  std::ostream& err) {
    using Clock = std::chrono::steady_clock;
    // The end time is taken before the socket is set up, so setup time counts against the
    // duration.
    const Clock::time_point end = Clock::now() + options.duration;
    Socket socket;
    if (socket.Fd() < 0) return Fail("socket", err);
    // A receive timeout of 100000 us (100 ms) makes recvfrom return EAGAIN when no traffic comes,
    // so the loop rechecks the end time at least that often.
    const timeval wake{0, 100000};
    if (setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake) !=
        0)
        return Fail("SO_RCVTIMEO", err);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The options hold host order, and sockaddr_in needs network order, hence htonl and htons.
    local.sin_addr.s_addr = htonl(options.bind);
    local.sin_port = htons(options.port);
    if (bind(socket.Fd(), reinterpret_cast<const sockaddr*>(&local),
             sizeof local) != 0)
        return Fail("bind", err);
    // std::endl flushes, so a script waiting for this line sees it as soon as the socket is bound.
    out << "namer-echo: echoing on " << FormatIpv4(options.bind) << ":"
        << options.port << std::endl;

    std::vector<uint8_t> buffer(MaxDatagram);
    uint64_t echoed = 0;
    while (Clock::now() < end) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(socket.Fd(), buffer.data(), buffer.size(), 0,
                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            // Timeouts and signal interruptions go back to the time check; any other receive error
            // ends the server with exit code 1.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return Fail("receive", err);
        }
        // A refused send loses that one answer, as on a real network.
        if (sendto(socket.Fd(), buffer.data(), static_cast<size_t>(n), 0,
                   reinterpret_cast<const sockaddr*>(&from), fromLength) == n)
            ++echoed;
    }
    // The count includes only sends that returned the full datagram length.
    out << "namer-echo: " << echoed << " datagrams echoed" << std::endl;
    return 0;
}

}  // namespace peer
