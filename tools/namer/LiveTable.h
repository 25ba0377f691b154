// LiveTable: what `namer watch --table` shows, one row per device and
// interface it was heard on, updated as hellos, boot-up probes and answers
// arrive.  The model and its rendering are plain functions of what was
// heard and of a clock, so that they are tested without a terminal.
//
// States: `new` (first heard after the run's first query window, for one
// age), `booting` (a boot-up probe within the last few seconds), `silent`
// (not heard for the age; removed after three ages), otherwise `seen`.  An
// address that two devices report is marked in the ADDRESS column.
#ifndef NAMER_TOOL_LIVETABLE_H
#define NAMER_TOOL_LIVETABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/namer/DatagramChannel.h"
#include "tools/namer/DeviceDescription.h"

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

enum class SortColumn { Mac, Address, HeardOn, Type, LastSeen, State };
constexpr int SortColumnCount = 6;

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
const char* SortColumnName(SortColumn column);

// The whole screen: a title line (devices, sort column, keys), the header
// and one line per row, sorted, each cut to `width` columns.  With `color`
// a new row is shown bold and a silent one dim (SGR sequences); device
// texts are made printable first, so nothing from the network reaches the
// terminal as a control.
std::vector<std::string> RenderLiveTable(const LiveTable& table,
                                         Clock::time_point now, SortColumn sort,
                                         size_t width, bool color);

}  // namespace peer

#endif
