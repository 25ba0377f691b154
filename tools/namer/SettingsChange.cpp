// SettingsChange: commands 4 and 5 and the confirmation.
#include "tools/namer/SettingsChange.h"

#include <algorithm>
#include <thread>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressedCommand.h"
#include "tools/namer/CredentialsRecord.h"

namespace peer {

namespace {

// Each ping waits at most this long, or less when the deadline is nearer.
constexpr auto kConfirmAttempt = std::chrono::milliseconds(500);
// After a reply from another address, the next ping waits this long.
constexpr auto kConfirmPause = std::chrono::milliseconds(100);

// Whether the device answers a ping from `address` within the run's
// confirmation wait: its own stack holds the new address then.  Sent by
// unicast when the address is on a subnet here, otherwise as a broadcast
// with flag 0x40 (whose answer still leaves from the device's address).
bool SeenAt(const Invocation& run, DatagramChannel& channel,
            const std::optional<DeviceDescription>& device, uint32_t address) {
    // A description of the device as it should be now, at the new address with the new settings,
    // from which the ping's route is planned.
    DeviceDescription moved;
    moved.address = address;
    moved.settings = run.settings;
    const std::vector<LocalInterface>& interfaces = channel.Interfaces();
    // Placed on the interface it was heard on; failing that, on a local interface whose subnet
    // holds the new address.
    if (device) PlaceDevice(moved, device->heardOnIndex, interfaces);
    if (const LocalInterface* local =
            InterfaceHolding(address, interfaces, AnyInterface);
        !moved.heardOn && local)
        PlaceDevice(moved, local->index, interfaces);
    Invocation asked = run;
    asked.target.address = LimitedBroadcast;
    Route route = PlanRoute(asked, moved, interfaces);
    // With no interface to place it on, the reply is asked for by broadcast, so it still comes
    // back.
    if (!moved.heardOn) route.broadcastReply = true;
    AddressedRequest ping;
    ping.command = Command::Ping;
    ping.mac = run.mac;
    // With confirmWait 1.2 s and no answers, attempts last 500, 500 and 200 ms.
    const Clock::time_point deadline = Clock::now() + run.confirmWait;
    for (Clock::time_point now = Clock::now(); now < deadline;
         now = Clock::now()) {
        ExchangeOptions options;
        options.route = route;
        options.timeout =
            std::min<Clock::duration>(kConfirmAttempt, deadline - now);
        const std::optional<Reply> reply = Exchange(channel, ping, options);
        // Only an answer from the new address counts; an answer from anywhere else means the
        // device has not moved yet.
        if (reply && reply->from.address == address) return true;
        if (reply) std::this_thread::sleep_for(kConfirmPause);
    }
    return false;
}

}  // namespace

SettingsOutcome SendSettings(const Invocation& run, DatagramChannel& channel,
                             const std::optional<DeviceDescription>& device,
                             const std::optional<std::string>& name,
                             std::ostream& err) {
    AddressedRequest request;
    // --notify selects command 5, otherwise command 4.
    request.command = run.notify ? Command::SetNetworkSettingsNotify
                                 : Command::SetNetworkSettings;
    if (name)
        request.records.push_back(WireRecord{Record::Name, EncodeText(*name)});
    if (run.address)
        request.records.push_back(
            WireRecord{Record::Address, EncodeU32(*run.address)});
    request.records.push_back(WireRecord{Record::NetworkSettings,
                                         EncodeNetworkSettings(run.settings)});
    // The route toward the heard device; with credentials and a known device it is replaced by
    // CredentialsRoute, which may warn on `err`.
    Route route = PlanRoute(run, device, channel.Interfaces());
    if (run.credentials) {
        request.records.push_back(CredentialsRecord(*run.credentials));
        if (device) route = CredentialsRoute(run, *device, channel, err);
    }
    SettingsOutcome outcome;
    std::optional<Reply> reply = AskDevice(run, channel, request, route, err);
    // No reply: the outcome stays unanswered, status 0, not seen.
    if (!reply) return outcome;
    outcome.answered = true;
    outcome.status = reply->message.status;
    // The confirmation pings run only after an ok with a static address; the && order skips them
    // otherwise.
    outcome.seen = outcome.status == StatusOk && run.address &&
                   SeenAt(run, channel, device, *run.address);
    return outcome;
}

}  // namespace peer
