// PresenceSnapshot: the devices present and the loop's counters at one
// moment, copied out of a presence loop so that another thread (an HTTP
// handler) can read them while the loop goes on.  What /metrics and
// /targets of `namer watch --listen` are written from.
#ifndef TOOLS_NAMER_OUTPUT_PRESENCESNAPSHOT_H
#define TOOLS_NAMER_OUTPUT_PRESENCESNAPSHOT_H

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/namer/peer/LiveTable.h"
#include "tools/namer/peer/Presence.h"

namespace peer {

struct SnapshotRow {
    DeviceDescription device;
    LiveState state = LiveState::Seen;
    bool duplicate = false;  // another device reports the same address
    std::chrono::system_clock::time_point lastHeard;
};

struct PresenceSnapshot {
    std::vector<SnapshotRow> rows;  // in order of first arrival
    uint64_t queriesSent = 0;
    uint64_t announcementsHeard = 0;
    uint64_t leftOut = 0;  // hellos of devices a full table left out
};

// What a monitor labels a device with, in this order: mac, interface (the
// local one it was heard on), address, name (its own interface name), type
// and text37 to text40; texts as the table prints them (printable ASCII,
// other bytes as \xNN), "" for what is not known.
using DeviceLabelList = std::vector<std::pair<std::string, std::string>>;
DeviceLabelList DeviceLabels(const DeviceDescription& device);
// How many of DeviceLabels tell the rows apart: mac and interface.
constexpr size_t RowKeyLabels = 2;

// The follower's table as it stands at `now` (on the loop's clock), with
// the times of the wall clock `wallNow` that corresponds to it.
PresenceSnapshot TakeSnapshot(const PresenceFollower& follower,
                              Clock::time_point now,
                              std::chrono::system_clock::time_point wallNow);

}  // namespace peer

#endif
