// HttpClient: a plain socket client of the embedded HTTP server for the
// tests that run it in a private namespace.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace webtest {

// Sends `request` as is to 127.0.0.1:port; reads what comes back until the
// server closes or `until` appears.
inline std::string Exchange(uint16_t port, const std::string& request,
                            const std::string& until = "") {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return "";
    }
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        reply.append(buffer, static_cast<size_t>(got));
        if (!until.empty() && reply.find(until) != std::string::npos) break;
    }
    close(fd);
    return reply;
}

inline std::string Get(uint16_t port, const std::string& path) {
    return Exchange(port, "GET " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Connection: close\r\n\r\n");
}

}  // namespace webtest
