// ZevOrizuDEROvuvir on BSD sockets.  The readiness wait uses poll rather
// than select: select cannot watch a descriptor numbered 1024 or above, and
// a host process may well hold that many.  There is no socket library to
// start.  Error codes passed to the trace hook are errno values.
//
// The sockets set neither SO_REUSEADDR nor SO_REUSEPORT, so no other socket,
// whatever options it sets, can bind the same port beside them (and take
// the unicast datagrams meant for the device), and `open` fails when
// another socket already holds a port.
#include "win32/dll/ZevOrizuDEROvuvir.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "win32/dll/SocketTrace.h"

namespace {

// Reports the failed step with the current errno; false for the caller.
bool Fail(SocketFailure place) {
    TraceSocketFailure(place, errno);
    return false;
}

bool EnableOption(int socket, int option) {
    int on = 1;
    return setsockopt(socket, SOL_SOCKET, option, &on, sizeof on) == 0;
}

sockaddr_in Ipv4Address(uint32_t networkAddress, uint16_t networkPort) {
    sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = networkPort;
    address.sin_addr.s_addr = networkAddress;
    return address;
}

}  // namespace

void ZevOrizuDEROvuvir::PrepareSlot(SocketSlot& slot, uint16_t port) {
    slot.port = htons(port);
    slot.bindAddress = htonl(INADDR_ANY);
}

void ZevOrizuDEROvuvir::ReleaseSlot(SocketSlot&) {}

bool ZevOrizuDEROvuvir::OpenSlot(SocketSlot& slot) {
    int socketFd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketFd < 0) return Fail(SocketFailure::Create);
    slot.socket = socketFd;
    if (!EnableOption(socketFd, SO_BROADCAST))
        return Fail(SocketFailure::SetBroadcast);
    sockaddr_in local = Ipv4Address(slot.bindAddress, slot.port);
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return Fail(SocketFailure::Bind);
    return true;
}

void ZevOrizuDEROvuvir::CloseSlot(SocketSlot& slot) {
    if (slot.socket == kNoSocket) return;
    ::close(static_cast<int>(slot.socket));
    slot.socket = kNoSocket;
}

intptr_t ZevOrizuDEROvuvir::WaitForReadable(const SocketSet& watched) {
    pollfd waitList[SocketSet::kCapacity];
    for (uint32_t i = 0; i < watched.count; ++i) {
        waitList[i].fd = static_cast<int>(watched.handles[i]);
        waitList[i].events = POLLIN;
        waitList[i].revents = 0;
    }
    int readyCount = poll(waitList, watched.count, kWaitMs);
    if (readyCount < 0) Fail(SocketFailure::Wait);
    if (readyCount <= 0) return kNoSocket;
    // Any event, an error as much as data, means a read will not wait; the
    // read then reports the error.
    bool readable[SocketSet::kCapacity];
    for (uint32_t i = 0; i < watched.count; ++i)
        readable[i] = waitList[i].revents != 0;
    return watched.handles[watched.ChooseReadable(readable)];
}

uint32_t ZevOrizuDEROvuvir::ReadDatagram(intptr_t socket, uint8_t* buffer,
                                         uint32_t size, uint32_t& address,
                                         uint16_t& port) {
    // Linux cuts a datagram longer than the buffer without a word;
    // MSG_TRUNC makes recvfrom return the datagram's real length so that
    // the cut is seen.  MSG_DONTWAIT keeps a datagram that the kernel drops
    // between the wait and the read (a bad checksum) from blocking the
    // thread, and with it `close`.
    sockaddr_in sender;
    socklen_t senderLength = sizeof sender;
    ssize_t length = recvfrom(static_cast<int>(socket), buffer, size,
                              MSG_TRUNC | MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&sender),
                              &senderLength);
    if (length < 0) {
        Fail(SocketFailure::Receive);
        return 0;
    }
    if (static_cast<size_t>(length) > size) {
        TraceSocketFailure(SocketFailure::Receive, EMSGSIZE);
        return 0;
    }
    address = ntohl(sender.sin_addr.s_addr);
    port = ntohs(sender.sin_port);
    return static_cast<uint32_t>(length);
}

bool ZevOrizuDEROvuvir::SendDatagram(intptr_t socket, const uint8_t* data,
                                     uint32_t length, uint32_t address,
                                     uint16_t port) {
    sockaddr_in destination = Ipv4Address(htonl(address), htons(port));
    ssize_t sent = sendto(static_cast<int>(socket), data, length, 0,
                          reinterpret_cast<sockaddr*>(&destination),
                          sizeof destination);
    if (sent < 0) return Fail(SocketFailure::Send);
    return true;
}
