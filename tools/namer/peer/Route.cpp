// Route: the route to a device and the exchange along it.
#include "tools/namer/peer/Route.h"

#include <algorithm>

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Discovery.h"

namespace peer {

Route PlanRoute(const Addressing& device,
                const std::optional<DeviceDescription>& known,
                const std::vector<LocalInterface>& interfaces) {
    Route route;
    route.broadcastReply = device.broadcastReply;
    if (device.target.address != LimitedBroadcast) {
        route.target = device.target;
        return route;
    }
    if (!known || !known->heardOn) {
        route.escalate = true;
        return route;
    }
    const LocalInterface* local =
        known->address
            ? InterfaceHolding(*known->address, interfaces, known->heardOnIndex)
            : nullptr;
    if (local) {
        route.target.address = *known->address;
        route.via = local->index;
        std::optional<uint32_t> netmask;
        if (known->settings) netmask = known->settings->netmask;
        route.broadcastReply = device.broadcastReply ||
                               !FitsInterface(*known->address, netmask, *local);
    } else {
        route.via = known->heardOnIndex;
        route.broadcastReply = true;
    }
    return route;
}

std::optional<DeviceDescription> FindDevice(DatagramChannel& channel,
                                            const Addressing& device,
                                            const Notes& notes) {
    std::optional<DeviceDescription> found = LookUpDevice(
        channel, device.target, device.mac,
        std::max(device.timeout, Clock::duration(DefaultDiscoveryWindow)));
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
    request.mac = device.mac;
    ExchangeOptions options;
    options.route = route;
    options.timeout = device.timeout;
    options.retries = device.retries;
    std::optional<Reply> reply = Exchange(channel, request, options);
    if (!reply) {
        std::string line = "no answer from " + FormatMac(device.mac) + " via " +
                           FormatIpv4(route.target.address);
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
    return AskDevice(channel, device, std::move(request),
                     PlanRoute(device, std::nullopt, channel.Interfaces()),
                     notes);
}

Route CredentialsRoute(const Addressing& device, const DeviceDescription& heard,
                       const DatagramChannel& channel, const Notes& notes) {
    const Route route = PlanRoute(device, heard, channel.Interfaces());
    if (route.target.address == LimitedBroadcast) {
        std::string line = "warning: " + FormatMac(device.mac) +
                           " is not on a subnet of this host: its credentials "
                           "go as a broadcast";
        if (heard.heardOn) line += " on " + *heard.heardOn;
        line +=
            ", which every host on that link receives (scrambled, not "
            "encrypted)";
        Note(notes, line);
    }
    return route;
}

}  // namespace peer
