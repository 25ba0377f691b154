// SettingsChange: the settings command (4 or 5) to one device and the
// look for it at its new address afterwards; shared by `set-ip` and
// `apply`.
#ifndef NAMER_TOOL_SETTINGSCHANGE_H
#define NAMER_TOOL_SETTINGSCHANGE_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "tools/namer/DatagramChannel.h"
#include "tools/namer/DeviceDescription.h"
#include "tools/namer/Invocation.h"

namespace peer {

struct SettingsOutcome {
    bool answered = false;  // false: no answer (reported on `err`)
    uint32_t status = 0;
    bool seen = false;  // status ok and the device answered at run.address
};

// Sends run.settings (run.address, `name` when given, run.credentials) to
// run.mac, along the route to `device` when it was heard (credentials
// then go no further than PlanRoute allows, with CredentialsRoute's
// warning on `err`); after an ok with a static address, pings the device
// at its new address for run.confirmWait.
SettingsOutcome SendSettings(const Invocation& run, DatagramChannel& channel,
                             const std::optional<DeviceDescription>& device,
                             const std::optional<std::string>& name,
                             std::ostream& err);

}  // namespace peer

#endif
