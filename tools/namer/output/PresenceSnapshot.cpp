// PresenceSnapshot: a copy of a presence loop's table and counters.
#include "tools/namer/output/PresenceSnapshot.h"

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PrintableText.h"

namespace peer {

DeviceLabelList DeviceLabels(const DeviceDescription& device) {
    // Any value the device did not give becomes "", so every label is always present.
    const auto text = [](const std::optional<std::string>& value) {
        return value ? PrintableText(*value) : std::string();
    };
    DeviceLabelList labels = {
        {"mac", FormatMac(device.mac)},
        {"interface", text(device.heardOn)},
        {"address", device.address ? FormatIpv4(*device.address) : ""},
        {"name", text(device.interfaceName)},
        {"type", device.kind ? DeviceKindText(*device.kind) : ""}};
    // Texts are named by position from 37: texts[0] is text37, and there are as many text labels
    // as texts.
    for (size_t i = 0; i < device.texts.size(); ++i)
        labels.emplace_back("text" + std::to_string(37 + i),
                            text(device.texts[i]));
    return labels;
}

PresenceSnapshot TakeSnapshot(const PresenceFollower& follower,
                              Clock::time_point now,
                              std::chrono::system_clock::time_point wallNow) {
    const LiveTable& table = follower.Table();
    PresenceSnapshot snapshot;
    snapshot.queriesSent = follower.QueriesSent();
    snapshot.announcementsHeard = follower.AnnouncementsHeard();
    snapshot.leftOut = table.LeftOut();
    // One SnapshotRow per table row, kept in the table's order.
    snapshot.rows.reserve(table.Rows().size());
    for (const LiveRow& row : table.Rows()) {
        SnapshotRow copy;
        copy.device = row.device;
        // State and duplicate are judged by the table at `now`, so the snapshot stays fixed while
        // the loop goes on.
        copy.state = table.StateOf(row, now);
        copy.duplicate = table.Duplicate(row);
        // The row's age on the loop clock is taken back from the wall time, e.g. heard 5 s before
        // `now` gives wallNow minus 5 s; the duration_cast truncates toward zero.
        copy.lastHeard =
            wallNow -
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                now - row.lastHeard);
        snapshot.rows.push_back(std::move(copy));
    }
    return snapshot;
}

}  // namespace peer
