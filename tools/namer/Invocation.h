// Invocation: everything one run of the tool was asked to do, checked and
// converted from the command line.
#ifndef NAMER_TOOL_INVOCATION_H
#define NAMER_TOOL_INVOCATION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/AddressRange.h"
#include "tools/namer/Credentials.h"
#include "tools/namer/DatagramChannel.h"
#include "tools/namer/Message.h"
#include "tools/namer/OutputFormat.h"
#include "tools/namer/Plan.h"
#include "tools/namer/RecordValues.h"

namespace peer {

enum class Verb {
    Discover,
    Ping,
    Get,
    SetIp,
    Status,
    Action,
    Supports,
    Watch,
    Apply
};

struct Invocation {
    Verb verb = Verb::Discover;
    Endpoint target;  // where requests go (port 1069)
    Endpoint local;   // what the tool's request sockets bind
    std::vector<std::string> interfaces;  // --interface; empty: every one
    Clock::duration timeout{};  // discovery window, or wait per attempt
    int retries = 0;
    OutputFormat format = OutputFormat::Table;
    bool verbose = false;  // discover: report each query and hello on stderr

    // discover
    int rounds = 1;
    std::vector<WireRecord> filters;
    bool planOut = false;  // print the devices as a plan (Plan.h)

    // commands addressed to one device
    uint64_t mac = 0;
    bool broadcastReply = false;  // always ask for the answer on port 1069

    // ping
    int count = 1;
    Clock::duration interval{};

    // get
    std::vector<uint8_t> types;

    // set-ip
    bool notify = false;
    std::optional<uint32_t> address;  // absent with --dhcp
    NetworkSettings settings;
    std::optional<std::string> name;
    std::optional<Credentials> credentials;  // set-ip and action
    Clock::duration
        confirmWait{};  // how long to look for the device at its new address

    // supports
    uint32_t command = 0;

    // apply (also uses the set-ip fields above)
    std::vector<PlanRow> plan;
    std::optional<RangeRequest>
        range;  // instead of a plan: --range and its settings
    bool dryRun = false;
    int jobs = 8;        // devices in flight
    bool force = false;  // a gateway outside the new subnet is sent

    // watch
    std::optional<int> watchCount;
    std::optional<Clock::duration> watchDuration;
    bool liveTable = false;        // the table of LiveTable.h on the terminal
    Clock::duration silentAge{};   // a device not heard this long is silent
    Clock::duration queryEvery{};  // how often the table sends a query
};

}  // namespace peer

#endif
