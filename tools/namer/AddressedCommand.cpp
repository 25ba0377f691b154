// AddressedCommand: shared parts of the addressed commands.
#include "tools/namer/AddressedCommand.h"

#include <algorithm>
#include <ostream>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/ProtocolNames.h"

namespace peer {

Route PlanRoute(const Invocation& run,
                const std::optional<DeviceDescription>& known,
                const std::vector<LocalInterface>& interfaces) {
    Route route;
    route.broadcastReply = run.broadcastReply;
    if (run.target.address != LimitedBroadcast) {
        route.target = run.target;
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
        route.broadcastReply = run.broadcastReply ||
                               !FitsInterface(*known->address, netmask, *local);
    } else {
        route.via = known->heardOnIndex;
        route.broadcastReply = true;
    }
    return route;
}

std::optional<DeviceDescription> FindDevice(const Invocation& run,
                                            DatagramChannel& channel,
                                            std::ostream& err) {
    std::optional<DeviceDescription> device = LookUpDevice(
        channel, run.target, run.mac,
        std::max(run.timeout, Clock::duration(DefaultDiscoveryWindow)));
    if (!device)
        err << "namer: " << FormatMac(run.mac)
            << " did not answer a discovery query\n";
    return device;
}

std::optional<Reply> AskDevice(const Invocation& run, DatagramChannel& channel,
                               AddressedRequest request, const Route& route,
                               std::ostream& err) {
    request.mac = run.mac;
    ExchangeOptions options;
    options.route = route;
    options.timeout = run.timeout;
    options.retries = run.retries;
    std::optional<Reply> reply = Exchange(channel, request, options);
    if (!reply) {
        err << "namer: no answer from " << FormatMac(run.mac) << " via "
            << FormatIpv4(route.target.address);
        if (const LocalInterface* local =
                InterfaceByIndex(channel.Interfaces(), route.via))
            err << " on " << local->name;
        err << '\n';
    }
    return reply;
}

std::optional<Reply> AskDevice(const Invocation& run, DatagramChannel& channel,
                               AddressedRequest request, std::ostream& err) {
    return AskDevice(run, channel, std::move(request),
                     PlanRoute(run, std::nullopt, channel.Interfaces()), err);
}

Route CredentialsRoute(const Invocation& run, const DeviceDescription& device,
                       const DatagramChannel& channel, std::ostream& err) {
    const Route route = PlanRoute(run, device, channel.Interfaces());
    if (route.target.address == LimitedBroadcast) {
        err << "namer: warning: " << FormatMac(run.mac)
            << " is not on a subnet of this host: its credentials go "
            << "as a broadcast";
        if (device.heardOn) err << " on " << *device.heardOn;
        err << ", which every host on that link receives (scrambled, not "
               "encrypted)\n";
    }
    return route;
}

nlohmann::json ResultDocument(const Invocation& run,
                              std::optional<uint32_t> status) {
    nlohmann::json document = JsonDocument(VerbName(run.verb));
    document["mac"] = FormatMac(run.mac);
    if (status) PutStatus(document, *status);
    return document;
}

void PrintResult(const Invocation& run, const nlohmann::json& document,
                 const std::vector<std::string>& csvKeys, std::ostream& out) {
    if (run.format == OutputFormat::Json) out << JsonText(document) << '\n';
    if (run.format == OutputFormat::Csv) PrintCsv(csvKeys, {document}, out);
}

int ReportStatus(const Invocation& run, uint32_t status, std::ostream& out) {
    if (run.format == OutputFormat::Table)
        out << "status: " << StatusName(status) << '\n';
    else
        PrintResult(run, ResultDocument(run, status),
                    {"mac", "status", "statusCode"}, out);
    return status == StatusOk ? ExitSuccess : ExitFailure;
}

}  // namespace peer
