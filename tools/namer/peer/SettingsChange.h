// SettingsChange: the settings command (4 or 5) to one device and the look
// for it at its new address afterwards; `set-ip` sends one, `apply` one
// per plan row.
#ifndef TOOLS_NAMER_PEER_SETTINGSCHANGE_H
#define TOOLS_NAMER_PEER_SETTINGSCHANGE_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/namer/peer/Credentials.h"
#include "tools/namer/peer/RecordValues.h"
#include "tools/namer/peer/Route.h"
#include "tools/namer/peer/SettingChanges.h"

namespace peer {

struct SettingsRequest {
    Addressing device;
    std::optional<uint32_t> address;  // absent for an automatic address
    NetworkSettings settings;
    // Absent: command 4 sends the name the device has now (learnt from
    // its hello), command 5 none.
    std::optional<std::string> name;
    std::optional<Credentials> credentials;
    bool notify = false;  // command 5, which also tells the device's host
    // How long to look for the device at its new static address, and
    // whether the exchange looks (apply looks for all its rows' devices
    // together, Confirmation.h).
    Clock::duration confirmWait = std::chrono::seconds(5);
    bool confirm = true;
    // Of a static address: the gateway, or the further address, was not
    // given, so the device keeps its own (a kept gateway outside the new
    // subnet refuses the change unless `force`).
    bool keepGateway = false;
    bool keepExtra = false;
    bool force = false;  // a gateway outside the new subnet is sent
    // The caller has already warned that these credentials go as a
    // broadcast (apply: once for the run), so the exchange does not.
    bool broadcastWarned = false;
    // Judge only: find the device, lay the settings over its own and
    // check them, but send nothing (a form that asks before it sends).
    bool checkOnly = false;
};

struct SettingsOutcome {
    // False: the device was not found, did not say its name, or did not
    // answer (each noted).
    bool answered = false;
    uint32_t status = 0;
    bool seen = false;  // status ok and the device answered at the address
    // The device's current name, learnt and sent because none was given.
    std::optional<std::string> keptName;
    // Why nothing was sent: settings that cannot work on this device, or
    // an address the rules of AddressSafety.h do not give.
    std::optional<std::string> unsafe;
    std::vector<SettingChange> changes;  // of a static address, old and new
    // Of a check only: the warning that the credentials would go as a
    // broadcast (CredentialsRoute), when they would.
    std::optional<std::string> broadcastWarning;
};

// The whole change as `set-ip` makes it: finds the device when it has to
// (no target, its name to keep, or a static address), lays the request
// over the device's settings as a plan row would be (PlanFor), checks a
// static address by AddressSafety.h (an ARP probe on the interface the
// device was heard on), then sends and confirms; with request.checkOnly
// it stops before sending, `answered` telling that the device was found.
SettingsOutcome ChangeSettings(DatagramChannel& channel,
                               const SettingsRequest& request,
                               const Notes& notes);

// Sends the settings to the device, along the route to `heard` when it was
// heard (credentials then go no further than PlanRoute allows, with
// CredentialsRoute's warning); after an ok with a static address, looks
// for the device at its new address for request.confirmWait (unless
// request.confirm is false).
SettingsOutcome SendSettings(DatagramChannel& channel,
                             const SettingsRequest& request,
                             const std::optional<DeviceDescription>& heard,
                             const Notes& notes);

}  // namespace peer

#endif
