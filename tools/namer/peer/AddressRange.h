// AddressRange: `apply --range A-B` (or A-N, or A/P): the matching devices, ordered by
// hardware address, each given the next free address of the range; the
// result is a plan (Plan.h) applied like one read from a file.
//
// A range serves the devices heard on one interface: the selected one
// whose subnet holds the range, or else the only one the matching devices
// were heard on (`--interface` narrows the choice).  An address is free
// when AddressSafety.h allows it (not this host's, reported by no other
// device, no ARP answer on that interface) and it is not the network or
// broadcast address of its subnet.  A matching device that already holds
// an address of the range (reported by no other device) keeps it, so that
// a second run changes nothing.
#ifndef TOOLS_NAMER_PEER_ADDRESSRANGE_H
#define TOOLS_NAMER_PEER_ADDRESSRANGE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/ArpProbe.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/LocalInterface.h"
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

struct RangeRequest {
    AddressRange range;
    uint32_t netmask = 0;
    std::optional<uint32_t> gateway;  // absent: each device keeps its own
    std::optional<DeviceKind> match;  // subtype 0: any
    std::optional<Credentials> credentials;
};

// "A-B".
std::string RangeText(const AddressRange& range);

// One row per matching device heard on the range's interface (line
// numbers count devices from 1); a device left without an address gets an
// invalid row saying why.  The free addresses are probed in rounds of
// several at once through `probe`, a round per ArpProbeWait.  False, with
// `error` naming the interfaces, when the matching devices were heard on
// several interfaces and none of them holds the range.
bool PlanRange(const RangeRequest& request,
               const std::vector<DeviceDescription>& devices,
               const std::vector<LocalInterface>& interfaces,
               const AddressProbe& probe, std::vector<PlanRow>& rows,
               std::string& error);

}  // namespace peer

#endif
