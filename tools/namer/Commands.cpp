// Commands: the dispatch from an Invocation to its command.
#include "tools/namer/Commands.h"

namespace peer {

int RunInvocation(const Invocation& run, DatagramChannel& channel, std::ostream& out, std::ostream& err,
                  bool streaming) {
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
    }
    return 1;
}

}  // namespace peer
