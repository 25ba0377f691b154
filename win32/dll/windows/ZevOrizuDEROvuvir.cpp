// ZevOrizuDEROvuvir on Windows Sockets 2.  Each prepared slot starts the
// socket library (version 2.2) once and the transport's destruction
// releases it.  Error codes passed to the trace hook come from
// WSAGetLastError; a datagram longer than the buffer fails its read with
// WSAEMSGSIZE and is gone.
//
// The sockets are non-blocking, so that `receive` can read until a socket
// is empty: a read then fails with WSAEWOULDBLOCK instead of waiting.  A
// send that finds no buffer room fails the same way; `SendTo` then waits
// for room and sends again, as a blocking send would have.
//
// SO_EXCLUSIVEADDRUSE claims each port for its socket alone: no other
// socket, even one that asks for SO_REUSEADDR, can bind it beside the
// device (and take the unicast datagrams meant for it).
#include "win32/dll/ZevOrizuDEROvuvir.h"

#include <winsock2.h>

#include <limits.h>
#include <string.h>

#include "win32/dll/Ipv4SocketAddress.h"

static_assert(SocketSet::Capacity <= FD_SETSIZE,
              "an fd_set must hold every watched socket");

namespace {

bool EnableOption(intptr_t socket, int option) {
    BOOL on = TRUE;
    return setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, option,
                      reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

}  // namespace

void ZevOrizuDEROvuvir::PrepareSlot(SocketSlot& slot, uint16_t port) {
    slot.port = htons(port);
    slot.bindAddress = htonl(INADDR_ANY);
    WSADATA startupData;
    slot.libraryStarted = WSAStartup(MAKEWORD(2, 2), &startupData) == 0;
}

void ZevOrizuDEROvuvir::ReleaseSlot(SocketSlot& slot) {
    if (!slot.libraryStarted) return;
    WSACleanup();
    slot.libraryStarted = false;
}

int ZevOrizuDEROvuvir::LastSocketError() { return WSAGetLastError(); }

intptr_t ZevOrizuDEROvuvir::CreateSocket() {
    SOCKET created = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, NULL, 0, 0);
    return created == INVALID_SOCKET ? NoSocket
                                     : static_cast<intptr_t>(created);
}

bool ZevOrizuDEROvuvir::EnableBroadcast(intptr_t socket) {
    return EnableOption(socket, SO_BROADCAST);
}

bool ZevOrizuDEROvuvir::ClaimPortAlone(intptr_t socket) {
    return EnableOption(socket, SO_EXCLUSIVEADDRUSE);
}

bool ZevOrizuDEROvuvir::ReadWithoutWaiting(intptr_t socket) {
    u_long nonBlocking = 1;
    return ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &nonBlocking) == 0;
}

bool ZevOrizuDEROvuvir::ReserveReceiveBuffer(intptr_t socket) {
    const int bytes = static_cast<int>(ReceiveBufferBytes);
    return setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVBUF,
                      reinterpret_cast<const char*>(&bytes), sizeof bytes) == 0;
}

bool ZevOrizuDEROvuvir::BindSocket(intptr_t socket, uint32_t networkAddress,
                                   uint16_t networkPort) {
    sockaddr_in local =
        Ipv4SocketAddress<sockaddr_in>(AF_INET, networkAddress, networkPort);
    return bind(static_cast<SOCKET>(socket),
                reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

void ZevOrizuDEROvuvir::CloseSocket(intptr_t socket) {
    closesocket(static_cast<SOCKET>(socket));
}

int ZevOrizuDEROvuvir::WaitForEvents(const SocketSet& watched, bool* readable) {
    // select rewrites the set to the ready sockets, so it works on a copy
    // built from `watched`; with nothing to watch it fails (WSAEINVAL).
    fd_set ready;
    ready.fd_count = watched.count;
    for (uint32_t i = 0; i < watched.count; ++i)
        ready.fd_array[i] = static_cast<SOCKET>(watched.handles[i]);
    timeval timeout;
    timeout.tv_sec = 0;
    timeout.tv_usec = WaitMs * 1000;
    const int readyCount = select(0, &ready, NULL, NULL, &timeout);
    if (readyCount == SOCKET_ERROR) return -1;
    for (uint32_t i = 0; i < watched.count; ++i)
        readable[i] =
            FD_ISSET(static_cast<SOCKET>(watched.handles[i]), &ready) != 0;
    return readyCount;
}

ZevOrizuDEROvuvir::ReadResult ZevOrizuDEROvuvir::ReceiveFrom(
    intptr_t socket, uint8_t* buffer, uint32_t size, uint32_t& length,
    uint32_t& address, uint16_t& port) {
    sockaddr_in sender;
    int senderLength = sizeof sender;
    int capacity = size > static_cast<uint32_t>(INT_MAX)
                       ? INT_MAX
                       : static_cast<int>(size);
    const int received = recvfrom(
        static_cast<SOCKET>(socket), reinterpret_cast<char*>(buffer), capacity,
        0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received == SOCKET_ERROR)
        return WSAGetLastError() == WSAEWOULDBLOCK ? ReadNothing : ReadFailed;
    length = static_cast<uint32_t>(received);
    Ipv4HostOrder(sender, address, port);
    return ReadOne;
}

// A send that finds no buffer room waits for room, as on a blocking socket:
// a burst of answers must not count as refused sends (whose answers would
// go to everyone instead).
bool ZevOrizuDEROvuvir::SendTo(intptr_t socket, const uint8_t* data,
                               uint32_t length, uint32_t address,
                               uint16_t port) {
    sockaddr_in destination =
        Ipv4SocketAddress<sockaddr_in>(AF_INET, htonl(address), htons(port));
    const SOCKET sender = static_cast<SOCKET>(socket);
    for (;;) {
        if (sendto(sender, reinterpret_cast<const char*>(data),
                   static_cast<int>(length), 0,
                   reinterpret_cast<sockaddr*>(&destination),
                   sizeof destination) != SOCKET_ERROR)
            return true;
        if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
        fd_set writable;
        writable.fd_count = 1;
        writable.fd_array[0] = sender;
        timeval timeout;
        timeout.tv_sec = 0;
        timeout.tv_usec = WaitMs * 1000;
        if (select(0, NULL, &writable, NULL, &timeout) == SOCKET_ERROR)
            return false;
    }
}
