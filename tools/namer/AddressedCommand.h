// AddressedCommand: what the commands addressed to one device share: the
// route to the device, the exchange with its "no answer" report, and the
// status line.
//
// Route: a --target address is used as it is.  A device heard in this run
// gets its requests by unicast when its address is on a subnet of the
// interface it was heard on (or another of this host's), with flag 0x40
// when it could not answer back directly (a foreign subnet); otherwise as
// a limited broadcast with flag 0x40 on that one interface.  A device not
// heard yet is asked by limited broadcast on every selected interface,
// retries with flag 0x40.  --broadcast-reply sets flag 0x40 always.
#ifndef NAMER_TOOL_ADDRESSEDCOMMAND_H
#define NAMER_TOOL_ADDRESSEDCOMMAND_H

#include <iosfwd>
#include <optional>

#include "tools/namer/DeviceDescription.h"
#include "tools/namer/Exchange.h"
#include "tools/namer/Invocation.h"

namespace peer {

Route PlanRoute(const Invocation& run,
                const std::optional<DeviceDescription>& known,
                const std::vector<LocalInterface>& interfaces);

// Learns the device from its hello, asked for by a query (see
// Discovery.h); reports on `err` when it did not answer.
std::optional<DeviceDescription> FindDevice(const Invocation& run,
                                            DatagramChannel& channel,
                                            std::ostream& err);

// Exchange with the run's timeout and retries along `route`; reports a
// missing answer on `err`.
std::optional<Reply> AskDevice(const Invocation& run, DatagramChannel& channel,
                               AddressedRequest request, const Route& route,
                               std::ostream& err);
// The same along the route for a device not heard yet.
std::optional<Reply> AskDevice(const Invocation& run, DatagramChannel& channel,
                               AddressedRequest request, std::ostream& err);

// For a request that carries credentials: the route to `device`, with the
// one-line warning on `err` when the credentials go as a broadcast.
Route CredentialsRoute(const Invocation& run, const DeviceDescription& device,
                       const DatagramChannel& channel, std::ostream& err);

// The JSON document of an addressed command's result: version, command,
// mac, and status when given.
nlohmann::json ResultDocument(const Invocation& run,
                              std::optional<uint32_t> status = std::nullopt);

// Prints a one-result document in the run's format: JSON as it is, CSV as
// a header and one line of `csvKeys`; the table form is the caller's.
void PrintResult(const Invocation& run, const nlohmann::json& document,
                 const std::vector<std::string>& csvKeys, std::ostream& out);

// Prints the status ("status: <word>" in the table; mac, status and
// statusCode otherwise) and returns ExitSuccess for StatusOk, ExitFailure
// for anything else.
int ReportStatus(const Invocation& run, uint32_t status, std::ostream& out);

}  // namespace peer

#endif
