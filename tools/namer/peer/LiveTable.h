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
//
// The changes of presence are events, handed to the table's event handler
// as they happen, for every front end that follows presence (the NDJSON
// feed of `namer watch`, an agent, a web page): `new` (a row appears),
// `changed` (a row's device announced something else), `silent` (Expire
// found it not heard for the age), `back` (heard again after `silent`) and
// `gone` (Expire removed it after three ages).
//
// Rows are found through a map by hardware address and interface, and
// shared addresses through a count per address, so that a hello costs
// O(log n) however many rows there are; a table keeps at most `maxRows`
// rows, so that forged hellos for ever new devices cannot grow it without
// bound.
#ifndef TOOLS_NAMER_PEER_LIVETABLE_H
#define TOOLS_NAMER_PEER_LIVETABLE_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Discovery.h"

namespace peer {

// How long after a boot-up probe a device shows as `booting`.
constexpr auto BootingFor = std::chrono::seconds(5);

enum class LiveState { New, Booting, Seen, Silent };

struct LiveRow {
    DeviceDescription device;  // as last heard on this interface
    Clock::time_point firstHeard;
    Clock::time_point lastHeard;
    std::optional<Clock::time_point> lastProbe;
    bool silent = false;  // reported silent by Expire, not heard since
};

enum class PresenceChange { New, Changed, Silent, Back, Gone };

struct PresenceEvent {
    PresenceChange change;
    LiveRow row;  // as it is after the change (Gone: as it was last)
};

using PresenceHandler = std::function<void(const PresenceEvent&)>;

class LiveTable {
public:
    // `start` is when the run began; `age` when a device counts as silent;
    // `maxRows` how many rows are kept at most.
    LiveTable(Clock::time_point start, Clock::duration age,
              size_t maxRows = DefaultMaxDevices);

    // A hello (or answer) or, with `probe`, a boot-up probe of `device`,
    // heard at `now` on the interface the device records.  False when the
    // device has no row and the table is full: it is left out.  Reports
    // new, back or changed.
    bool Heard(const DeviceDescription& device, bool probe,
               Clock::time_point now);
    // Reports the rows not heard for the age as silent (once each), and
    // drops, reported gone, those not heard for three ages.
    void Expire(Clock::time_point now);
    // Where the events go from now on (none by default).
    void OnEvent(PresenceHandler handler) { onEvent_ = std::move(handler); }

    LiveState StateOf(const LiveRow& row, Clock::time_point now) const;
    // Whether another device reports the same address.
    bool Duplicate(const LiveRow& row) const;
    // In order of first arrival.
    const std::vector<LiveRow>& Rows() const { return rows_; }
    // Devices left out since the table was full (one per hello).
    uint64_t LeftOut() const { return leftOut_; }
    size_t MaxRows() const { return maxRows_; }

private:
    using RowKey = std::pair<uint64_t, unsigned>;  // mac, interface

    // Adds the row of `device` to the count of its address, or removes it.
    void CountAddress(const DeviceDescription& device, bool add);
    void Reindex();
    void Report(PresenceChange change, const LiveRow& row) const;

    Clock::time_point start_;
    Clock::duration age_;
    size_t maxRows_;
    uint64_t leftOut_ = 0;
    std::vector<LiveRow> rows_;
    std::map<RowKey, size_t> rowOf_;  // index into rows_
    // Per address, the rows reporting it by hardware address.
    std::map<uint32_t, std::map<uint64_t, size_t>> addressRows_;
    PresenceHandler onEvent_;
};

const char* LiveStateWord(LiveState state);
// "new", "changed", "silent", "back", "gone".
const char* PresenceChangeWord(PresenceChange change);

}  // namespace peer

#endif
