// LiveTable: the rows, their states and expiry.
#include "tools/namer/peer/LiveTable.h"

#include <algorithm>
#include <tuple>

namespace peer {

namespace {

// Whether two descriptions of a device on one interface announce the same:
// what it says of itself, and the sender.
bool SameAnnouncement(const DeviceDescription& a, const DeviceDescription& b) {
    // Each optional part becomes an optional tuple of references to the fields that are compared.
    // Two absent parts are equal, an absent and a present part differ, and two present parts
    // compare field by field.
    const auto settings = [](const std::optional<NetworkSettings>& s) {
        return s ? std::make_optional(std::tie(s->automatic, s->netmask,
                                               s->gateway, s->extra, s->text))
                 : std::nullopt;
    };
    const auto kind = [](const std::optional<DeviceKind>& k) {
        return k ? std::make_optional(std::tie(k->type, k->subtype))
                 : std::nullopt;
    };
    // Services compare by name and port only, in their order; other fields of a service do not
    // count as a change.
    const auto services = [](const std::optional<std::vector<Service>>& s) {
        std::optional<std::vector<std::pair<std::string, uint16_t>>> list;
        if (!s) return list;
        list.emplace();
        for (const Service& service : *s)
            list->emplace_back(service.name, service.port);
        return list;
    };
    // Only the fields listed here count. The mac and interface index are not compared because they
    // form the row's key.
    return a.source == b.source && a.interfaceName == b.interfaceName &&
           a.address == b.address &&
           settings(a.settings) == settings(b.settings) &&
           kind(a.kind) == kind(b.kind) && a.texts == b.texts &&
           services(a.services) == services(b.services) &&
           a.reachable == b.reachable;
}

}  // namespace

LiveTable::LiveTable(Clock::time_point start, Clock::duration age,
                     size_t maxRows)
    : start_(start), age_(age), maxRows_(maxRows) {}

bool LiveTable::Heard(const DeviceDescription& device, bool probe,
                      Clock::time_point now) {
    // A device heard on two interfaces gets two rows, one for each key.
    const RowKey key{device.mac, device.heardOnIndex};
    auto found = rowOf_.find(key);
    bool added = false;
    if (found == rowOf_.end()) {
        // A full table refuses only devices without a row and counts each refused hello; devices
        // that already have rows keep updating.
        if (rows_.size() >= maxRows_) {
            ++leftOut_;
            return false;
        }
        // The index is the row's position in rows_. It holds until Expire erases rows and rebuilds
        // the index.
        found = rowOf_.emplace(key, rows_.size()).first;
        rows_.push_back(LiveRow{device, now, now, std::nullopt});
        added = true;
    } else {
        // The old description's address is uncounted here and the new one counted below, so a
        // device that changes its address moves from one count to the other.
        CountAddress(rows_[found->second].device, false);
    }
    LiveRow& row = rows_[found->second];
    // A fresh row is New, a row Expire marked silent is Back, and any other is Changed. New and
    // Back are always reported; Changed only when the announcement differs, so repeated identical
    // hellos raise no event.
    const PresenceChange change = added        ? PresenceChange::New
                                  : row.silent ? PresenceChange::Back
                                               : PresenceChange::Changed;
    const bool report = change != PresenceChange::Changed ||
                        !SameAnnouncement(row.device, device);
    row.device = device;
    row.lastHeard = now;
    row.silent = false;
    // A plain hello leaves lastProbe as it was, so `booting` lasts BootingFor after the last
    // probe, not the last hello.
    if (probe) row.lastProbe = now;
    CountAddress(device, true);
    if (report) Report(change, row);
    return true;
}

void LiveTable::Report(PresenceChange change, const LiveRow& row) const {
    if (onEvent_) onEvent_(PresenceEvent{change, row});
}

// For each address, addressRows_ counts the rows of each mac that report it, one row per
// interface. A mac is dropped when its count reaches zero, and the address when no mac is left.
// For example, one device reporting the same address on two interfaces counts 2 under one mac.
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
    // With an age of 10 s, a row last heard at 0 s is reported silent by the first Expire at or
    // after 10 s. The silent flag stays set until Heard clears it, so the event comes once.
    for (LiveRow& row : rows_)
        if (!row.silent && now - row.lastHeard >= age_) {
            row.silent = true;
            Report(PresenceChange::Silent, row);
        }
    // When no row has reached three ages, the vector and the index are left untouched.
    if (std::none_of(rows_.begin(), rows_.end(), expired)) return;
    // Addresses are uncounted and gone events raised before the erase, while the rows are still
    // there.
    for (const LiveRow& row : rows_)
        if (expired(row)) {
            CountAddress(row.device, false);
            Report(PresenceChange::Gone, row);
        }
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), expired),
                rows_.end());
    // The erase shifts positions, so the index is rebuilt from the remaining rows.
    Reindex();
}

void LiveTable::Reindex() {
    rowOf_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOf_.emplace(
            RowKey{rows_[i].device.mac, rows_[i].device.heardOnIndex}, i);
}

// The checks run in order: silent, judged from time alone even before Expire marks the row, wins
// over booting, and booting wins over new.
LiveState LiveTable::StateOf(const LiveRow& row, Clock::time_point now) const {
    if (now - row.lastHeard >= age_) return LiveState::Silent;
    if (row.lastProbe && now - *row.lastProbe < BootingFor)
        return LiveState::Booting;
    // A device first heard inside the run's first discovery window shows `seen`. One first heard
    // after the window shows `new` for one age from its first hello.
    if (row.firstHeard > start_ + DefaultDiscoveryWindow &&
        now - row.firstHeard < age_)
        return LiveState::New;
    return LiveState::Seen;
}

bool LiveTable::Duplicate(const LiveRow& row) const {
    if (!row.device.address) return false;
    const auto owners = addressRows_.find(*row.device.address);
    // An address is a duplicate only when more than one mac reports it; one device on two
    // interfaces counts as a single mac.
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
    // Reached only for a value outside the enumerators.
    return "";
}

const char* PresenceChangeWord(PresenceChange change) {
    switch (change) {
    case PresenceChange::New:
        return "new";
    case PresenceChange::Changed:
        return "changed";
    case PresenceChange::Silent:
        return "silent";
    case PresenceChange::Back:
        return "back";
    case PresenceChange::Gone:
        return "gone";
    }
    return "";
}

}  // namespace peer
