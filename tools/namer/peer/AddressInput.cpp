// AddressInput: reading typed hardware addresses, netmasks and CIDR forms.
#include "tools/namer/peer/AddressInput.h"

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/NumberText.h"
#include "tools/namer/peer/PrintableText.h"

namespace peer {

namespace {

const char* const MacForms =
    "give six hex octets, e.g. 02:77:00:00:00:09, 02-77-00-00-00-09, "
    "027700000009 or 0277.0000.0009";
const char* const NetmaskForms =
    "give a dotted netmask such as 255.255.255.0 or a prefix length 0 to 32 "
    "such as 24";
const char* const AddressForms =
    "give a dotted address such as 172.31.5.50, or with its prefix length "
    "such as 172.31.5.50/24";

std::optional<uint32_t> ReadPrefixLength(const std::string& text) {
    const std::optional<uint32_t> length = ParsePrefixLength(text);
    if (!length) return std::nullopt;
    return PrefixNetmask(*length);
}

}  // namespace

std::optional<uint32_t> ParsePrefixLength(const std::string& text) {
    // Two digits at most: "024" is not a length anyone types.
    if (text.size() > 2) return std::nullopt;
    return ParseDecimal(text, 32);
}

uint32_t PrefixNetmask(uint32_t length) {
    // Length 0 is handled apart, because shifting a 32-bit value by 32 is undefined; 24 gives all
    // ones shifted left by 8, which is 255.255.255.0. The length must be at most 32.
    return length == 0 ? 0 : ~uint32_t{0} << (32 - length);
}

std::optional<uint64_t> ReadMac(const std::string& text, std::string& problem) {
    const std::optional<uint64_t> mac = ParseMac(text);
    if (!mac)
        problem =
            PrintableText(text) + " is not a hardware address: " + MacForms;
    return mac;
}

std::optional<uint32_t> ReadNetmask(const std::string& text,
                                    std::string& problem) {
    std::optional<uint32_t> netmask = ParseIpv4(text);
    if (!netmask)
        netmask = ReadPrefixLength(
            !text.empty() && text[0] == '/' ? text.substr(1) : text);
    if (!netmask)
        problem = PrintableText(text) + " is not a netmask: " + NetmaskForms;
    return netmask;
}

std::optional<AddressWithMask> ReadAddress(const std::string& text,
                                           std::string& problem) {
    const size_t slash = text.find('/');
    AddressWithMask read;
    // With no '/', slash is npos, so the whole text is read as the address.
    const std::optional<uint32_t> address = ParseIpv4(text.substr(0, slash));
    if (slash != std::string::npos) {
        read.netmask = ReadPrefixLength(text.substr(slash + 1));
        if (address && !read.netmask) {
            problem = PrintableText(text) +
                      ": the prefix length after / must be 0 to 32; " +
                      AddressForms;
            return std::nullopt;
        }
    }
    if (!address) {
        problem =
            PrintableText(text) + " is not an IPv4 address: " + AddressForms;
        return std::nullopt;
    }
    read.address = *address;
    return read;
}

bool JoinNetmask(const AddressWithMask& address,
                 std::optional<uint32_t>& netmask, std::string& problem) {
    // An address without a prefix leaves the given netmask as it is; a prefix matching the given
    // netmask passes; a different one fails with a problem; otherwise the prefix becomes the
    // netmask.
    if (!address.netmask) return true;
    if (netmask && *netmask != *address.netmask) {
        problem = "the prefix of the address " + FormatIpv4(address.address) +
                  " gives netmask " + FormatIpv4(*address.netmask) +
                  ", the netmask given is " + FormatIpv4(*netmask) +
                  ": give one of them, or both alike";
        return false;
    }
    netmask = address.netmask;
    return true;
}

}  // namespace peer
