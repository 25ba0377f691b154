// RouteTable: the default gateway of an interface from the kernel's IPv4
// routing table as /proc/net/route shows it:
//
//   Iface  Destination  Gateway   Flags  RefCnt  Use  Metric  Mask      ...
//   eth0   00000000     0100A8C0  0003   0       0    100     00000000  ...
//
// One header line, then one route per line, whitespace-separated.
// Addresses are the hex digits of the address's four bytes in network order
// read as one native number (so "0100A8C0" is 192.168.0.1 on a
// little-endian machine); flags are hex (1 up, 2 gateway); the metric is
// decimal.
#ifndef NAMERD_ROUTETABLE_H
#define NAMERD_ROUTETABLE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace namerd {

// The gateway (host order) of the up default route (destination and mask
// 0, gateway flag set) of `interfaceName` with the lowest metric; 0 when
// there is none.  Malformed lines are skipped.
uint32_t DefaultGateway(std::string_view routeTable,
                        std::string_view interfaceName);

// The text of /proc/net/route; empty when it cannot be read.
std::string ReadRouteTable();

}  // namespace namerd

#endif
