// ServeActions: what the page of `namer serve` asks of one device: ping,
// read records, check new network settings, send them.  Each action opens
// sockets of its own (the tool's first channel belongs to the presence
// feed's thread) and runs the same peer calls as the verb of its name, so
// that the page refuses and reports what the command line does.  No
// answer carries a password.
#ifndef TOOLS_NAMER_WEB_SERVEACTIONS_H
#define TOOLS_NAMER_WEB_SERVEACTIONS_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/Route.h"

namespace web {

// What the actions take from the tool's options.
struct ActionSetup {
    peer::ChannelFactory openChannel;
    peer::Addressing device;  // target, timeout and retries; mac per action
};

// A request the page got wrong: answered 400 with `what`.
struct BadRequest {
    std::string what;
};

// A JSON body's fields, read or refused with BadRequest.
std::string TextField(const nlohmann::json& body, const char* key,
                      bool required);
uint64_t MacField(const nlohmann::json& body);

// The answers, each a JSON object (see the README's API).  Throw
// BadRequest for a body they cannot use; `notes` gets what the peer calls
// noted on the way.
nlohmann::json PingAction(const nlohmann::json& body, const ActionSetup& setup);
nlohmann::json GetAction(const nlohmann::json& body, const ActionSetup& setup);
// `send` false: the check of set-ip/check, nothing sent to the device.
nlohmann::json SetIpAction(const nlohmann::json& body, const ActionSetup& setup,
                           bool send);

}  // namespace web

#endif
