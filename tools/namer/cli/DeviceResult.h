// DeviceResult: the result of a verb addressed to one device, as the
// writer gets it: the command, the device's "mac", its status as "status"
// (the word) and "statusCode", then the verb's own fields.
#ifndef TOOLS_NAMER_CLI_DEVICERESULT_H
#define TOOLS_NAMER_CLI_DEVICERESULT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/namer/output/Writer.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

// Starts the result; CSV writes it as one line of `csvFields`.
void StartDeviceResult(Writer& out, const std::string& command, uint64_t mac,
                       std::vector<std::string> csvFields = {});

void AttrStatus(Writer& out, uint32_t status);

// The whole result of a verb that only reports a status: "status: <word>"
// for people, with its meaning where known (StatusText); true for StatusOk.
bool WriteStatusResult(Writer& out, const std::string& command, uint64_t mac,
                       uint32_t status,
                       AskedWith asked = AskedWith::NoCredentials);

}  // namespace peer

#endif
