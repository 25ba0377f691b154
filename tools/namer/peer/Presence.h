// Presence: the devices on the links followed over time, as events (new,
// changed, silent, back, gone; see LiveTable.h): discovery queries sent at
// an interval so that quiet devices answer, every hello and boot-up probe
// fed to a live table, the table aged as the clock moves.  What `namer
// watch` prints as its feed, and what an agent publishing presence reuses.
#ifndef TOOLS_NAMER_PEER_PRESENCE_H
#define TOOLS_NAMER_PEER_PRESENCE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/LiveTable.h"
#include "tools/namer/peer/Notes.h"

namespace peer {

struct PresenceRequest {
    Endpoint target;  // where the discovery queries go
    Clock::duration queryEvery = std::chrono::seconds(10);
    Clock::duration age = std::chrono::seconds(30);  // silent after this
    size_t maxRows = DefaultMaxDevices;
    std::optional<int> count;                 // stop after this many events
    std::optional<Clock::duration> duration;  // stop after this long
    const std::atomic<bool>* stop = nullptr;  // stop once it is set
};

// The query, listen and age loop, one step at a time, for a front end that
// does more than follow presence between steps (a live table reading keys,
// a web page or an agent answering requests).  Events go to the handler
// set on Table().OnEvent.
class PresenceFollower {
public:
    // The first query goes out on the first Step.  `notes` hears of a query
    // that could not be sent (once) and, at Finish, of datagrams too long
    // to be a device's and of devices left out of a full table.
    PresenceFollower(DatagramChannel& channel, const PresenceRequest& request,
                     Notes notes = Notes());

    // Sends the discovery query when it is due, feeds the table what
    // arrives until `until` (earlier when the next query is due), then ages
    // it.  True when a device was heard.
    bool Step(Clock::time_point until);
    // Makes the next Step send the query.
    void QueryNow() { nextQuery_ = Clock::time_point::min(); }
    // Notes what was left out or dropped on the way; once, at the end.
    void Finish();

    LiveTable& Table() { return table_; }
    const LiveTable& Table() const { return table_; }
    // Whether the last query could not be sent.
    bool QueryFailed() const { return queryFailed_; }
    uint64_t QueriesSent() const { return queriesSent_; }
    // Hellos, answers and boot-up probes read into the table.
    uint64_t AnnouncementsHeard() const { return announcementsHeard_; }

private:
    DatagramChannel& channel_;
    Endpoint target_;
    Clock::duration queryEvery_;
    Notes notes_;
    LiveTable table_;
    LongDatagrams tooLong_;
    Clock::time_point nextQuery_ = Clock::time_point::min();
    bool queryFailed_ = false;
    bool failureNoted_ = false;
    uint64_t queriesSent_ = 0;
    uint64_t announcementsHeard_ = 0;
};

// What a front end does after each step of the loop, besides the events
// (a snapshot for an HTTP handler); the follower as it stands.
using PresenceStepped = std::function<void(const PresenceFollower&)>;

// Hands every event to `event` until the count or the duration is reached
// or the stop flag is set (within a quarter of a second); returns how many there were.  `notes` hears of a
// query that could not be sent (once), of datagrams too long to be a
// device's and of devices left out of a full table; `stepped`, when set,
// runs after every step.
int FollowPresence(DatagramChannel& channel, const PresenceRequest& request,
                   const PresenceHandler& event, const Notes& notes = Notes(),
                   const PresenceStepped& stepped = PresenceStepped());

// The warning for hellos a full table left out, or nothing.
std::optional<std::string> LeftOutWarning(const LiveTable& table);

}  // namespace peer

#endif
