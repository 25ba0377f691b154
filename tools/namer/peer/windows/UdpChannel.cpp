// UdpChannel on Windows: Winsock.
//
// Windows binds no socket to an adapter by name.  A request socket per
// selected adapter is bound to the adapter's first IPv4 address and
// steered by IP_UNICAST_IF, so that a limited broadcast leaves by that
// adapter; an adapter without an IPv4 address cannot send, which is said
// once.  Windows cannot bind to 255.255.255.255 either, so one listener
// on port 1069 is bound to every address and learns each datagram's
// adapter from IP_PKTINFO through WSARecvMsg.  A port 1069 held
// exclusively (a device's library on this host) leaves the tool without
// a listener, as on Linux.
#include "tools/namer/peer/UdpChannel.h"

#include <winsock2.h>  // before the other Windows headers

#include <mswsock.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/SocketAddress.h"

namespace peer {

namespace {

// Requested for every socket; OpenSocket ignores a refusal.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

// Winsock started once for the process (and left to its exit).
bool WinsockReady() {
    // The static initializer runs once even across threads, and a failed start is remembered, so
    // every later call fails too.
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

// System text for a Winsock or Windows error code, with trailing newlines, spaces and periods cut,
// followed by the code: "<text> (10048)", or "error (10048)" when the system has no text.
std::string ErrorText(int code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0,
        nullptr);
    std::string line = length ? std::string(text, length) : "";
    LocalFree(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' ||
                             line.back() == ' ' || line.back() == '.'))
        line.pop_back();
    return (line.empty() ? "error" : line) + " (" + std::to_string(code) + ")";
}

// Reads WSAGetLastError at call time, so it must follow the failing call directly.
std::string Failed(const std::string& what) {
    return what + ": " + ErrorText(WSAGetLastError());
}

// Socket keeps the handle as intptr_t; this converts it back.
SOCKET Handle(intptr_t fd) { return static_cast<SOCKET>(fd); }

// Looks up the WSARecvMsg extension through the first socket it is given and keeps the pointer for
// every socket; a failed lookup leaves it null, and the next call tries again.
LPFN_WSARECVMSG RecvMsgOf(SOCKET socket) {
    static LPFN_WSARECVMSG function = nullptr;
    if (!function) {
        GUID id = WSAID_WSARECVMSG;
        DWORD bytes = 0;
        WSAIoctl(socket, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id,
                 &function, sizeof function, &bytes, nullptr, nullptr);
    }
    return function;
}

}  // namespace

UdpChannel::~UdpChannel() {
    for (const Socket& socket : sockets_) closesocket(Handle(socket.fd));
}

// Opens one non-blocking UDP socket on address:port; `device` steers its sends and `shared` lets
// the port be shared. On failure the socket is closed and `error` says why.
bool UdpChannel::OpenSocket(uint32_t address, uint16_t port,
                            const LocalInterface* device, bool shared,
                            Socket& out, std::string& error) {
    const SOCKET fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd == INVALID_SOCKET) {
        error = Failed("socket");
        return false;
    }
    const DWORD on = 1;
    const auto option = [&](int level, int name, const void* value, int size) {
        return setsockopt(fd, level, name, static_cast<const char*>(value),
                          size) == 0;
    };
    // SO_BROADCAST allows broadcast sends, IP_PKTINFO makes WSARecvMsg report each datagram's
    // adapter, and SO_REUSEADDR is set only on the shared listener.
    bool ok = option(SOL_SOCKET, SO_BROADCAST, &on, sizeof on) &&
              option(IPPROTO_IP, IP_PKTINFO, &on, sizeof on) &&
              (!shared || option(SOL_SOCKET, SO_REUSEADDR, &on, sizeof on));
    if (!ok) error = Failed("setsockopt");
    // A smaller buffer still works.
    option(SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes,
           sizeof ReceiveBufferBytes);
    if (ok && device) {
        // The index in network order, as IPv4 wants it.  Without it the
        // bound address alone steers the limited broadcast.
        const DWORD index = htonl(device->index);
        option(IPPROTO_IP, IP_UNICAST_IF, &index, sizeof index);
    }
    // An ICMP "port unreachable" must not fail the next receive.
    BOOL report = FALSE;
    DWORD bytes = 0;
    // Turns off the connection-reset reports, result unchecked; ReadOne still treats WSAECONNRESET
    // as nothing to read.
    WSAIoctl(fd, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &bytes,
             nullptr, nullptr);
    u_long nonBlocking = 1;
    // Non-blocking, so WSARecvMsg in ReadOne returns WSAEWOULDBLOCK on an empty socket instead of
    // waiting; WaitReadable does the waiting.
    if (ok && ioctlsocket(fd, FIONBIO, &nonBlocking) != 0) {
        error = Failed("ioctlsocket");
        ok = false;
    }
    const sockaddr_in local = ToSockaddr(Endpoint{address, port});
    if (ok && bind(fd, reinterpret_cast<const sockaddr*>(&local),
                   sizeof local) != 0) {
        const int code = WSAGetLastError();
        // The held-port text is made here, so Open only prefixes the port.
        error = code == WSAEADDRINUSE || code == WSAEACCES
                    ? "held by a socket on this host that does not share it "
                      "(a device's?)"
                    : "bind: " + ErrorText(code);
        ok = false;
    }
    // Checked for each socket so ReadOne can call the pointer without testing it.
    if (ok && !RecvMsgOf(fd)) {
        error = "WSARecvMsg is not available";
        ok = false;
    }
    if (!ok) {
        closesocket(fd);
        return false;
    }
    out.fd = static_cast<intptr_t>(fd);
    out.via = device ? device->index : AnyInterface;
    return true;
}

bool UdpChannel::Open(const UdpChannelSetup& setup, const Notes& notes,
                      std::string& error, bool& usage) {
    // `usage` is true only when the interface selection was rejected.
    usage = false;
    if (!WinsockReady()) {
        error = "Winsock did not start";
        return false;
    }
    interfaces_ = ListLocalInterfaces();
    if (!SelectInterfaces(interfaces_, setup.interfaces, error)) {
        usage = true;
        return false;
    }
    std::vector<const LocalInterface*> selected;
    for (LocalInterface& local : interfaces_) {
        if (!local.selected) continue;
        // An adapter with no IPv4 address has nothing to bind a request socket to: a failure when
        // interfaces were named, otherwise noted and deselected so later code skips it.
        if (local.subnets.empty()) {
            const std::string why = "adapter " + local.name +
                                    " has no IPv4 address: Windows cannot "
                                    "send from it";
            if (!setup.interfaces.empty()) {
                error = why;
                return false;
            }
            Note(notes, why + "; it is left out");
            local.selected = false;
            continue;
        }
        selected.push_back(&local);
    }

    Socket socket;
    // One request socket without a device, then one per selected adapter; any failure fails Open,
    // with the sockets opened so far left to the destructor.
    if (setup.requests) {
        if (!OpenSocket(setup.bindAddress, 0, nullptr, false, socket, error))
            return false;
        sockets_.push_back(socket);
        for (const LocalInterface* local : selected) {
            // A given bind address serves every adapter; otherwise the adapter's first IPv4
            // address, which exists because adapters without one were dropped above.
            const uint32_t address = setup.bindAddress
                                         ? setup.bindAddress
                                         : local->subnets.front().address;
            if (!OpenSocket(address, 0, local, false, socket, error)) {
                error = local->name + ": " + error;
                return false;
            }
            sockets_.push_back(socket);
        }
    }

    // One shared listener bound to every address; each datagram's adapter comes from IP_PKTINFO,
    // so the listener's own via stays AnyInterface.
    if (OpenSocket(0, NamerPort, nullptr, true, socket, error)) {
        socket.protocolPort = true;
        sockets_.push_back(socket);
    } else {
        error = "port " + std::to_string(NamerPort) + ": " + error;
        // Watching cannot go on without the port; otherwise only replies to the request sockets'
        // own ports arrive.
        if (setup.watching) return false;
        Note(notes, "cannot listen on " + error +
                        "; only answers sent straight back are seen");
    }
    // False exactly when the listener failed to open.
    hearsProtocolPort_ =
        std::any_of(sockets_.begin(), sockets_.end(),
                    [](const Socket& s) { return s.protocolPort; });
    return true;
}

bool UdpChannel::Send(const Bytes& bytes, Endpoint to, unsigned via) {
    // The first request socket without a device is the fallback and one opened for `via` replaces
    // it; a via with no socket of its own sends from the fallback, steered only by routing.
    const Socket* from = nullptr;
    for (const Socket& socket : sockets_) {
        if (socket.protocolPort) continue;
        if (!from && socket.via == AnyInterface) from = &socket;
        if (via != AnyInterface && socket.via == via) from = &socket;
    }
    if (!from) return false;
    const sockaddr_in address = ToSockaddr(to);
    const int sent =
        sendto(Handle(from->fd), reinterpret_cast<const char*>(bytes.data()),
               static_cast<int>(bytes.size()), 0,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent == SOCKET_ERROR) {
        std::string line = "send to " + FormatIpv4(to.address);
        if (const LocalInterface* local = InterfaceByIndex(interfaces_, via))
            line += " on " + local->name;
        Note(failures_, Failed(line));
        return false;
    }
    // A send of fewer bytes than given counts as failed.
    return static_cast<size_t>(sent) == bytes.size();
}

// Windows keeps no count of the datagrams a full buffer dropped.
std::optional<uint64_t> UdpChannel::DroppedDatagrams() const {
    return std::nullopt;
}

UdpChannel::Polled UdpChannel::ReadOne(const Socket& socket, Datagram& out) {
    // Sized to the largest datagram for the read, then cut to the bytes received.
    out.bytes.resize(MaxDatagram);
    sockaddr_in from{};
    WSABUF part{static_cast<ULONG>(out.bytes.size()),
                reinterpret_cast<char*>(out.bytes.data())};
    // Room for one IP_PKTINFO header, the only kind read below.
    char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&from);
    message.namelen = sizeof from;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control = WSABUF{sizeof control, control};
    DWORD got = 0;
    const SOCKET fd = Handle(socket.fd);
    // The pointer is not null here, since OpenSocket refused any socket without it.
    if (RecvMsgOf(fd)(fd, &message, &got, nullptr, nullptr) != 0) {
        const int code = WSAGetLastError();
        // WSAECONNRESET: an ICMP error for an earlier send, not a datagram.
        if (code == WSAEWOULDBLOCK || code == WSAECONNRESET || code == WSAEINTR)
            return Polled::Nothing;
        Note(failures_, "receive: " + ErrorText(code));
        return Polled::Failed;
    }
    out.bytes.resize(got);
    out.from.address = ntohl(from.sin_addr.s_addr);
    out.from.port = ntohs(from.sin_port);
    out.received = Clock::now();
    out.toProtocolPort = socket.protocolPort;
    // The listener's via is AnyInterface; the IP_PKTINFO index, when present, replaces it with the
    // adapter the datagram came in on.
    out.arrivedOn = socket.via;
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header;
         header = WSA_CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO)
            continue;
        IN_PKTINFO info;
        std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
        out.arrivedOn = static_cast<unsigned>(info.ipi_ifindex);
    }
    return Polled::Datagram;
}

UdpChannel::Polled UdpChannel::WaitReadable(std::vector<bool>& ready,
                                            int waitMs) {
    // One entry per socket in sockets_ order, so ready[i] matches sockets_[i].
    std::vector<WSAPOLLFD> waiting(sockets_.size());
    for (size_t i = 0; i < sockets_.size(); ++i)
        waiting[i] = WSAPOLLFD{Handle(sockets_[i].fd), POLLRDNORM, 0};
    const int count =
        WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()), waitMs);
    // Any WSAPoll error, interrupted or not, is a failure, and `ready` keeps its old content.
    if (count == SOCKET_ERROR) {
        Note(failures_, Failed("WSAPoll"));
        return Polled::Failed;
    }
    ready.assign(sockets_.size(), false);
    for (size_t i = 0; i < sockets_.size(); ++i)
        ready[i] = (waiting[i].revents & (POLLRDNORM | POLLERR)) != 0;
    // Zero means waitMs passed with nothing readable.
    return count == 0 ? Polled::Nothing : Polled::Datagram;
}

}  // namespace peer
