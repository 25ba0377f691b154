// ListenAddress: the `--listen` text read and written back.
#include "tools/namer/web/ListenAddress.h"

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/NumberText.h"

namespace web {

std::string ListenAddress::AddressText() const {
    return peer::FormatIpv4(address);
}

std::string ListenAddress::Text() const {
    return AddressText() + ":" + std::to_string(port);
}

std::optional<ListenAddress> ParseListenAddress(const std::string& text,
                                                uint16_t defaultPort,
                                                std::string& error) {
    ListenAddress listen;
    listen.port = defaultPort;
    const size_t colon = text.rfind(':');
    const std::string host = text.substr(0, colon);
    if (colon != std::string::npos) {
        const std::optional<uint32_t> port =
            peer::ParseDecimal(text.substr(colon + 1), 65535);
        if (!port) {
            error = "\"" + text + "\": the port must be a number up to 65535";
            return std::nullopt;
        }
        listen.port = static_cast<uint16_t>(*port);
    }
    if (!host.empty()) {
        const std::optional<uint32_t> address = peer::ParseIpv4(host);
        if (!address) {
            error = "\"" + text +
                    "\": expected an IPv4 address and port, as 127.0.0.1:8080";
            return std::nullopt;
        }
        listen.address = *address;
    }
    return listen;
}

}  // namespace web
