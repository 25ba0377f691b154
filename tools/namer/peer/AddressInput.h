// AddressInput: addresses as technicians type them, read into values, and
// a refusal that says what was wrong and which forms are taken.
//
// Every reader here returns nothing for a text it does not take and sets
// `problem` to one line: the text, why it was refused, and examples of the
// forms taken ("02:77 is not a hardware address: give ...").  A front end
// puts the name of the option or column before it.
#ifndef TOOLS_NAMER_PEER_ADDRESSINPUT_H
#define TOOLS_NAMER_PEER_ADDRESSINPUT_H

#include <cstdint>
#include <optional>
#include <string>

namespace peer {

// A hardware address in any form ParseMac takes.
std::optional<uint64_t> ReadMac(const std::string& text, std::string& problem);

// A netmask: dotted (255.255.255.0) or a prefix length 0 to 32, with or
// without its slash (24, /24).  A dotted mask is not judged here: whether
// its one bits are contiguous is SettingsCheck's question.
std::optional<uint32_t> ReadNetmask(const std::string& text,
                                    std::string& problem);

// An IPv4 address, with the netmask of its subnet when it came in CIDR form
// (172.31.5.50/24).
struct AddressWithMask {
    uint32_t address = 0;
    std::optional<uint32_t> netmask;
};
std::optional<AddressWithMask> ReadAddress(const std::string& text,
                                           std::string& problem);

// A prefix length: one or two decimal digits, 0 to 32.
std::optional<uint32_t> ParsePrefixLength(const std::string& text);
// The netmask of a prefix length 0 to 32.
uint32_t PrefixNetmask(uint32_t length);

// Lays the netmask of an address given in CIDR form over `netmask` (one
// given on its own, or none).  False, with `problem` naming both, when
// both are given and differ.
bool JoinNetmask(const AddressWithMask& address,
                 std::optional<uint32_t>& netmask, std::string& problem);

}  // namespace peer

#endif
