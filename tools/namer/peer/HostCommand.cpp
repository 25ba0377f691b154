// HostCommand: commands 7 and 9, and support queries.
#include "tools/namer/peer/HostCommand.h"

#include "tools/namer/peer/CredentialsRecord.h"

namespace peer {

std::optional<uint32_t> SendHostCommand(DatagramChannel& channel,
                                        const HostCommandRequest& request,
                                        const Notes& notes) {
    AddressedRequest asked;
    asked.command = request.command;
    // The route is planned from the device's addressing alone; when credentials are carried and
    // that plan is the limited broadcast, it is replaced below by one built from the device as
    // found.
    Route route = PlanRoute(request.device, std::nullopt, channel.Interfaces());
    if (request.credentials) {
        asked.records.push_back(CredentialsRecord(*request.credentials));
        // Credentials go only where the device is: learn it first.
        if (route.target.address == LimitedBroadcast) {
            // The device is looked up before anything is sent; if it is not found, the command is
            // never sent, so the credentials do not go out without a located device.
            const std::optional<DeviceDescription> device =
                FindDevice(channel, request.device, notes);
            if (!device) return std::nullopt;
            route = CredentialsRoute(request.device, *device, channel, notes);
        }
    }
    // The result is the answer's status field; with no answer there is no result.
    const std::optional<Reply> reply =
        AskDevice(channel, request.device, asked, route, notes);
    if (!reply) return std::nullopt;
    return reply->message.status;
}

std::optional<uint32_t> AskSupport(DatagramChannel& channel,
                                   const SupportRequest& request,
                                   const Notes& notes) {
    AddressedRequest asked;
    asked.command = request.command;
    // With flag 0x20 set, the answer's status says whether the command is served, not what running
    // it would return; AskDevice plans the route itself here.
    asked.supportQuery = true;
    const std::optional<Reply> reply =
        AskDevice(channel, request.device, asked, notes);
    if (!reply) return std::nullopt;
    return reply->message.status;
}

}  // namespace peer
