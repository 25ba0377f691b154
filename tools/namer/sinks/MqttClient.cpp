// MqttClient: the broker's URL read into connection settings.
#include "tools/namer/sinks/MqttClient.h"

#include <string>

namespace peer {

namespace {

// One accepted URL scheme, with the port used when the URL gives none and whether the connection
// uses TLS.
struct Scheme {
    const char* prefix;
    int port;
    bool tls;
};
constexpr Scheme Schemes[] = {{"mqtt://", 1883, false},
                              {"mqtts://", 8883, true}};

bool ParsePort(const std::string& text, int& port) {
    // At most five digits keeps stoi from overflowing; "99999" passes the digit check and then
    // fails the range, while "", "0" and "+1" are refused.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

}  // namespace

bool ParseMqttUrl(const std::string& url, MqttSettings& settings,
                  std::string& error) {
    for (const Scheme& scheme : Schemes) {
        const std::string prefix = scheme.prefix;
        if (url.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = url.substr(prefix.size());
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        const size_t colon = rest.rfind(':');
        std::string host = rest.substr(0, colon);
        int port = scheme.port;
        if (colon != std::string::npos &&
            !ParsePort(rest.substr(colon + 1), port)) {
            error = "the port of " + url + " is not a number from 1 to 65535";
            return false;
        }
        // A host with a path, user information, query, fragment or space is refused rather than
        // passed to the connection.
        if (host.empty() || host.find_first_of("/@?# ") != std::string::npos) {
            error = url + " names no host (mqtt://HOST[:PORT])";
            return false;
        }
        settings.host = host;
        settings.port = port;
        settings.tls = scheme.tls;
        return true;
    }
    error = url + " is neither mqtt://HOST[:PORT] nor mqtts://HOST[:PORT]";
    return false;
}

}  // namespace peer
