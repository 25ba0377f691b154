// Presence: the query, listen and age loop behind the presence events.
#include "tools/namer/peer/Presence.h"

#include <algorithm>

#include "tools/namer/peer/Announcement.h"

namespace peer {

namespace {

// How often the table is aged when nothing arrives: the delay of a silent
// event at most.
constexpr auto AgeEvery = std::chrono::milliseconds(250);

}  // namespace

// notes_ is declared before tooLong_, so it is already built when tooLong_ takes it. The table's
// clock starts at construction.
PresenceFollower::PresenceFollower(DatagramChannel& channel,
                                   const PresenceRequest& request, Notes notes)
    : channel_(channel),
      target_(request.target),
      queryEvery_(request.queryEvery),
      notes_(std::move(notes)),
      table_(Clock::now(), request.age, request.maxRows),
      tooLong_(notes_) {}

bool PresenceFollower::Step(Clock::time_point until) {
    const Clock::time_point now = Clock::now();
    // nextQuery_ starts at the earliest time, so the first Step queries. A failed send is not
    // retried at once: the next try waits queryEvery, as after a sent query.
    if (now >= nextQuery_) {
        queryFailed_ = !SendDiscoveryQuery(channel_, target_);
        // Only the first failure is noted, for the whole life of the follower.
        if (queryFailed_ && !failureNoted_) {
            failureNoted_ = true;
            Note(notes_, "the discovery query could not be sent");
        }
        if (!queryFailed_) ++queriesSent_;
        nextQuery_ = now + queryEvery_;
    }
    bool heard = false;
    Datagram datagram;
    // Waiting stops at the earlier of `until` and the next query, so a due query is not held back
    // to the end of the step. Each device is stamped with the time its datagram was read.
    while (channel_.Receive(datagram, std::min(until, nextQuery_))) {
        if (tooLong_.Drop(datagram)) continue;
        if (const std::optional<Announcement> announcement =
                ReadAnnouncement(datagram, channel_)) {
            table_.Heard(announcement->device, announcement->BootUp(),
                         Clock::now());
            ++announcementsHeard_;
            heard = true;
        }
    }
    // The table is aged even when nothing came, so silent and gone events still fire.
    table_.Expire(Clock::now());
    return heard;
}

void PresenceFollower::Finish() {
    tooLong_.NoteCount();
    if (std::optional<std::string> warning = LeftOutWarning(table_))
        Note(notes_, *warning);
}

int FollowPresence(DatagramChannel& channel, const PresenceRequest& request,
                   const PresenceHandler& event, const Notes& notes,
                   const PresenceStepped& stepped) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        request.duration ? start + *request.duration : Clock::time_point::max();
    int reported = 0;
    // A set stop flag is seen at the next event or the next step.
    const auto done = [&] {
        return (request.count && reported >= *request.count) ||
               (request.stop && *request.stop);
    };
    PresenceFollower follower(channel, request, notes);
    // Events after the count is reached, even within the same step, are dropped. So no more than
    // `count` events reach the handler, and `reported` never exceeds it.
    follower.Table().OnEvent([&](const PresenceEvent& change) {
        if (done()) return;
        event(change);
        ++reported;
    });
    for (Clock::time_point now = start; now < end && !done();
         now = Clock::now()) {
        // Each step waits at most AgeEvery, so the end, the count and the stop flag are checked
        // about every quarter second.
        follower.Step(std::min(now + AgeEvery, end));
        if (stepped) stepped(follower);
    }
    // Finish runs once, however the loop ended.
    follower.Finish();
    return reported;
}

std::optional<std::string> LeftOutWarning(const LiveTable& table) {
    if (!table.LeftOut()) return std::nullopt;
    return "warning: the table held its most, " +
           std::to_string(table.MaxRows()) + " rows; " +
           std::to_string(table.LeftOut()) +
           " hello(s) of further devices were left out (--max-devices)";
}

}  // namespace peer
