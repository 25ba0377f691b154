// Presence: the devices on the links followed over time, as events (new,
// changed, silent, back, gone; see LiveTable.h): discovery queries sent at
// an interval so that quiet devices answer, every hello and boot-up probe
// fed to a live table, the table aged as the clock moves.  What `namer
// watch` prints as its feed, and what an agent publishing presence reuses.
#ifndef TOOLS_NAMER_PEER_PRESENCE_H
#define TOOLS_NAMER_PEER_PRESENCE_H

#include <atomic>
#include <optional>

#include "tools/namer/peer/DatagramChannel.h"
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

// Hands every event to `event` until the count or the duration is reached
// or the stop flag is set (within a quarter of a second); returns how many there were.  `notes` hears of a
// query that could not be sent (once), of datagrams too long to be a
// device's and of devices left out of a full table.
int FollowPresence(DatagramChannel& channel, const PresenceRequest& request,
                   const PresenceHandler& event, const Notes& notes = Notes());

// The warning for hellos a full table left out, or nothing.
std::optional<std::string> LeftOutWarning(const LiveTable& table);

}  // namespace peer

#endif
