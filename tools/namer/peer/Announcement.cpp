// Announcement: decoding announcements and waiting for them.
#include "tools/namer/peer/Announcement.h"

#include <cstring>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/Discovery.h"

namespace peer {

// Compares the text, not the pointer.
bool Announcement::BootUp() const { return std::strcmp(event, "boot-up") == 0; }

std::optional<Announcement> ReadAnnouncement(const Datagram& datagram,
                                             const DatagramChannel& channel) {
    // Checked before decoding, so an oversize datagram is dropped unread.
    if (LongerThanDevice(datagram)) return std::nullopt;
    std::optional<Message> message =
        DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
    // Responses are ignored; only hello and boot-up requests count as announcements.
    if (!message || message->IsResponse()) return std::nullopt;
    // Both words are string literals, so the Announcement's pointer stays valid after this
    // returns.
    const char* event = message->command == Command::Hello    ? "hello"
                        : message->command == Command::BootUp ? "boot-up"
                                                              : nullptr;
    if (!event) return std::nullopt;
    std::optional<DeviceDescription> device =
        DescribeDevice(*message, datagram.from.address);
    if (!device) return std::nullopt;
    // The device is placed by the interface the datagram arrived on.
    PlaceDevice(*device, datagram.arrivedOn, channel.Interfaces());
    return Announcement{event, datagram.from, std::move(*device)};
}

int WatchAnnouncements(DatagramChannel& channel, const WatchRequest& request,
                       const std::function<void(const Announcement&)>& heard,
                       const Notes& notes) {
    // Without a duration the deadline is the latest time point, so only the count or a channel
    // failure ends the wait.
    const Clock::time_point deadline = request.duration
                                           ? Clock::now() + *request.duration
                                           : Clock::time_point::max();
    int seen = 0;
    LongDatagrams tooLong(notes);
    Datagram datagram;
    // A count of 0 returns 0 without receiving; datagrams dropped as too long or not read as
    // announcements do not count toward it.
    while ((!request.count || seen < *request.count) &&
           channel.Receive(datagram, deadline)) {
        if (tooLong.Drop(datagram)) continue;
        const std::optional<Announcement> announcement =
            ReadAnnouncement(datagram, channel);
        if (!announcement) continue;
        heard(*announcement);
        ++seen;
    }
    tooLong.NoteCount();
    return seen;
}

}  // namespace peer
