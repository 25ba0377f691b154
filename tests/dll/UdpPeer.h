// UdpPeer: a plain UDP socket that plays the remote peer of the transport
// in the transport tests, plus the addresses those tests use.  Addresses
// and ports are host order, as at the transport's interface.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

constexpr uint32_t Loopback = 0x7F000001;     // 127.0.0.1
constexpr uint32_t TestAddress = 0x0A630001;  // 10.99.0.1, set up by netns-run
constexpr uint32_t AnyAddress = 0;            // 0.0.0.0
constexpr uint32_t LimitedBroadcast = 0xFFFFFFFF;
constexpr uint16_t MainPort = 1069;
constexpr uint16_t SecondPort = 51069;

inline sockaddr_in SocketAddress(uint32_t address, uint16_t port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

class UdpPeer {
public:
    // Binds to `address`:`port` (port 0: any free port).  Without
    // `sharing` options the peer holds its port alone; with SO_REUSEADDR or
    // SO_REUSEPORT it asks to share it, as an intruder on the device's port
    // would.  bindError() tells whether the bind worked.
    explicit UdpPeer(uint32_t address = Loopback, uint16_t port = 0,
                     const std::vector<int>& sharing = {})
        : fd(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        for (int option : sharing)
            setsockopt(fd, SOL_SOCKET, option, &on, sizeof on);
        sockaddr_in local = SocketAddress(address, port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            error = errno;
    }
    ~UdpPeer() { close(fd); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int bindError() const { return error; }

    uint16_t Port() const {
        sockaddr_in local;
        socklen_t length = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

    void SendTo(const Bytes& bytes, uint16_t port,
                uint32_t address = Loopback) const {
        sockaddr_in to = SocketAddress(address, port);
        ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()))
            << std::strerror(errno);
    }

    // Waits up to `timeoutMs` for one datagram; false when none came.
    bool Receive(Bytes& bytes, uint32_t& fromAddress, uint16_t& fromPort,
                 int timeoutMs = 2000) const {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, timeoutMs) != 1) return false;
        bytes.resize(65536);
        sockaddr_in from;
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fd, bytes.data(), bytes.size(), 0,
                             reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) return false;
        bytes.resize(static_cast<size_t>(n));
        fromAddress = ntohl(from.sin_addr.s_addr);
        fromPort = ntohs(from.sin_port);
        return true;
    }

private:
    int fd;
    int error = 0;
};

inline Bytes Text(const char* text) {
    return Bytes(text, text + std::strlen(text));
}
