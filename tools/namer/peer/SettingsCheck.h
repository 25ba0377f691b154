// SettingsCheck: whether static network settings can work before they are
// sent to a device that would take them and drop off the network.
#ifndef TOOLS_NAMER_PEER_SETTINGSCHECK_H
#define TOOLS_NAMER_PEER_SETTINGSCHECK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace peer {

// What a device's interface record holds (without the terminator).
constexpr size_t MaxNameBytes = 63;
constexpr size_t MaxSettingsTextBytes = 255;

// Whether `address` is the network or broadcast address of its subnet by
// `netmask` (only subnets of 4 addresses or more have both).
bool SubnetEdge(uint32_t address, uint32_t netmask);

// Why `address` with `netmask` and `gateway` (0: none) cannot work, or
// nothing when they can: a netmask whose one bits are not contiguous from
// the top, or 0; an address that is not a host address (0.0.0.0/8,
// 127.0.0.0/8, multicast and above) or is its subnet's network or
// broadcast address (subnets of 4 addresses or more); a gateway that is
// not a usable address of the new subnet, unless `foreignGateway` allows
// that.
std::optional<std::string> StaticSettingsProblem(uint32_t address,
                                                 uint32_t netmask,
                                                 uint32_t gateway,
                                                 bool foreignGateway);

// What StaticSettingsProblem's gateway refusal says when the gateway was
// not given but kept from the device.
std::string KeptGatewayProblem(uint32_t gateway, uint32_t address,
                               uint32_t netmask);

}  // namespace peer

#endif
