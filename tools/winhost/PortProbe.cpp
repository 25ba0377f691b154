// PortProbe: one socket per port, on Windows Sockets 2.
#include "tools/winhost/PortProbe.h"

#include <winsock2.h>

#include <cstdio>

namespace {

// Binds a sharing UDP socket to `port` and closes it again: 0 when it
// bound, else the bind's error.  `probed` turns false, with a message, when
// no socket could be created and set up.
int TryBind(uint16_t port, bool& probed) {
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    BOOL on = TRUE;
    if (probe == INVALID_SOCKET ||
        setsockopt(probe, SOL_SOCKET, SO_REUSEADDR,
                   reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        std::fprintf(stderr,
                     "winhost: no probe socket for port %u (error %d)\n", port,
                     WSAGetLastError());
        if (probe != INVALID_SOCKET) closesocket(probe);
        probed = false;
        return 0;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    const int result =
        bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0
            ? 0
            : WSAGetLastError();
    closesocket(probe);
    return result;
}

}  // namespace

bool ProbePorts(const std::vector<uint16_t>& ports) {
    WSADATA startupData;
    if (WSAStartup(MAKEWORD(2, 2), &startupData) != 0) {
        std::fprintf(stderr, "winhost: WSAStartup failed\n");
        return false;
    }
    bool probed = true;
    for (uint16_t port : ports) {
        const int result = TryBind(port, probed);
        if (!probed) break;
        if (result == 0)
            std::printf("winhost: port %u bound\n", port);
        else
            std::printf("winhost: port %u refused (error %d)\n", port, result);
    }
    std::fflush(stdout);
    WSACleanup();
    return probed;
}
