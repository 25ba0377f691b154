// Route: the route to a device and the exchange along it.
#include "tools/namer/peer/Route.h"

#include <algorithm>
#include <random>

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

// Bounds of the random pause taken before resending a request with credentials that was answered
// busy.
constexpr auto BusyPauseShortest = std::chrono::milliseconds(200);
constexpr auto BusyPauseLongest = std::chrono::milliseconds(800);

// A pause between BusyPauseShortest and BusyPauseLongest, drawn anew each
// time (apply's jobs draw in their own threads).
Clock::duration BusyPause() {
    // Seeded once per thread from std::random_device. The distribution is inclusive, so every
    // pause lies between 200 and 800 ms.
    thread_local std::minstd_rand draw(std::random_device{}());
    std::uniform_int_distribution<int64_t> spread(BusyPauseShortest.count(),
                                                  BusyPauseLongest.count());
    return std::chrono::milliseconds(spread(draw));
}

// Waits `pause` on the channel, dropping what arrives meanwhile: a late
// copy of the busy answer must not pass for the answer to the next send.
void PauseOn(DatagramChannel& channel, Clock::duration pause) {
    const Clock::time_point until = Clock::now() + pause;
    Datagram ignored;
    // Receive returns false once the deadline passes; every datagram that arrives before then is
    // discarded.
    while (channel.Receive(ignored, until)) {
    }
}

}  // namespace

Route PlanRoute(const Addressing& device,
                const std::optional<DeviceDescription>& known,
                const std::vector<LocalInterface>& interfaces) {
    Route route;
    route.broadcastReply = device.broadcastReply;
    // An explicit target is used as given, with no discovery knowledge needed.
    if (device.target.address != LimitedBroadcast) {
        route.target = device.target;
        return route;
    }
    // A device never heard, or heard without an interface name, is marked for escalation, which
    // asks by limited broadcast on every selected interface.
    if (!known || !known->heardOn) {
        route.escalate = true;
        return route;
    }
    const LocalInterface* local =
        known->address
            ? InterfaceHolding(*known->address, interfaces, known->heardOnIndex)
            : nullptr;
    // An interface holding the known address allows a unicast through that interface's index.
    if (local) {
        route.target.address = *known->address;
        route.via = local->index;
        std::optional<uint32_t> netmask;
        if (known->settings) netmask = known->settings->netmask;
        // The answer is asked for by broadcast when the caller wants it or when the address does
        // not fit the interface's subnet. Without settings, the netmask passed to FitsInterface is
        // left empty.
        route.broadcastReply = device.broadcastReply ||
                               !FitsInterface(*known->address, netmask, *local);
    } else {
        // No interface holds the address, so the target stays at Route's default, pinned to the
        // interface the device was heard on, and the answer must come back by broadcast.
        route.via = known->heardOnIndex;
        route.broadcastReply = true;
    }
    return route;
}

std::optional<DeviceDescription> FindDevice(
    DatagramChannel& channel, const Addressing& device, const Notes& notes,
    std::vector<DeviceDescription>* others) {
    // The discovery wait is at least DefaultDiscoveryWindow, even when the device's own timeout is
    // shorter.
    std::optional<DeviceDescription> found = LookUpDevice(
        channel, device.target, device.mac,
        std::max(device.timeout, Clock::duration(DefaultDiscoveryWindow)),
        others);
    // A device that stays silent is noted and returns nothing. A conflicted device also returns
    // nothing, so that no request reaches a sender that may not be the device.
    if (!found) {
        Note(notes,
             FormatMac(device.mac) + " did not answer a discovery query");
    } else if (Conflicted(*found)) {
        Note(notes, ConflictText(*found) +
                        ": one of them is not the device; nothing sent");
        return std::nullopt;
    }
    return found;
}

std::optional<Reply> AskDevice(DatagramChannel& channel,
                               const Addressing& device,
                               AddressedRequest request, const Route& route,
                               const Notes& notes) {
    // The request is taken by value and stamped here with the device's MAC, so callers need not
    // set it.
    request.mac = device.mac;
    ExchangeOptions options;
    options.route = route;
    options.timeout = device.timeout;
    options.retries = device.retries;
    const bool credentials =
        std::any_of(request.records.begin(), request.records.end(),
                    [](const WireRecord& record) {
                        return record.type == Record::Credentials;
                    });
    // For example, a timeout of 1 s with 2 retries gives a budget of 3 s.
    const Clock::duration budget = (device.retries + 1) * device.timeout;
    // Time asking, measured, plus the pauses as drawn: a channel that does
    // not wait (a test's) still runs out of budget.
    Clock::duration spent{};
    std::optional<Reply> reply;
    for (int sends = 0;; ++sends) {
        const Clock::time_point start = Clock::now();
        reply = Exchange(channel, request, options);
        spent += Clock::now() - start;
        // Only a busy answer to a request with credentials loops; any other answer, or no answer,
        // ends the loop at once.
        if (!reply || !credentials || reply->message.status != HostStatusBusy)
            break;
        const Clock::duration pause = BusyPause();
        // The sends > 0 test retries the first busy answer without condition. Example with a 1 s
        // budget: the exchange takes 0.1 s, then a 0.5 s pause and a resend; the second takes 0.1
        // s for 0.7 s in all, and a 0.4 s pause would reach 1.1 s, so the busy reply is returned
        // with a note.
        if (sends > 0 && spent + pause >= budget) {
            Note(notes, FormatMac(device.mac) +
                            ": credential checks paused on the device (too "
                            "many failed attempts); try again later");
            return reply;
        }
        // PauseOn drains the channel so a late busy copy is not read as the next answer. The drawn
        // pause, not the time actually waited, is what gets added.
        PauseOn(channel, pause);
        spent += pause;
    }
    if (!reply) {
        std::string line = "no answer from " + FormatMac(device.mac) + " via " +
                           FormatIpv4(route.target.address);
        // The interface name is appended only when route.via matches one of the channel's
        // interfaces.
        if (const LocalInterface* local =
                InterfaceByIndex(channel.Interfaces(), route.via))
            line += " on " + local->name;
        Note(notes, line);
    }
    return reply;
}

std::optional<Reply> AskDevice(DatagramChannel& channel,
                               const Addressing& device,
                               AddressedRequest request, const Notes& notes) {
    // Planned with no knowledge of the device: a broadcast target yields an escalating route, and
    // any other target is used directly.
    return AskDevice(channel, device, std::move(request),
                     PlanRoute(device, std::nullopt, channel.Interfaces()),
                     notes);
}

std::string BroadcastCredentialsWarning(uint64_t device,
                                        const DeviceDescription& heard) {
    std::string line = "warning: " + FormatMac(device) +
                       " is not on a subnet of this host: its credentials "
                       "go as a broadcast";
    // The interface is named only when the device was heard on one.
    if (heard.heardOn) line += " on " + *heard.heardOn;
    return line +
           ", which every host on that link receives (scrambled, not "
           "encrypted)";
}

Route CredentialsRoute(const Addressing& device, const DeviceDescription& heard,
                       const DatagramChannel& channel, const Notes& notes) {
    const Route route = PlanRoute(device, heard, channel.Interfaces());
    // A target left at the limited broadcast means every host on the link receives the
    // credentials, so a warning is noted; the route itself is returned unchanged.
    if (route.target.address == LimitedBroadcast)
        Note(notes, BroadcastCredentialsWarning(device.mac, heard));
    return route;
}

}  // namespace peer
