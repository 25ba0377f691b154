// PresenceFeed: the follower's thread, the copy of its table and the
// numbered events.
#include "tools/namer/web/PresenceFeed.h"

#include <thread>

#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/peer/AddressText.h"

namespace web {

namespace {

// How long one step listens: the longest delay of a copy of the table.
constexpr auto StepLength = std::chrono::milliseconds(200);

// `reachable` is an optional bool: absent gives "unknown", true "ok", false "foreign".
std::string SubnetWord(const peer::DeviceDescription& device) {
    if (!device.reachable) return "unknown";
    return *device.reachable ? "ok" : "foreign";
}

}  // namespace

nlohmann::json DeviceRowJson(const peer::DeviceDescription& device,
                             peer::LiveState state, bool duplicate,
                             std::chrono::seconds lastHeard) {
    nlohmann::json json = peer::DeviceToJson(device);
    // The key joins the MAC with the link the device was heard on, so one MAC heard on two links
    // makes two distinct keys; with no link, the key ends in a bare "@".
    json["key"] =
        peer::FormatMac(device.mac) + "@" + device.heardOn.value_or("");
    json["state"] = peer::LiveStateWord(state);
    json["subnet"] = SubnetWord(device);
    json["duplicate"] = duplicate;
    json["lastHeard"] = lastHeard.count();
    // Only the first "http" service with a nonzero port yields a URL; the break ignores any later
    // ones.
    if (device.address && device.services)
        for (const peer::Service& service : *device.services)
            if (service.name == "http" && service.port != 0) {
                json["httpUrl"] = "http://" +
                                  peer::FormatIpv4(*device.address) + ":" +
                                  std::to_string(service.port);
                break;
            }
    return json;
}

PresenceFeed::PresenceFeed(peer::DatagramChannel& channel,
                           const peer::PresenceRequest& request,
                           peer::Notes notes)
    : follower_(channel, request, std::move(notes)) {
    // Each table event is republished as an "update" feed event. Its state and age are computed
    // when the callback runs, and the age is truncated to whole seconds.
    follower_.Table().OnEvent([this](const peer::PresenceEvent& event) {
        const Clock::time_point now = Clock::now();
        const peer::LiveTable& table = follower_.Table();
        Publish(
            "update",
            {{"event", peer::PresenceChangeWord(event.change)},
             {"device",
              DeviceRowJson(event.row.device, table.StateOf(event.row, now),
                            table.Duplicate(event.row),
                            std::chrono::duration_cast<std::chrono::seconds>(
                                now - event.row.lastHeard))}});
    });
}

void PresenceFeed::Run(const std::atomic<bool>& stop) {
    while (!stop) {
        // The exchange clears the flag as it reads it, so any number of QueryNow calls before a
        // step send one query, and a call made during the step is kept for the next one.
        if (queryNow_.exchange(false)) follower_.QueryNow();
        // Step and the sleep below share one deadline, so a pass takes at least StepLength even
        // when Step returns early.
        const Clock::time_point until = Clock::now() + StepLength;
        follower_.Step(until);
        // The snapshot is built outside the lock and only moved in under it, so HTTP handlers wait
        // for a swap and not for a whole step.
        peer::PresenceSnapshot snapshot = peer::TakeSnapshot(
            follower_, Clock::now(), std::chrono::system_clock::now());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            snapshot_ = std::move(snapshot);
        }
        // A channel that has nothing waiting returns at once (a fake one).
        std::this_thread::sleep_until(until);
    }
    // Runs once, after `stop` is seen, on the same thread as every Step.
    follower_.Finish();
}

nlohmann::json PresenceFeed::Devices() const {
    // Ages are taken against the wall clock because the snapshot's `lastHeard` is a system_clock
    // time; 2.9 s since last heard shows as 2.
    const auto now = std::chrono::system_clock::now();
    nlohmann::json devices = nlohmann::json::array();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const peer::SnapshotRow& row : snapshot_.rows)
        devices.push_back(DeviceRowJson(
            row.device, row.state, row.duplicate,
            std::chrono::duration_cast<std::chrono::seconds>(now -
                                                             row.lastHeard)));
    return {{"version", 2}, {"count", devices.size()}, {"devices", devices}};
}

void PresenceFeed::Publish(const std::string& name,
                           const nlohmann::json& data) {
    // The JSON is serialized before the lock is taken, keeping the critical section to the deque
    // update.
    const std::string text = peer::JsonText(data);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Pre-increment numbers the first event 1, leaving 0 for "none yet". Past HeldEvents the
        // oldest event is dropped, so the deque holds a contiguous run of numbers.
        events_.push_back(FeedEvent{++sequence_, name, text});
        if (events_.size() > HeldEvents) events_.pop_front();
    }
    arrived_.notify_all();
}

uint64_t PresenceFeed::Latest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sequence_;
}

std::vector<FeedEvent> PresenceFeed::Since(uint64_t after,
                                           Clock::time_point until,
                                           bool& lost) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if an event newer than `after` exists, else when one is published or at
    // `until`; on timeout the list below is empty.
    arrived_.wait_until(lock, until, [&] { return sequence_ > after; });
    // Example: with `after` 5 and the oldest held event 8, events 6 and 7 are gone, so `lost` is
    // true. With an empty deque, or an oldest event of 6, it is false.
    lost = !events_.empty() && events_.front().sequence > after + 1;
    std::vector<FeedEvent> found;
    for (const FeedEvent& event : events_)
        if (event.sequence > after) found.push_back(event);
    return found;
}

}  // namespace web
