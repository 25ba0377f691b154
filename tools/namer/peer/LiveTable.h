// LiveTable: the devices present on the links, one row per device and
// interface it was heard on, updated as hellos, boot-up probes and answers
// arrive (what `namer watch --table` shows; output/LiveTableView.h draws
// it).  A plain function of what was heard and of a clock, so that it is
// tested without a network or a terminal.
//
// States: `new` (first heard after the run's first query window, for one
// age), `booting` (a boot-up probe within the last few seconds), `silent`
// (not heard for the age; removed after three ages), otherwise `seen`.  An
// address that two devices report is marked in the ADDRESS column.
#ifndef TOOLS_NAMER_PEER_LIVETABLE_H
#define TOOLS_NAMER_PEER_LIVETABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/DeviceDescription.h"

namespace peer {

// How long after a boot-up probe a device shows as `booting`.
constexpr auto BootingFor = std::chrono::seconds(5);

enum class LiveState { New, Booting, Seen, Silent };

struct LiveRow {
    DeviceDescription device;  // as last heard on this interface
    Clock::time_point firstHeard;
    Clock::time_point lastHeard;
    std::optional<Clock::time_point> lastProbe;
};

class LiveTable {
public:
    // `start` is when the run began; `age` when a device counts as silent.
    LiveTable(Clock::time_point start, Clock::duration age);

    // A hello (or answer) or, with `probe`, a boot-up probe of `device`,
    // heard at `now` on the interface the device records.
    void Heard(const DeviceDescription& device, bool probe,
               Clock::time_point now);
    // Drops the rows not heard for three ages.
    void Expire(Clock::time_point now);

    LiveState StateOf(const LiveRow& row, Clock::time_point now) const;
    // Whether another device reports the same address.
    bool Duplicate(const LiveRow& row) const;
    const std::vector<LiveRow>& Rows() const { return rows_; }

private:
    Clock::time_point start_;
    Clock::duration age_;
    std::vector<LiveRow> rows_;
};

const char* LiveStateWord(LiveState state);

}  // namespace peer

#endif
