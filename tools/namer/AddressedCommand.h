// AddressedCommand: what the commands addressed to one device share: the
// exchange with its "no answer" report, and the status line.
#ifndef NAMER_TOOL_ADDRESSEDCOMMAND_H
#define NAMER_TOOL_ADDRESSEDCOMMAND_H

#include <iosfwd>
#include <optional>

#include "tools/namer/Exchange.h"
#include "tools/namer/Invocation.h"

namespace peer {

// Exchange with the run's target, timeout and retries; reports a missing
// answer on `err`.
std::optional<Reply> AskDevice(const Invocation& run, DatagramChannel& channel, AddressedRequest request,
                               std::ostream& err);

// Prints "status: <name>" and returns ExitSuccess for StatusOk, ExitFailure
// for anything else.
int ReportStatus(uint32_t status, std::ostream& out);

}  // namespace peer

#endif
