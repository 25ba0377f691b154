// AddressRange: `apply --range A-B` (or A-N, or A/P): the matching devices, ordered by
// hardware address, each given the next free address of the range; the
// result is a plan (Plan.h) applied like one read from a file.
//
// An address is free when no device on the wire reports it and nothing
// answers an ARP probe for it on the interface where the device was
// heard.  A matching device that already holds an address of the range
// (reported by no other device) keeps it, so that a second run changes
// nothing.
#ifndef TOOLS_NAMER_PEER_ADDRESSRANGE_H
#define TOOLS_NAMER_PEER_ADDRESSRANGE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Plan.h"

namespace peer {

struct AddressRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

// At most 65536 addresses, in one of three forms: "A-B" with A <= B;
// "A-N", N the last number of the last address (172.31.5.100-109); or a
// subnet "A/P" for its host addresses, its network and broadcast addresses
// left out (172.31.5.96/28: .97 to .110), A its first address and P at
// most 30.  Nothing for any other text, with `problem` (when given) set to
// what was wrong and the forms taken.
std::optional<AddressRange> ParseAddressRange(const std::string& text,
                                              std::string* problem = nullptr);

enum class ProbeAnswer { Free, Taken, Unknown };

// Probes `address` on the interface named `interfaceName`; Unknown when
// the probe could not run (`why` says why).
using AddressProbe = std::function<ProbeAnswer(
    const std::string& interfaceName, uint32_t address, std::string& why)>;

// An ARP probe with no sender address (duplicate address detection), by
// arping(8) from iputils, executed directly (no shell): two requests, one
// second at most.
ProbeAnswer ArpProbe(const std::string& interfaceName, uint32_t address,
                     std::string& why);

struct RangeRequest {
    AddressRange range;
    uint32_t netmask = 0;
    uint32_t gateway = 0;
    std::optional<DeviceKind> match;  // subtype 0: any
    std::optional<Credentials> credentials;
};

// One row per matching device (line numbers count devices from 1); a
// device left without an address gets an invalid row saying why.
std::vector<PlanRow> PlanRange(const RangeRequest& request,
                               const std::vector<DeviceDescription>& devices,
                               const AddressProbe& probe);

}  // namespace peer

#endif
