// HostCommand: the commands a device passes on to its host (7, status; 9,
// action, which may carry credentials) and the support query (any command
// with flag 0x20: is it served?).
#ifndef TOOLS_NAMER_PEER_HOSTCOMMAND_H
#define TOOLS_NAMER_PEER_HOSTCOMMAND_H

#include <optional>

#include "tools/namer/peer/Credentials.h"
#include "tools/namer/peer/Route.h"

namespace peer {

struct HostCommandRequest {
    Addressing device;
    uint32_t command = Command::HostStatus;  // or Command::HostAction
    // Sent only where the device is: a device not addressed by a target
    // is looked up first (see CredentialsRoute).
    std::optional<Credentials> credentials;
};

// The device's status; nothing when it was not found or did not answer
// (noted).
std::optional<uint32_t> SendHostCommand(DatagramChannel& channel,
                                        const HostCommandRequest& request,
                                        const Notes& notes);

struct SupportRequest {
    Addressing device;
    uint32_t command = 0;  // the command asked about
};

// StatusOk when the device serves the command, StatusBootOnly when only
// during boot-up, another status when not; nothing without an answer.
std::optional<uint32_t> AskSupport(DatagramChannel& channel,
                                   const SupportRequest& request,
                                   const Notes& notes);

}  // namespace peer

#endif
