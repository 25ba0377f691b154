// Confirmation: devices that took a new static address, looked for there,
// any number at once on one channel.
//
// Each device is pinged at its new address every half second until an
// answer comes from that address naming the device's hardware address, or
// its wait runs out.  Such an answer confirms once no other sender has
// answered for the device in the rest of that ping's half second: a second
// sender means that one of them is not the device.  Answers from elsewhere
// before it are the device not moved yet; it is pinged again after a short
// pause.  `set-ip` looks for its one device so, `apply` for all the rows
// its devices accepted, through one listener.
#ifndef TOOLS_NAMER_PEER_CONFIRMATION_H
#define TOOLS_NAMER_PEER_CONFIRMATION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/LocalInterface.h"
#include "tools/namer/peer/RecordValues.h"
#include "tools/namer/peer/Route.h"

namespace peer {

// One device to look for at its new address.
struct Lookout {
    size_t key = 0;  // the caller's name for it
    uint64_t mac = 0;
    uint32_t address = 0;  // the new static address
    Route route;           // of its pings (ConfirmRoute)
    Clock::time_point deadline;
};

// How a look ended.
struct Sighting {
    size_t key = 0;
    bool seen = false;
    // Why a device heard at its address is not confirmed: the other sender.
    std::optional<std::string> note;
};

// The route of the pings for `device` at `address` with `settings`: by
// unicast when the address is on a subnet here, otherwise as a broadcast
// with flag 0x40 (whose answer still leaves from the device's address) on
// the interface the device was heard on, or on every one.
Route ConfirmRoute(const std::vector<LocalInterface>& interfaces,
                   const Addressing& device, const NetworkSettings& settings,
                   const std::optional<DeviceDescription>& heard,
                   uint32_t address);

class Confirmations {
public:
    explicit Confirmations(DatagramChannel& channel) : channel_(channel) {}

    // Starts looking for a device; its first ping goes out on the next Run.
    void Watch(const Lookout& lookout);
    bool Empty() const { return watched_.empty(); }

    // Pings and listens until `until`, or until every device watched is
    // settled; returns those settled meanwhile (each once).
    std::vector<Sighting> Run(Clock::time_point until);

private:
    struct Watched {
        Lookout lookout;
        Clock::time_point nextPing;
        Clock::time_point pinged;  // the last ping's send
        // Heard from its address: confirmed then, unless another sender
        // answers first.
        std::optional<Clock::time_point> holdUntil;
    };

    // Pings what is due and settles what has ended by `now`; the next time
    // something is due.
    Clock::time_point Tend(Clock::time_point now,
                           std::vector<Sighting>& settled);
    void Hear(const Datagram& datagram, std::vector<Sighting>& settled);

    DatagramChannel& channel_;
    std::vector<Watched> watched_;
};

}  // namespace peer

#endif
