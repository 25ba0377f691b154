// Presence: the query, listen and age loop behind the presence events.
#include "tools/namer/peer/Presence.h"

#include <algorithm>

#include "tools/namer/peer/Announcement.h"
#include "tools/namer/peer/Discovery.h"

namespace peer {

namespace {

// How often the table is aged when nothing arrives: the delay of a silent
// event at most.
constexpr auto AgeEvery = std::chrono::milliseconds(250);

}  // namespace

int FollowPresence(DatagramChannel& channel, const PresenceRequest& request,
                   const PresenceHandler& event, const Notes& notes) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        request.duration ? start + *request.duration : Clock::time_point::max();
    int reported = 0;
    const auto done = [&] {
        return (request.count && reported >= *request.count) ||
               (request.stop && *request.stop);
    };
    LiveTable table(start, request.age, request.maxRows);
    table.OnEvent([&](const PresenceEvent& change) {
        if (done()) return;
        event(change);
        ++reported;
    });
    LongDatagrams tooLong(notes);
    bool sendFailed = false;
    Clock::time_point nextQuery = start;
    for (Clock::time_point now = start; now < end && !done();
         now = Clock::now()) {
        if (now >= nextQuery) {
            if (!SendDiscoveryQuery(channel, request.target) && !sendFailed) {
                sendFailed = true;
                Note(notes, "the discovery query could not be sent");
            }
            nextQuery = now + request.queryEvery;
        }
        Datagram datagram;
        while (!done() &&
               channel.Receive(datagram,
                               std::min({now + AgeEvery, nextQuery, end}))) {
            if (tooLong.Drop(datagram)) continue;
            if (const std::optional<Announcement> heard =
                    ReadAnnouncement(datagram, channel))
                table.Heard(heard->device, heard->BootUp(), Clock::now());
        }
        table.Expire(Clock::now());
    }
    tooLong.NoteCount();
    if (std::optional<std::string> warning = LeftOutWarning(table))
        Note(notes, *warning);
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
