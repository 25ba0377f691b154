// LiveTable: the rows, their states and expiry.
#include "tools/namer/peer/LiveTable.h"

#include <algorithm>

#include "tools/namer/peer/Discovery.h"

namespace peer {

LiveTable::LiveTable(Clock::time_point start, Clock::duration age)
    : start_(start), age_(age) {}

void LiveTable::Heard(const DeviceDescription& device, bool probe,
                      Clock::time_point now) {
    auto row = std::find_if(rows_.begin(), rows_.end(), [&](const LiveRow& r) {
        return r.device.mac == device.mac &&
               r.device.heardOnIndex == device.heardOnIndex;
    });
    if (row == rows_.end()) {
        rows_.push_back(LiveRow{device, now, now, std::nullopt});
        row = rows_.end() - 1;
    }
    row->device = device;
    row->lastHeard = now;
    if (probe) row->lastProbe = now;
}

void LiveTable::Expire(Clock::time_point now) {
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&](const LiveRow& row) {
                                   return now - row.lastHeard >= 3 * age_;
                               }),
                rows_.end());
}

LiveState LiveTable::StateOf(const LiveRow& row, Clock::time_point now) const {
    if (now - row.lastHeard >= age_) return LiveState::Silent;
    if (row.lastProbe && now - *row.lastProbe < BootingFor)
        return LiveState::Booting;
    if (row.firstHeard > start_ + DefaultDiscoveryWindow &&
        now - row.firstHeard < age_)
        return LiveState::New;
    return LiveState::Seen;
}

bool LiveTable::Duplicate(const LiveRow& row) const {
    if (!row.device.address) return false;
    return std::any_of(rows_.begin(), rows_.end(), [&](const LiveRow& other) {
        return other.device.mac != row.device.mac &&
               other.device.address == row.device.address;
    });
}

const char* LiveStateWord(LiveState state) {
    switch (state) {
    case LiveState::New:
        return "new";
    case LiveState::Booting:
        return "booting";
    case LiveState::Seen:
        return "seen";
    case LiveState::Silent:
        return "silent";
    }
    return "";
}

}  // namespace peer
