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

#include "win32/dll/Ipv4SocketAddress.h"

void ZevOrizuDEROvuvir::PrepareSlot(SocketSlot& slot, uint16_t port) {
    slot.port = htons(port);
    slot.bindAddress = htonl(INADDR_ANY);
}

void ZevOrizuDEROvuvir::ReleaseSlot(SocketSlot&) {}

int ZevOrizuDEROvuvir::LastSocketError() { return errno; }

intptr_t ZevOrizuDEROvuvir::CreateSocket() {
    const int socketFd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    return socketFd < 0 ? NoSocket : socketFd;
}

bool ZevOrizuDEROvuvir::EnableBroadcast(intptr_t socket) {
    int on = 1;
    return setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_BROADCAST, &on,
                      sizeof on) == 0;
}

bool ZevOrizuDEROvuvir::ClaimPortAlone(intptr_t) { return true; }

bool ZevOrizuDEROvuvir::ReadWithoutWaiting(intptr_t) { return true; }

bool ZevOrizuDEROvuvir::ReserveReceiveBuffer(intptr_t socket) {
    // SO_RCVBUF is cut to net.core.rmem_max without a word; SO_RCVBUFFORCE
    // passes that limit for a process allowed to administer the network,
    // as namerd is.
    const int bytes = static_cast<int>(ReceiveBufferBytes);
    const int fd = static_cast<int>(socket);
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0)
        return true;
    return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

bool ZevOrizuDEROvuvir::BindSocket(intptr_t socket, uint32_t networkAddress,
                                   uint16_t networkPort) {
    sockaddr_in local =
        Ipv4SocketAddress<sockaddr_in>(AF_INET, networkAddress, networkPort);
    return bind(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&local),
                sizeof local) == 0;
}

void ZevOrizuDEROvuvir::CloseSocket(intptr_t socket) {
    ::close(static_cast<int>(socket));
}

int ZevOrizuDEROvuvir::WaitForEvents(const SocketSet& watched, bool* readable) {
    pollfd waitList[SocketSet::Capacity];
    for (uint32_t i = 0; i < watched.count; ++i) {
        waitList[i].fd = static_cast<int>(watched.handles[i]);
        waitList[i].events = POLLIN;
        waitList[i].revents = 0;
    }
    const int readyCount = poll(waitList, watched.count, WaitMs);
    // Any event, an error as much as data, means a read will not wait; the
    // read then reports the error.
    for (uint32_t i = 0; i < watched.count; ++i)
        readable[i] = waitList[i].revents != 0;
    return readyCount;
}

ZevOrizuDEROvuvir::ReadResult ZevOrizuDEROvuvir::ReceiveFrom(
    intptr_t socket, uint8_t* buffer, uint32_t size, uint32_t& length,
    uint32_t& address, uint16_t& port) {
    // Linux cuts a datagram longer than the buffer without a word;
    // MSG_TRUNC makes recvfrom return the datagram's real length so that
    // the cut is seen.  MSG_DONTWAIT makes the read return at once when
    // nothing waits: when the queue is empty, and when the kernel drops a
    // datagram between the wait and the read (a bad checksum).
    sockaddr_in sender;
    socklen_t senderLength = sizeof sender;
    const ssize_t received = recvfrom(
        static_cast<int>(socket), buffer, size, MSG_TRUNC | MSG_DONTWAIT,
        reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? ReadNothing
                                                       : ReadFailed;
    if (static_cast<size_t>(received) > size) {
        errno = EMSGSIZE;  // as Windows reports a datagram cut short
        return ReadFailed;
    }
    length = static_cast<uint32_t>(received);
    Ipv4HostOrder(sender, address, port);
    return ReadOne;
}

bool ZevOrizuDEROvuvir::SendTo(intptr_t socket, const uint8_t* data,
                               uint32_t length, uint32_t address,
                               uint16_t port) {
    sockaddr_in destination =
        Ipv4SocketAddress<sockaddr_in>(AF_INET, htonl(address), htons(port));
    return sendto(static_cast<int>(socket), data, length, 0,
                  reinterpret_cast<sockaddr*>(&destination),
                  sizeof destination) >= 0;
}
