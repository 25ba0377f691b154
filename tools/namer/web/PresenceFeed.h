// PresenceFeed: the devices on the links as `namer serve` shows them.  One
// thread follows presence (peer/Presence.h) on the tool's channel; the
// HTTP handlers, on their own threads, read a copy of the table taken
// after each step (output/PresenceSnapshot.h, as the metrics of `watch`
// do) and the events numbered in order (the device events,
// and what else is published, like the rows of an apply job), under one
// lock.
#ifndef TOOLS_NAMER_WEB_PRESENCEFEED_H
#define TOOLS_NAMER_WEB_PRESENCEFEED_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/namer/output/PresenceSnapshot.h"
#include "tools/namer/peer/Presence.h"

namespace web {

using peer::Clock;

// An event of the feed: its number, its name and its data as JSON text.
struct FeedEvent {
    uint64_t sequence = 0;
    std::string name;  // "update", "apply"
    std::string data;
};

// A row of the table as the API gives it: the device's record (as `namer
// watch --json`) with "key", "state", "subnet", "duplicate", "lastHeard"
// (seconds) and, when it names an http service, "httpUrl".
nlohmann::json DeviceRowJson(const peer::DeviceDescription& device,
                             peer::LiveState state, bool duplicate,
                             std::chrono::seconds lastHeard);

class PresenceFeed {
public:
    // Events held for streams that fall behind; one further behind gets a
    // fresh table instead.
    static constexpr size_t HeldEvents = 1000;

    PresenceFeed(peer::DatagramChannel& channel,
                 const peer::PresenceRequest& request, peer::Notes notes);

    // Follows presence on the calling thread until `stop`.
    void Run(const std::atomic<bool>& stop);
    // Makes the next step send a discovery query.
    void QueryNow() { queryNow_ = true; }

    // {"version":2,"count":N,"devices":[row...]}.
    nlohmann::json Devices() const;
    // Adds an event; wakes the streams.
    void Publish(const std::string& name, const nlohmann::json& data);
    // The number of the latest event (0: none yet).
    uint64_t Latest() const;
    // The events after number `after`, waiting until `until` for one when
    // there is none; `lost` tells that some of them are no longer held.
    std::vector<FeedEvent> Since(uint64_t after, Clock::time_point until,
                                 bool& lost) const;

private:
    peer::PresenceFollower follower_;
    std::atomic<bool> queryNow_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    peer::PresenceSnapshot snapshot_;
    std::deque<FeedEvent> events_;
    uint64_t sequence_ = 0;
};

}  // namespace web

#endif
