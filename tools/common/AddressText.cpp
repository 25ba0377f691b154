// AddressText: parsing and printing of IPv4 and hardware addresses.
#include "tools/common/AddressText.h"

#include <cstdio>

namespace netaddr {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<uint32_t> ParseIpv4(const std::string& text) {
    uint32_t address = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return std::nullopt;
            ++pos;
        }
        uint32_t value = 0;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' &&
               digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
        address = (address << 8) | value;
    }
    if (pos != text.size()) return std::nullopt;
    return address;
}

std::string FormatIpv4(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                  (address >> 16) & 0xFFu, (address >> 8) & 0xFFu,
                  address & 0xFFu);
    return text;
}

std::optional<uint64_t> ParseMac(const std::string& text) {
    // Where the separators stand in each accepted layout: six groups of two
    // digits (':' or '-', one kind throughout), three groups of four ('.'),
    // or none.
    size_t group = 0;
    char separator = 0;
    if (text.size() == 17 && (text[2] == ':' || text[2] == '-')) {
        group = 2;
        separator = text[2];
    } else if (text.size() == 14 && text[4] == '.') {
        group = 4;
        separator = '.';
    } else if (text.size() != 12) {
        return std::nullopt;
    }
    uint64_t mac = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (group != 0 && at % (group + 1) == group) {
            if (text[at] != separator) return std::nullopt;
            continue;
        }
        const int digit = HexDigit(text[at]);
        if (digit < 0) return std::nullopt;
        mac = (mac << 4) | static_cast<uint64_t>(digit);
    }
    return mac;
}

std::string FormatMac(uint64_t mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x",
                  static_cast<unsigned>((mac >> 40) & 0xFF),
                  static_cast<unsigned>((mac >> 32) & 0xFF),
                  static_cast<unsigned>((mac >> 24) & 0xFF),
                  static_cast<unsigned>((mac >> 16) & 0xFF),
                  static_cast<unsigned>((mac >> 8) & 0xFF),
                  static_cast<unsigned>(mac & 0xFF));
    return text;
}

}  // namespace netaddr
