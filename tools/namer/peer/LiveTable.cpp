// LiveTable: the rows, their states and expiry.
#include "tools/namer/peer/LiveTable.h"

#include <algorithm>

namespace peer {

LiveTable::LiveTable(Clock::time_point start, Clock::duration age,
                     size_t maxRows)
    : start_(start), age_(age), maxRows_(maxRows) {}

bool LiveTable::Heard(const DeviceDescription& device, bool probe,
                      Clock::time_point now) {
    const RowKey key{device.mac, device.heardOnIndex};
    auto found = rowOf_.find(key);
    if (found == rowOf_.end()) {
        if (rows_.size() >= maxRows_) {
            ++leftOut_;
            return false;
        }
        found = rowOf_.emplace(key, rows_.size()).first;
        rows_.push_back(LiveRow{device, now, now, std::nullopt});
    } else {
        CountAddress(rows_[found->second].device, false);
    }
    LiveRow& row = rows_[found->second];
    row.device = device;
    row.lastHeard = now;
    if (probe) row.lastProbe = now;
    CountAddress(device, true);
    return true;
}

void LiveTable::CountAddress(const DeviceDescription& device, bool add) {
    if (!device.address) return;
    std::map<uint64_t, size_t>& owners = addressRows_[*device.address];
    size_t& rows = owners[device.mac];
    if (add) {
        ++rows;
        return;
    }
    if (--rows == 0) owners.erase(device.mac);
    if (owners.empty()) addressRows_.erase(*device.address);
}

void LiveTable::Expire(Clock::time_point now) {
    const auto expired = [&](const LiveRow& row) {
        return now - row.lastHeard >= 3 * age_;
    };
    if (std::none_of(rows_.begin(), rows_.end(), expired)) return;
    for (const LiveRow& row : rows_)
        if (expired(row)) CountAddress(row.device, false);
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), expired),
                rows_.end());
    Reindex();
}

void LiveTable::Reindex() {
    rowOf_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOf_.emplace(
            RowKey{rows_[i].device.mac, rows_[i].device.heardOnIndex}, i);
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
    const auto owners = addressRows_.find(*row.device.address);
    return owners != addressRows_.end() && owners->second.size() > 1;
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
