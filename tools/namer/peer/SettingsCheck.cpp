// SettingsCheck: subnet arithmetic on the settings of set-ip.
#include "tools/namer/peer/SettingsCheck.h"

#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

bool Contiguous(uint32_t netmask) {
    const uint32_t host = ~netmask;
    return (host & (host + 1)) == 0;
}

bool HostAddress(uint32_t address) {
    const uint32_t first = address >> 24;
    // Refuses a first octet of 0 or 127 and everything from 224 up, multicast included.
    return first != 0 && first != 127 && first < 224;
}

}  // namespace

bool SubnetEdge(uint32_t address, uint32_t netmask) {
    const uint32_t host = address & ~netmask;
    // ~netmask >= 3 means at least two host bits: /24 marks .0 and .255, while /31 and /32 mark
    // nothing.
    return ~netmask >= 3 && (host == 0 || host == ~netmask);
}

std::optional<std::string> StaticSettingsProblem(uint32_t address,
                                                 uint32_t netmask,
                                                 uint32_t gateway,
                                                 bool foreignGateway) {
    // 0 is checked separately because an all-zero mask passes Contiguous: all host bits are set,
    // and 0xFFFFFFFF + 1 wraps to 0.
    if (netmask == 0 || !Contiguous(netmask))
        return "netmask " + FormatIpv4(netmask) +
               " is not a run of one bits from the top";
    if (!HostAddress(address))
        return FormatIpv4(address) + " is not a host address";
    if (SubnetEdge(address, netmask))
        return FormatIpv4(address) + " is the " +
               ((address & ~netmask) == 0 ? "network" : "broadcast") +
               " address of its subnet";
    // A gateway of 0 means none; foreignGateway skips the subnet test entirely.
    if (gateway == 0 || foreignGateway) return std::nullopt;
    if ((gateway & netmask) != (address & netmask) ||
        SubnetEdge(gateway, netmask) || gateway == address)
        return "gateway " + FormatIpv4(gateway) + " is not another host of " +
               FormatIpv4(address & netmask) + "/" + FormatIpv4(netmask) +
               " (--force sends it anyway)";
    return std::nullopt;
}

std::string KeptGatewayProblem(uint32_t gateway, uint32_t address,
                               uint32_t netmask) {
    return "the device's gateway " + FormatIpv4(gateway) +
           " would be kept but is not another host of " +
           FormatIpv4(address & netmask) + "/" + FormatIpv4(netmask) +
           ": give a gateway (0.0.0.0: none) or --force";
}

}  // namespace peer
