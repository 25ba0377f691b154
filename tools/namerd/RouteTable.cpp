// RouteTable: parsing of /proc/net/route.
#include "tools/namerd/RouteTable.h"

#include <arpa/inet.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace namerd {

namespace {

// Bits of the hex Flags column; a route counts only when both are set, e.g. flags "0003".
constexpr unsigned long RouteUp = 0x1;
constexpr unsigned long RouteGateway = 0x2;

// At most 8 digits keeps a hex value within 32 bits before the later cast; requiring every
// character to be used rejects trailing text such as "00A8XYZ".
bool ParseUnsigned(const std::string& text, int base, unsigned long& value) {
    if (text.empty() || text.size() > 8) return false;
    size_t used = 0;
    try {
        value = std::stoul(text, &used, base);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

}  // namespace

uint32_t DefaultGateway(std::string_view routeTable,
                        std::string_view interfaceName) {
    // The first line is the header and is skipped; a line with fewer than eight fields, another
    // interface, or any field that fails to parse is ignored.
    std::istringstream lines{std::string(routeTable)};
    std::string line;
    std::getline(lines, line);  // the header
    uint32_t gateway = 0;
    unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, via, flags, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> via >> flags >> refCount >>
              use >> metric >> mask))
            continue;
        unsigned long destinationValue, viaValue, flagsValue, metricValue,
            maskValue;
        if (name != interfaceName ||
            !ParseUnsigned(destination, 16, destinationValue) ||
            !ParseUnsigned(via, 16, viaValue) ||
            !ParseUnsigned(flags, 16, flagsValue) ||
            !ParseUnsigned(metric, 10, metricValue) ||
            !ParseUnsigned(mask, 16, maskValue))
            continue;
        const bool isDefault = destinationValue == 0 && maskValue == 0;
        const bool usable =
            (flagsValue & (RouteUp | RouteGateway)) == (RouteUp | RouteGateway);
        // Strict "<" keeps the first of several default routes with equal metric; since bestMetric
        // starts at the largest unsigned long, any parsed metric (at most 8 digits) beats it.
        if (isDefault && usable && metricValue < bestMetric) {
            bestMetric = metricValue;
            // The column holds network-order bytes read as a native number; ntohl turns "0100A8C0"
            // (0x0100A8C0) into 0xC0A80001 on a little-endian host.
            gateway = ntohl(static_cast<uint32_t>(viaValue));
        }
    }
    return gateway;
}

// A missing or unreadable file gives empty text, and DefaultGateway on empty text returns 0.
std::string ReadRouteTable() {
    std::ifstream file("/proc/net/route");
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace namerd
