// AddressText: dotted IPv4 quads and colon-separated hardware addresses.
//
// IPv4 addresses are numbers in host order whose most significant byte is
// the first number of the dotted form (192.168.0.1 is 0xC0A80001), as the
// library's records hold them.  A hardware address is a 48-bit number whose
// first octet is the most significant.
#ifndef NAMERD_ADDRESSTEXT_H
#define NAMERD_ADDRESSTEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace namerd {

std::string FormatIpv4(uint32_t address);

// Exactly six two-digit hex octets separated by ':', either case.
std::optional<uint64_t> ParseMac(std::string_view text);
// Lower case, colon-separated.
std::string FormatMac(uint64_t mac);

}  // namespace namerd

#endif
