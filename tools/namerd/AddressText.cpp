// AddressText: parsing and printing of addresses.
#include "tools/namerd/AddressText.h"

#include <cstdio>

namespace namerd {

namespace {

// Converts IPv4 addresses held as 32-bit integers, and MAC addresses held in the low 48 bits of a
// 64-bit integer, to and from text, most significant byte first.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string FormatIpv4(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                  (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

std::optional<uint64_t> ParseMac(std::string_view text) {
    // Only the exact form "aa:bb:cc:dd:ee:ff" is accepted: 17 characters, two hex digits per octet
    // in either case, and ':' between octets.
    if (text.size() != 17) return std::nullopt;
    uint64_t mac = 0;
    for (size_t octet = 0; octet < 6; ++octet) {
        const size_t at = octet * 3;
        // Octet n starts at 3n, so separators are checked at positions 2, 5, 8, 11 and 14.
        if (octet > 0 && text[at - 1] != ':') return std::nullopt;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        mac = (mac << 8) | static_cast<uint64_t>(high * 16 + low);
    }
    return mac;
}

std::string FormatMac(uint64_t mac) {
    char text[18];
    // Always lowercase; bits above the 48th are not printed.
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x",
                  static_cast<unsigned>((mac >> 40) & 0xFF),
                  static_cast<unsigned>((mac >> 32) & 0xFF),
                  static_cast<unsigned>((mac >> 24) & 0xFF),
                  static_cast<unsigned>((mac >> 16) & 0xFF),
                  static_cast<unsigned>((mac >> 8) & 0xFF),
                  static_cast<unsigned>(mac & 0xFF));
    return text;
}

}  // namespace namerd
