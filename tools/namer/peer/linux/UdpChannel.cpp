// UdpChannel on Linux: POSIX sockets.
#include "tools/namer/peer/UdpChannel.h"

#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/SocketAddress.h"

namespace peer {

namespace {

// Asked of the kernel for every socket, so a burst of answers waits in the buffer until ReadOne
// drains it.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

// Reads errno when called, so it must come straight after the failing call, before close or
// anything else can change errno.
std::string Failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

UdpChannel::~UdpChannel() {
    for (const Socket& socket : sockets_) close(socket.fd);
}

// Opens one UDP socket on address:port, where port 0 takes an ephemeral one; a non-null `device`
// ties it to that interface where the kernel allows, and `shared` lets other sharing sockets bind
// the same port. On failure the descriptor is closed, `error` says why, and errno still holds the
// failing call's code.
bool UdpChannel::OpenSocket(uint32_t address, uint16_t port,
                            const LocalInterface* device, bool shared,
                            Socket& out, std::string& error) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = Failed("socket");
        return false;
    }
    const int on = 1;
    // SO_BROADCAST lets sends reach broadcast addresses, IP_PKTINFO makes each received datagram
    // carry its arrival interface for ReadOne, and SO_REUSEADDR is set only for shared listeners
    // so one per interface can hold the same port.
    bool ok = setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 &&
              setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0 &&
              (!shared ||
               setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0);
    if (!ok) error = Failed("setsockopt");
    // The kernel caps SO_RCVBUF at net.core.rmem_max; SO_RCVBUFFORCE passes
    // the cap when the tool runs as root.  A smaller buffer still works.
    if (ok && setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &ReceiveBufferBytes,
                         sizeof ReceiveBufferBytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes,
                   sizeof ReceiveBufferBytes);
    // A permission refusal is no error: deviceBinding_ turns false for this and every later
    // socket, this one stays unbound yet keeps the device's index in `via`, and Open then falls
    // back to a single listener.
    if (ok && device && deviceBinding_ &&
        setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device->name.c_str(),
                   static_cast<socklen_t>(device->name.size())) != 0) {
        if (errno == EPERM || errno == EACCES) {
            deviceBinding_ = false;
        } else {
            error = Failed(("binding a socket to " + device->name).c_str());
            ok = false;
        }
    }
    const sockaddr_in local = ToSockaddr(Endpoint{address, port});
    if (ok && bind(fd, reinterpret_cast<const sockaddr*>(&local),
                   sizeof local) != 0) {
        error = Failed("bind");
        ok = false;
    }
    if (!ok) {
        // Kept across close so Open can still recognise EADDRINUSE.
        const int saved = errno;
        close(fd);
        errno = saved;
        return false;
    }
    out.fd = fd;
    // Send picks its socket by this index; AnyInterface marks the socket opened without a device.
    out.via = device ? device->index : AnyInterface;
    return true;
}

bool UdpChannel::Open(const UdpChannelSetup& setup, const Notes& notes,
                      std::string& error, bool& usage) {
    // `usage` is true only when the interface selection itself was rejected, a fault in what was
    // asked for rather than in the system.
    usage = false;
    interfaces_ = ListLocalInterfaces();
    if (!SelectInterfaces(interfaces_, setup.interfaces, error)) {
        usage = true;
        return false;
    }
    std::vector<const LocalInterface*> selected;
    for (const LocalInterface& local : interfaces_)
        if (local.selected) selected.push_back(&local);

    Socket socket;
    // Request sockets: one without a device and one per selected interface, all on ephemeral
    // ports; any failure fails Open, with the sockets opened so far left to the destructor.
    if (setup.requests) {
        if (!OpenSocket(setup.bindAddress, 0, nullptr, false, socket, error))
            return false;
        sockets_.push_back(socket);
        for (const LocalInterface* local : selected) {
            if (!OpenSocket(setup.bindAddress, 0, local, false, socket, error))
                return false;
            sockets_.push_back(socket);
        }
    }

    // Listeners: one per interface while sockets can be bound to one,
    // otherwise a single one that hears them all.  Waiting for answers,
    // they take only the limited broadcast: a unicast datagram to port
    // 1069 of this host is for a device here, never for the tool.  watch
    // takes every datagram, hellos to an interface's broadcast address too.
    const uint32_t listenAddress = setup.watching ? 0 : LimitedBroadcast;
    std::vector<const LocalInterface*> listeners = selected;
    // Also covers no selected interface and a device binding refused while the request sockets
    // were opened. Example: eth0 and wlan0 selected with binding allowed give two listeners;
    // binding refused gives one listener with no device.
    if (!deviceBinding_ || listeners.empty()) listeners.assign(1, nullptr);
    for (const LocalInterface* local : listeners) {
        if (!OpenSocket(listenAddress, NamerPort, local, true, socket, error)) {
            // A socket here that holds the port without SO_REUSEADDR gives EADDRINUSE, and this
            // text replaces the bind message.
            if (errno == EADDRINUSE)
                error =
                    "held by a socket on this host that does not share it (a "
                    "device's?)";
            error = "port " + std::to_string(NamerPort) + ": " + error;
            // Watching needs the port, so that fails Open; otherwise the tool goes on with request
            // sockets alone.
            if (setup.watching) return false;
            Note(notes, "cannot listen on " + error +
                            "; only answers sent straight back are seen");
            // Closes the listeners already opened for earlier interfaces, so either every selected
            // interface is heard on the port or none is.
            for (auto it = sockets_.begin(); it != sockets_.end();) {
                if (!it->protocolPort) {
                    ++it;
                    continue;
                }
                close(it->fd);
                it = sockets_.erase(it);
            }
            break;
        }
        socket.protocolPort = true;
        sockets_.push_back(socket);
        // Refused just now: this listener stays unbound and hears them all.
        if (!deviceBinding_) break;
    }
    // False after the fallback above.
    hearsProtocolPort_ =
        std::any_of(sockets_.begin(), sockets_.end(),
                    [](const Socket& s) { return s.protocolPort; });
    if (!deviceBinding_)
        Note(notes,
             "cannot bind sockets to interfaces (this kernel wants "
             "CAP_NET_RAW for it): each datagram names its interface "
             "instead");
    return true;
}

bool UdpChannel::Send(const Bytes& bytes, Endpoint to, unsigned via) {
    // Takes the first request socket without a device as fallback and lets one opened for `via`
    // replace it. Example: sockets [any, via 2, via 3] with via 3 give the last; via 5 or
    // AnyInterface give the first. Without request sockets nothing is sent.
    const Socket* from = nullptr;
    for (const Socket& socket : sockets_) {
        if (socket.protocolPort) continue;
        if (!from && socket.via == AnyInterface) from = &socket;
        if (via != AnyInterface && socket.via == via) from = &socket;
    }
    if (!from) return false;
    sockaddr_in address = ToSockaddr(to);
    iovec part{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Zeroed, so the control block carries only the one IP_PKTINFO header built below.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (via != AnyInterface) {
        // Names the interface even where the socket could not be bound to it.
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = static_cast<int>(via);
        std::memcpy(CMSG_DATA(header), &info, sizeof info);
    }
    const ssize_t sent = sendmsg(from->fd, &message, 0);
    if (sent < 0) {
        std::string line = "send to " + FormatIpv4(to.address);
        if (const LocalInterface* local = InterfaceByIndex(interfaces_, via))
            line += " on " + local->name;
        // Failures go to failures_, with the interface name when `via` names a known one.
        Note(failures_, line + ": " + std::strerror(errno));
        return false;
    }
    // A short send counts as failed.
    return static_cast<size_t>(sent) == bytes.size();
}

// The kernel's per-socket drop counter (SO_MEMINFO) counts every datagram
// that found the receive buffer full, read at any time, so no datagram
// has to arrive after a drop for it to show.
std::optional<uint64_t> UdpChannel::DroppedDatagrams() const {
    // Sums the drops of every socket; one socket that cannot report, or a meminfo that ends before
    // the drop counter, makes the whole count unknown.
    uint64_t total = 0;
    for (const Socket& socket : sockets_) {
        uint32_t meminfo[SK_MEMINFO_VARS] = {};
        socklen_t size = sizeof meminfo;
        if (getsockopt(socket.fd, SOL_SOCKET, SO_MEMINFO, meminfo, &size) !=
                0 ||
            size < (SK_MEMINFO_DROPS + 1) * sizeof(uint32_t))
            return std::nullopt;
        total += meminfo[SK_MEMINFO_DROPS];
    }
    return total;
}

UdpChannel::Polled UdpChannel::ReadOne(const Socket& socket, Datagram& out) {
    // Sized to the largest datagram for the read, then cut to the received length.
    out.bytes.resize(MaxDatagram);
    sockaddr_in from{};
    iovec part{out.bytes.data(), out.bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_DONTWAIT keeps a read of an empty socket from blocking; WaitReadable does the waiting.
    const ssize_t n = recvmsg(socket.fd, &message, MSG_DONTWAIT);
    if (n < 0) {
        // An empty socket or an interrupted read is not a failure.
        if (errno == EINTR || errno == EAGAIN) return Polled::Nothing;
        Note(failures_, std::string("receive: ") + std::strerror(errno));
        return Polled::Failed;
    }
    out.bytes.resize(static_cast<size_t>(n));
    out.from.address = ntohl(from.sin_addr.s_addr);
    out.from.port = ntohs(from.sin_port);
    out.received = Clock::now();
    out.toProtocolPort = socket.protocolPort;
    // The socket's own interface, replaced by the IP_PKTINFO index when the kernel supplies one;
    // that index is what names the interface for a listener with no device.
    out.arrivedOn = socket.via;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO)
            continue;
        in_pktinfo info;
        std::memcpy(&info, CMSG_DATA(header), sizeof info);
        out.arrivedOn = static_cast<unsigned>(info.ipi_ifindex);
    }
    return Polled::Datagram;
}

UdpChannel::Polled UdpChannel::WaitReadable(std::vector<bool>& ready,
                                            int waitMs) {
    // One pollfd per socket in sockets_ order, so ready[i] matches sockets_[i].
    std::vector<pollfd> waiting(sockets_.size());
    for (size_t i = 0; i < sockets_.size(); ++i)
        waiting[i] = pollfd{static_cast<int>(sockets_[i].fd), POLLIN, 0};
    const int count = poll(waiting.data(), waiting.size(), waitMs);
    // On EINTR or failure `ready` is left untouched.
    if (count < 0) {
        if (errno == EINTR) return Polled::Nothing;
        Note(failures_, std::string("poll: ") + std::strerror(errno));
        return Polled::Failed;
    }
    ready.assign(sockets_.size(), false);
    for (size_t i = 0; i < sockets_.size(); ++i)
        ready[i] = (waiting[i].revents & POLLIN) != 0;
    // Zero means waitMs passed with nothing readable; a negative waitMs waits without limit.
    return count == 0 ? Polled::Nothing : Polled::Datagram;
}

}  // namespace peer
