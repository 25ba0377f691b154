// Commands: the tool's commands, each run against a DatagramChannel and
// printing to the given streams.  Each returns the process exit code:
// ExitSuccess, or ExitFailure on refusal, no answer or a failed send.
#ifndef NAMER_TOOL_COMMANDS_H
#define NAMER_TOOL_COMMANDS_H

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "tools/namer/DatagramChannel.h"
#include "tools/namer/Invocation.h"

namespace peer {

// `streaming`: print table rows as devices answer (on a terminal) instead
// of one aligned table, sorted by hardware address, at the end.
int RunDiscover(const Invocation& run, DatagramChannel& channel,
                std::ostream& out, std::ostream& err, bool streaming);
int RunPing(const Invocation& run, DatagramChannel& channel, std::ostream& out,
            std::ostream& err);
int RunGet(const Invocation& run, DatagramChannel& channel, std::ostream& out,
           std::ostream& err);
int RunSetIp(const Invocation& run, DatagramChannel& channel, std::ostream& out,
             std::ostream& err);
// status (command 7) and action (command 9).
int RunHostCommand(const Invocation& run, DatagramChannel& channel,
                   std::ostream& out, std::ostream& err);
int RunSupports(const Invocation& run, DatagramChannel& channel,
                std::ostream& out, std::ostream& err);
// Opens another channel like the one a run was given; null, with `error`
// set, when it cannot.
using ChannelFactory =
    std::function<std::unique_ptr<DatagramChannel>(std::string& error)>;

// `namer apply`: up to run.jobs devices in flight, each on a channel of
// its own from `openChannel` (one job runs on `channel`).
int RunApply(const Invocation& run, DatagramChannel& channel,
             const ChannelFactory& openChannel, std::ostream& out,
             std::ostream& err);
int RunWatch(const Invocation& run, DatagramChannel& channel, std::ostream& out,
             std::ostream& err);

// The command's word: "discover", "set-ip", ...
const char* VerbName(Verb verb);

int RunInvocation(const Invocation& run, DatagramChannel& channel,
                  std::ostream& out, std::ostream& err, bool streaming,
                  const ChannelFactory& openChannel = {});

}  // namespace peer

#endif
