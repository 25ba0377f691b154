// ZevOrizuDEROvuvir on Windows Sockets 2.  Each prepared slot starts the
// socket library (version 2.2) once and the transport's destruction
// releases it.  Error codes passed to the trace hook come from
// WSAGetLastError; a datagram longer than the buffer fails its read with
// WSAEMSGSIZE and is gone.
//
// SO_EXCLUSIVEADDRUSE claims each port for its socket alone: no other
// socket, even one that asks for SO_REUSEADDR, can bind it beside the
// device (and take the unicast datagrams meant for it).
#include "win32/dll/ZevOrizuDEROvuvir.h"

#include <winsock2.h>

#include <limits.h>
#include <string.h>

#include "win32/dll/SocketTrace.h"

static_assert(SocketSet::kCapacity <= FD_SETSIZE,
              "an fd_set must hold every watched socket");

namespace {

// Reports the failed step with the last socket error; false for the caller.
bool Fail(SocketFailure place) {
    TraceSocketFailure(place, WSAGetLastError());
    return false;
}

bool EnableOption(SOCKET socket, int option) {
    BOOL on = TRUE;
    return setsockopt(socket, SOL_SOCKET, option,
                      reinterpret_cast<const char*>(&on), sizeof on) == 0;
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
    WSADATA startupData;
    slot.libraryStarted = WSAStartup(MAKEWORD(2, 2), &startupData) == 0;
}

void ZevOrizuDEROvuvir::ReleaseSlot(SocketSlot& slot) {
    if (!slot.libraryStarted) return;
    WSACleanup();
    slot.libraryStarted = false;
}

bool ZevOrizuDEROvuvir::OpenSlot(SocketSlot& slot) {
    SOCKET created = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, NULL, 0, 0);
    if (created == INVALID_SOCKET) return Fail(SocketFailure::Create);
    slot.socket = static_cast<intptr_t>(created);
    if (!EnableOption(created, SO_BROADCAST))
        return Fail(SocketFailure::SetBroadcast);
    if (!EnableOption(created, SO_EXCLUSIVEADDRUSE))
        return Fail(SocketFailure::SetExclusiveUse);
    sockaddr_in local = Ipv4Address(slot.bindAddress, slot.port);
    if (bind(created, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        return Fail(SocketFailure::Bind);
    return true;
}

void ZevOrizuDEROvuvir::CloseSlot(SocketSlot& slot) {
    if (slot.socket == kNoSocket) return;
    closesocket(static_cast<SOCKET>(slot.socket));
    slot.socket = kNoSocket;
}

intptr_t ZevOrizuDEROvuvir::WaitForReadable(const SocketSet& watched) {
    // select rewrites the set to the ready sockets, so it works on a copy
    // built from `watched`; with nothing to watch it fails (WSAEINVAL).
    fd_set ready;
    ready.fd_count = watched.count;
    for (uint32_t i = 0; i < watched.count; ++i)
        ready.fd_array[i] = static_cast<SOCKET>(watched.handles[i]);
    timeval timeout;
    timeout.tv_sec = 0;
    timeout.tv_usec = kWaitMs * 1000;
    int readyCount = select(0, &ready, NULL, NULL, &timeout);
    if (readyCount == SOCKET_ERROR) Fail(SocketFailure::Wait);
    if (readyCount <= 0) return kNoSocket;
    bool readable[SocketSet::kCapacity];
    for (uint32_t i = 0; i < watched.count; ++i)
        readable[i] = FD_ISSET(static_cast<SOCKET>(watched.handles[i]), &ready) != 0;
    return watched.handles[watched.ChooseReadable(readable)];
}

uint32_t ZevOrizuDEROvuvir::ReadDatagram(intptr_t socket, uint8_t* buffer,
                                         uint32_t size, uint32_t& address,
                                         uint16_t& port) {
    sockaddr_in sender;
    int senderLength = sizeof sender;
    int capacity = size > static_cast<uint32_t>(INT_MAX)
                       ? INT_MAX
                       : static_cast<int>(size);
    int length = recvfrom(static_cast<SOCKET>(socket),
                          reinterpret_cast<char*>(buffer), capacity, 0,
                          reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (length == SOCKET_ERROR) {
        Fail(SocketFailure::Receive);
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
    int sent = sendto(static_cast<SOCKET>(socket),
                      reinterpret_cast<const char*>(data),
                      static_cast<int>(length), 0,
                      reinterpret_cast<sockaddr*>(&destination),
                      sizeof destination);
    if (sent == SOCKET_ERROR) return Fail(SocketFailure::Send);
    return true;
}
