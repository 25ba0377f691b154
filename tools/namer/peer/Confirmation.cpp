// Confirmation: the pings, the answers and the hold after the first one.
#include "tools/namer/peer/Confirmation.h"

#include <algorithm>

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Exchange.h"

namespace peer {

namespace {

// The gap between pings, and also the length of the hold after an answer from the new address.
constexpr auto ConfirmAttempt = std::chrono::milliseconds(500);
// The wait before pinging again when the answer came from somewhere other than the new address.
constexpr auto ConfirmPause = std::chrono::milliseconds(100);

// This serves both as the ping that is sent and as the request that Hear matches answers against.
AddressedRequest PingOf(uint64_t mac) {
    AddressedRequest ping;
    ping.command = Command::Ping;
    ping.mac = mac;
    return ping;
}

}  // namespace

Route ConfirmRoute(const std::vector<LocalInterface>& interfaces,
                   const Addressing& device, const NetworkSettings& settings,
                   const std::optional<DeviceDescription>& heard,
                   uint32_t address) {
    // This describes the device as it will be once moved: its new address and settings.
    DeviceDescription moved;
    moved.address = address;
    moved.settings = settings;
    if (heard) PlaceDevice(moved, heard->heardOnIndex, interfaces);
    // This runs only if the heard interface did not place the device; it falls back to the local
    // interface whose subnet holds the new address.
    if (const LocalInterface* local =
            InterfaceHolding(address, interfaces, AnyInterface);
        !moved.heardOn && local)
        PlaceDevice(moved, local->index, interfaces);
    Addressing asked = device;
    // The target starts as the limited broadcast, and PlanRoute decides the route from the moved
    // description.
    asked.target.address = LimitedBroadcast;
    Route route = PlanRoute(asked, moved, interfaces);
    // When neither interface placed the device, its answer is asked for as a broadcast.
    if (!moved.heardOn) route.broadcastReply = true;
    return route;
}

void Confirmations::Watch(const Lookout& lookout) {
    Watched watched;
    watched.lookout = lookout;
    // Because nextPing is the current time, the first Tend sends the first ping.
    watched.nextPing = Clock::now();
    watched_.push_back(watched);
}

std::vector<Sighting> Confirmations::Run(Clock::time_point until) {
    std::vector<Sighting> settled;
    while (!watched_.empty()) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point next = Tend(now, settled);
        // Tend may have settled the last watched device, so emptiness is checked again before
        // waiting.
        if (watched_.empty() || now >= until) break;
        Datagram datagram;
        if (channel_.Receive(datagram, std::min(next, until)))
            Hear(datagram, settled);
    }
    return settled;
}

Clock::time_point Confirmations::Tend(Clock::time_point now,
                                      std::vector<Sighting>& settled) {
    Clock::time_point next = Clock::time_point::max();
    for (auto it = watched_.begin(); it != watched_.end();) {
        Watched& watched = *it;
        const Lookout& lookout = watched.lookout;
        // The watch ends at the end of its hold (seen) or at its deadline without a hold (not
        // seen). Example: pinged at t and answered from the address at t+0.2 s, holdUntil becomes
        // t+0.5 s, and Tend settles it as seen then.
        if (now >= watched.holdUntil.value_or(lookout.deadline)) {
            settled.push_back(
                Sighting{lookout.key, watched.holdUntil.has_value(), {}});
            it = watched_.erase(it);
            continue;
        }
        // No ping is sent during a hold; the hold only waits for a second sender.
        if (!watched.holdUntil && now >= watched.nextPing) {
            // A ping that could not be sent is sent again at the next turn.
            SendRequest(channel_, PingOf(lookout.mac), lookout.route);
            watched.pinged = now;
            watched.nextPing = now + ConfirmAttempt;
        }
        // The next due time is the end of the hold while holding, otherwise the earlier of the
        // next ping and the deadline.
        next = std::min(next, watched.holdUntil ? *watched.holdUntil
                                                : std::min(watched.nextPing,
                                                           lookout.deadline));
        ++it;
    }
    return next;
}

void Confirmations::Hear(const Datagram& datagram,
                         std::vector<Sighting>& settled) {
    const std::optional<Message> message =
        DecodeMessage(datagram.bytes.data(), datagram.bytes.size());
    if (!message) return;
    // The first watched device whose hardware address the answer matches takes it.
    const auto it = std::find_if(
        watched_.begin(), watched_.end(), [&](const Watched& watched) {
            return AnswersRequest(*message, PingOf(watched.lookout.mac));
        });
    if (it == watched_.end()) return;
    Watched& watched = *it;
    const Lookout& lookout = watched.lookout;
    const Clock::time_point now = Clock::now();
    if (datagram.from.address == lookout.address) {
        // A repeated answer from the new address does not extend a hold that has already started.
        if (!watched.holdUntil)
            watched.holdUntil =
                std::min(watched.pinged + ConfirmAttempt, lookout.deadline);
        return;
    }
    if (!watched.holdUntil) {  // not moved yet
        // The answer came from the old address, so the device is pinged again after 100 ms instead
        // of 500.
        watched.nextPing = now + ConfirmPause;
        return;
    }
    // A second sender during the hold settles the device at once as not seen, with a note naming
    // both addresses.
    settled.push_back(
        Sighting{lookout.key, false,
                 FormatMac(lookout.mac) + " answered from " +
                     FormatIpv4(lookout.address) + " and from " +
                     FormatIpv4(datagram.from.address) +
                     ": one of them is not the device; not confirmed"});
    watched_.erase(it);
}

}  // namespace peer
