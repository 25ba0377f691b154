// SettingChanges: what a settings change would do to a device, field by
// field, old and new, so that a dry run and a result show
// "address 192.168.0.10 -> 172.31.5.20, netmask … , gateway kept 0.0.0.0".
#ifndef TOOLS_NAMER_PEER_SETTINGCHANGES_H
#define TOOLS_NAMER_PEER_SETTINGCHANGES_H

#include <string>
#include <vector>

#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Plan.h"

namespace peer {

struct SettingChange {
    std::string
        field;  // "address", "netmask", "gateway", "name", "settings text"
    std::string before;  // as printed: an address, "automatic", a quoted text
    std::string after;   // equal to `before` when the field is kept

    bool Kept() const { return before == after; }
};

// Address, netmask and gateway always (automatic: the address alone), the
// name and the settings text when they change.  A value the device did
// not report is "unknown".
std::vector<SettingChange> SettingChanges(const DeviceDescription& device,
                                          const PlannedSettings& planned);

// "address A -> B, netmask kept M, gateway G -> H", fields in order.
std::string ChangesText(const std::vector<SettingChange>& changes);

}  // namespace peer

#endif
