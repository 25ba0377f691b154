// SetIpCommand: `namer set-ip`, commands 4 and 5, and the look for the
// device at its new address afterwards.
#include <algorithm>
#include <ostream>
#include <thread>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/CredentialsRecord.h"
#include "tools/namer/PrintableText.h"
#include "tools/namer/ProtocolNames.h"

namespace peer {

namespace {

constexpr auto kConfirmAttempt = std::chrono::milliseconds(500);
constexpr auto kConfirmPause = std::chrono::milliseconds(100);

// Whether the device answers a ping from `address` within the run's
// confirmation wait: its own stack holds the new address then.  Sent by
// unicast when the address is on a subnet here, otherwise as a broadcast
// with flag 0x40 (whose answer still leaves from the device's address).
bool SeenAt(const Invocation& run, DatagramChannel& channel, const std::optional<DeviceDescription>& device,
            uint32_t address) {
    DeviceDescription moved;
    moved.address = address;
    moved.settings = run.settings;
    const std::vector<LocalInterface>& interfaces = channel.Interfaces();
    if (device) PlaceDevice(moved, device->heardOnIndex, interfaces);
    if (const LocalInterface* local = InterfaceHolding(address, interfaces, AnyInterface); !moved.heardOn && local)
        PlaceDevice(moved, local->index, interfaces);
    Invocation asked = run;
    asked.target.address = LimitedBroadcast;
    Route route = PlanRoute(asked, moved, interfaces);
    if (!moved.heardOn) route.broadcastReply = true;
    AddressedRequest ping;
    ping.command = Command::Ping;
    ping.mac = run.mac;
    const Clock::time_point deadline = Clock::now() + run.confirmWait;
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        ExchangeOptions options;
        options.route = route;
        options.timeout = std::min<Clock::duration>(kConfirmAttempt, deadline - now);
        const std::optional<Reply> reply = Exchange(channel, ping, options);
        if (reply && reply->from.address == address) return true;
        if (reply) std::this_thread::sleep_for(kConfirmPause);
    }
    return false;
}

// "applied", "accepted" or "refused" with the status, in the run's format.
void PrintOutcome(const Invocation& run, uint32_t status, const char* result, std::ostream& out) {
    if (run.format == OutputFormat::Table) {
        ReportStatus(run, status, out);
        if (run.address && status == StatusOk)
            out << (std::string(result) == "applied" ? "applied: seen at " : "accepted, not yet seen at ")
                << FormatIpv4(*run.address) << '\n';
        return;
    }
    nlohmann::json document = ResultDocument(run, status);
    document["result"] = result;
    document["address"] = run.address ? nlohmann::json(FormatIpv4(*run.address)) : nlohmann::json(nullptr);
    PrintResult(run, document, {"mac", "result", "status", "statusCode", "address"}, out);
}

}  // namespace

int RunSetIp(const Invocation& run, DatagramChannel& channel, std::ostream& out, std::ostream& err) {
    AddressedRequest request;
    request.command = run.notify ? Command::SetNetworkSettingsNotify : Command::SetNetworkSettings;
    std::optional<std::string> name = run.name;
    // Command 4 insists on a name.  The device keeps its name only in its
    // interface records, which it sends in hellos but not in answers to
    // command 10, so the current name is learnt from a hello; so is where
    // the device is, unless a --target says it.
    std::optional<DeviceDescription> device;
    if (run.target.address == LimitedBroadcast || (!name && !run.notify)) {
        device = FindDevice(run, channel, err);
        if (!device) return ExitFailure;
    }
    if (!name && !run.notify) {
        if (!device->interfaceName) {
            err << "namer: " << FormatMac(run.mac) << " did not say its current name; give --name\n";
            return ExitFailure;
        }
        name = device->interfaceName;
        if (run.format == OutputFormat::Table) out << "name: " << QuotedText(*name) << " (kept)\n";
    }
    if (name) request.records.push_back(WireRecord{Record::Name, EncodeText(*name)});
    if (run.address) request.records.push_back(WireRecord{Record::Address, EncodeU32(*run.address)});
    request.records.push_back(WireRecord{Record::NetworkSettings, EncodeNetworkSettings(run.settings)});
    Route route = PlanRoute(run, device, channel.Interfaces());
    if (run.credentials) {
        request.records.push_back(CredentialsRecord(*run.credentials));
        if (device) route = CredentialsRoute(run, *device, channel, err);
    }
    std::optional<Reply> reply = AskDevice(run, channel, request, route, err);
    if (!reply) return ExitFailure;
    const uint32_t status = reply->message.status;
    if (status != StatusOk) {
        PrintOutcome(run, status, "refused", out);
        return ExitFailure;
    }
    const bool seen = run.address && SeenAt(run, channel, device, *run.address);
    PrintOutcome(run, status, seen ? "applied" : "accepted", out);
    return ExitSuccess;
}

}  // namespace peer
