// AddressSafety: the addresses a peer never gives a device, one rule set
// for `set-ip`, plan rows and ranges.  An address is not given when
//
//   - it is an address of this host, on any of its interfaces;
//   - another device (another hardware address) reports it;
//   - two rows of one run would give it;
//   - something answers an ARP probe for it on the link where the device
//     was heard (other than the device itself), or it cannot be probed
//     there: not knowing is not taken for free.
//
// The network and broadcast addresses of the new subnet are refused with
// the rest of the settings (SettingsCheck.h).  A device keeping its own
// current address takes nothing from anyone and is not probed.
#ifndef TOOLS_NAMER_PEER_ADDRESSSAFETY_H
#define TOOLS_NAMER_PEER_ADDRESSSAFETY_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/ArpProbe.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/LocalInterface.h"

namespace peer {

// An address about to be given to a device.
struct AddressUse {
    uint64_t mac = 0;  // the device
    uint32_t address = 0;
    std::optional<std::string> heardOn;  // where the device was heard
    std::optional<uint32_t> current;     // the device's address now
    int line = 0;                        // its row (0: not a plan's)
};

// Why `address` cannot go to device `mac` by what is known without
// probing: this host's, or reported by another of `devices`; nothing when
// neither.
std::optional<std::string> KnownConflict(
    uint32_t address, uint64_t mac,
    const std::vector<LocalInterface>& interfaces,
    const std::vector<DeviceDescription>& devices);

// What a probe's answer means for giving `target`'s address to `mac`:
// nothing when no one but the device itself answered, otherwise why not
// (a holder's hardware address, or why the probe could not run).
std::optional<std::string> ProbeConflict(const ProbeTarget& target,
                                         const ProbeResult& result,
                                         uint64_t mac);

// One answer per use, in order: why its address cannot be given, or
// nothing.  The rules that need no probe come first; the uses left are
// probed all at once through `probe` (one call, about ArpProbeWait).
std::vector<std::optional<std::string>> AddressProblems(
    const std::vector<AddressUse>& uses,
    const std::vector<LocalInterface>& interfaces,
    const std::vector<DeviceDescription>& devices, const AddressProbe& probe);

// A probe that remembers its answers, so that addresses a range probed
// while choosing are not probed again when its rows are judged.
AddressProbe RememberingProbe(AddressProbe probe);

}  // namespace peer

#endif
