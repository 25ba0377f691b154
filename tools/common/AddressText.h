// AddressText: the text forms of the two address kinds the tools deal
// with, dotted IPv4 quads and colon-separated hardware addresses.
//
// IPv4 addresses are numbers in host order whose most significant byte is
// the first number of the dotted form (10.77.0.1 is 0x0A4D0001), as in the
// records on the wire.  Hardware addresses are 48-bit numbers whose first
// octet is the most significant.
#ifndef TOOLS_COMMON_ADDRESSTEXT_H
#define TOOLS_COMMON_ADDRESSTEXT_H

#include <cstdint>
#include <optional>
#include <string>

namespace netaddr {

// Exactly four decimal numbers 0..255 separated by dots, no signs, no
// spaces, at most three digits each.
std::optional<uint32_t> ParseIpv4(const std::string& text);
std::string FormatIpv4(uint32_t address);

// Twelve hex digits (either case): six pairs separated by ':' or by '-'
// (02:77:00:00:00:09, 02-77-00-00-00-09), three fours separated by '.'
// (0277.0000.0009), or none at all (027700000009).
std::optional<uint64_t> ParseMac(const std::string& text);
// Lower-case, colon-separated.
std::string FormatMac(uint64_t mac);

}  // namespace netaddr

#endif
