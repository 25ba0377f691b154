// ListenAddress: where an HTTP front end listens, as given on the command
// line (`--listen ADDR:PORT`, `ADDR` or `:PORT`), and whether that is this
// host's loopback only.  IPv4, numeric: a name would be resolved, and a
// page served on the wrong address is an exposure.
#ifndef TOOLS_NAMER_WEB_LISTENADDRESS_H
#define TOOLS_NAMER_WEB_LISTENADDRESS_H

#include <cstdint>
#include <optional>
#include <string>

namespace web {

struct ListenAddress {
    uint32_t address = 0x7f000001;  // host order; 127.0.0.1
    uint16_t port = 0;              // 0: a free one

    std::string AddressText() const;
    // "127.0.0.1:8080".
    std::string Text() const;
    bool Loopback() const { return (address >> 24) == 127; }
    bool Any() const { return address == 0; }
};

// `defaultPort` fills in a port the text leaves out.  Nothing, with the
// reason in `error`, for anything but a dotted IPv4 address and a port of
// at most 65535.
std::optional<ListenAddress> ParseListenAddress(const std::string& text,
                                                uint16_t defaultPort,
                                                std::string& error);

}  // namespace web

#endif
