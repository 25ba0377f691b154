// Commands: the dispatch from an Invocation to its command.
#include "tools/namer/Commands.h"

namespace peer {

// Gives the word the command line uses for each verb; every enumerator returns inside the switch,
// so the empty string is reached only for a value outside the enumeration.
const char* VerbName(Verb verb) {
    switch (verb) {
    case Verb::Discover:
        return "discover";
    case Verb::Ping:
        return "ping";
    case Verb::Get:
        return "get";
    case Verb::SetIp:
        return "set-ip";
    case Verb::Status:
        return "status";
    case Verb::Action:
        return "action";
    case Verb::Supports:
        return "supports";
    case Verb::Watch:
        return "watch";
    case Verb::Apply:
        return "apply";
    }
    return "";
}

// Hands the invocation to the command for its verb. Status and action share RunHostCommand, which
// picks the wire command from run.verb. Only discover receives `streaming`, and only apply
// receives `openChannel`, since it needs a channel for each job beyond the one that runs on
// `channel`.
int RunInvocation(const Invocation& run, DatagramChannel& channel,
                  std::ostream& out, std::ostream& err, bool streaming,
                  const ChannelFactory& openChannel) {
    switch (run.verb) {
    case Verb::Discover:
        return RunDiscover(run, channel, out, err, streaming);
    case Verb::Ping:
        return RunPing(run, channel, out, err);
    case Verb::Get:
        return RunGet(run, channel, out, err);
    case Verb::SetIp:
        return RunSetIp(run, channel, out, err);
    case Verb::Status:
    case Verb::Action:
        return RunHostCommand(run, channel, out, err);
    case Verb::Supports:
        return RunSupports(run, channel, out, err);
    case Verb::Watch:
        return RunWatch(run, channel, out, err);
    case Verb::Apply:
        return RunApply(run, channel, openChannel, out, err);
    }
    // Reached only for a value outside the enumeration; 1 equals ExitFailure.
    return 1;
}

}  // namespace peer
