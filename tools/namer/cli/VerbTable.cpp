// VerbTable: the verbs of namer, one row each.  Adding a verb is a row
// here and a file in verbs/ that defines its Make function.
#include "tools/namer/cli/Verb.h"

namespace peer {

std::unique_ptr<VerbCommand> MakeDiscoverVerb();
std::unique_ptr<VerbCommand> MakePingVerb();
std::unique_ptr<VerbCommand> MakeGetVerb();
std::unique_ptr<VerbCommand> MakeSetIpVerb();
std::unique_ptr<VerbCommand> MakeStatusVerb();
std::unique_ptr<VerbCommand> MakeActionVerb();
std::unique_ptr<VerbCommand> MakeSupportsVerb();
std::unique_ptr<VerbCommand> MakeApplyVerb();
std::unique_ptr<VerbCommand> MakeWatchVerb();
std::unique_ptr<VerbCommand> MakeServeVerb();
std::unique_ptr<VerbCommand> MakeLoadVerb();

ChannelNeeds VerbCommand::Needs(bool) const { return ChannelNeeds(); }

const std::vector<Verb>& Verbs() {
    // clang-format off
    static const std::vector<Verb> verbs = {
        // name      help                                                     retries  make              hidden
        {"discover", "Find the devices on the network",                        0, MakeDiscoverVerb, false},
        {"ping",     "Check that a device answers, and how fast",              2, MakePingVerb,     false},
        {"get",      "Read records that the device stores",                    2, MakeGetVerb,      false},
        {"set-ip",   "Change the network settings of the device",              0, MakeSetIpVerb,    false},
        {"status",   "Ask the device's host for its status",                   2, MakeStatusVerb,   false},
        {"action",   "Ask the device's host to carry out its action",          0, MakeActionVerb,   false},
        {"supports", "Ask whether the device serves a command",                2, MakeSupportsVerb, false},
        {"apply",    "Give many devices the settings of a plan file (CSV)",    0, MakeApplyVerb,    false},
        {"watch",    "Show the devices in a live table (--table), or print each hello and boot-up probe", 0, MakeWatchVerb, false},
        {"serve",    "Show the devices and act on them in a page in the browser", 1, MakeServeVerb, false},
        // A lab tool: named in the footer of --help, with help of its own.
        {"load",     "Keep pings in flight against one device and measure it", 0, MakeLoadVerb,     true},
    };
    // clang-format on
    return verbs;
}

}  // namespace peer
