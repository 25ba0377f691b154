// Announcement: the hellos and boot-up probes that reach the protocol
// port, read as devices placed on the interface they were heard on, and
// the wait for them that `watch` does.
#ifndef TOOLS_NAMER_PEER_ANNOUNCEMENT_H
#define TOOLS_NAMER_PEER_ANNOUNCEMENT_H

#include <functional>
#include <optional>

#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/Notes.h"

namespace peer {

struct Announcement {
    const char* event = "hello";  // "hello" or "boot-up"
    Endpoint from;
    DeviceDescription device;

    bool BootUp() const;
};

// Nothing when the datagram is no hello or boot-up probe, names no
// hardware address, or is longer than a device sends (LongerThanDevice).
std::optional<Announcement> ReadAnnouncement(const Datagram& datagram,
                                             const DatagramChannel& channel);

struct WatchRequest {
    std::optional<int> count;  // stop after this many announcements
    std::optional<Clock::duration> duration;  // stop after this long
};

// Hands every announcement to `heard` until the count or the duration is
// reached (or the channel fails); returns how many there were.  `notes`
// hears of datagrams too long to be a device's (LongDatagrams).
int WatchAnnouncements(DatagramChannel& channel, const WatchRequest& request,
                       const std::function<void(const Announcement&)>& heard,
                       const Notes& notes = Notes());

}  // namespace peer

#endif
