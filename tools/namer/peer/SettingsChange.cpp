// SettingsChange: commands 4 and 5 and the confirmation.
#include "tools/namer/peer/SettingsChange.h"

#include "tools/namer/peer/AddressSafety.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Confirmation.h"
#include "tools/namer/peer/CredentialsRecord.h"
#include "tools/namer/peer/Plan.h"

namespace peer {

namespace {

// Whether the device answers from `address` within the request's
// confirmation wait (Confirmation.h): its own stack holds the new address
// then.
bool SeenAt(DatagramChannel& channel, const SettingsRequest& request,
            const std::optional<DeviceDescription>& heard, uint32_t address,
            const Notes& notes) {
    // One lookout, numbered 0, watches for this device's MAC at the new address until now plus the
    // request's confirmation wait.
    Confirmations looking(channel);
    looking.Watch(Lookout{0, request.device.mac, address,
                          ConfirmRoute(channel.Interfaces(), request.device,
                                       request.settings, heard, address),
                          Clock::now() + request.confirmWait});
    // The lookout's own deadline ends the run, so no bound is given here; its sighting is the
    // first one returned.
    const Sighting sighting = looking.Run(Clock::time_point::max()).front();
    if (sighting.note) Note(notes, *sighting.note);
    return sighting.seen;
}

// Lays a static change over the device's settings as a plan row would be
// and checks the address; why not, or nothing with `asked` completed and
// `changes` told.
std::optional<std::string> CheckStatic(
    DatagramChannel& channel, const DeviceDescription& heard,
    const std::vector<DeviceDescription>& others, SettingsRequest& asked,
    std::vector<SettingChange>& changes) {
    PlanRow row;
    row.mac = asked.device.mac;
    row.address = asked.address;
    row.netmask = asked.settings.netmask;
    // With keepGateway the row has no gateway, so the device's own gateway is kept, and PlanFor
    // may refuse it when it lies outside the new subnet unless force is set.
    if (!asked.keepGateway) row.gateway = asked.settings.gateway;
    row.dhcp = false;
    row.name = asked.name;
    row.settingsText = asked.settings.text;
    std::string problem;
    const std::optional<PlannedSettings> planned =
        PlanFor(row, heard, asked.force, problem);
    if (!planned) return problem;
    // The request's extra is saved because the planned settings replace all of asked.settings; it
    // is put back unless keepExtra asks for the device's own.
    const uint32_t extra = asked.settings.extra;
    asked.settings = planned->settings;
    if (!asked.keepExtra) asked.settings.extra = extra;
    // The changes are filled before the address check, so a caller sees them even when the address
    // is then refused.
    changes = SettingChanges(heard, *planned);
    // One address use gives one problem slot, which front() reads; the probes go out through the
    // channel's ProbeAddresses.
    const std::vector<std::optional<std::string>> problems = AddressProblems(
        {AddressUse{row.mac, *row.address, heard.heardOn, heard.address, 0}},
        channel.Interfaces(), others,
        [&channel](const std::vector<ProbeTarget>& targets) {
            return channel.ProbeAddresses(targets);
        });
    return problems.front();
}

}  // namespace

SettingsOutcome ChangeSettings(DatagramChannel& channel,
                               const SettingsRequest& request,
                               const Notes& notes) {
    // A copy, so the learnt name and the planned settings can be filled in without touching the
    // caller's request.
    SettingsRequest asked = request;
    SettingsOutcome outcome;
    // Command 4 insists on a name.  The device keeps its name only in its
    // interface records, which it sends in hellos but not in answers to
    // command 10, so the current name is learnt from a hello; so is where
    // the device is, unless a target says it.
    std::optional<DeviceDescription> heard;
    std::vector<DeviceDescription> others;
    // The device is looked for when its location is unknown (a limited broadcast target), when
    // command 4 needs its current name, or when a static address needs its current settings and
    // the other devices for the checks.
    if (request.device.target.address == LimitedBroadcast ||
        (!request.name && !request.notify) || request.address) {
        heard = FindDevice(channel, request.device, notes, &others);
        // Not found: the outcome goes back with answered false.
        if (!heard) return outcome;
    }
    if (!request.name && !request.notify) {
        if (!heard->interfaceName) {
            Note(notes, FormatMac(request.device.mac) +
                            " did not say its current name; give --name");
            return outcome;
        }
        asked.name = heard->interfaceName;
        outcome.keptName = heard->interfaceName;
    }
    // heard is set here, because a static address always takes the lookup branch above.
    if (request.address) {
        outcome.unsafe =
            CheckStatic(channel, *heard, others, asked, outcome.changes);
        if (outcome.unsafe) return outcome;
    }
    if (request.checkOnly) {
        // Without a lookup heard is empty, so a check-only request that needed none reports
        // answered as false.
        outcome.answered = heard.has_value();
        if (heard && PlanRoute(asked.device, heard, channel.Interfaces())
                             .target.address == LimitedBroadcast)
            outcome.broadcastWarning =
                BroadcastCredentialsWarning(request.device.mac, *heard);
        return outcome;
    }
    // SendSettings builds its own outcome, so the kept name and the change rows found here are
    // copied into it.
    SettingsOutcome sent = SendSettings(channel, asked, heard, notes);
    sent.keptName = outcome.keptName;
    sent.changes = outcome.changes;
    return sent;
}

SettingsOutcome SendSettings(DatagramChannel& channel,
                             const SettingsRequest& request,
                             const std::optional<DeviceDescription>& heard,
                             const Notes& notes) {
    AddressedRequest asked;
    asked.command = request.notify ? Command::SetNetworkSettingsNotify
                                   : Command::SetNetworkSettings;
    // Records go name, address, network settings, then credentials; an absent name or address adds
    // no record.
    if (request.name)
        asked.records.push_back(
            WireRecord{Record::Name, EncodeText(*request.name)});
    if (request.address)
        asked.records.push_back(
            WireRecord{Record::Address, EncodeU32(*request.address)});
    asked.records.push_back(WireRecord{
        Record::NetworkSettings, EncodeNetworkSettings(request.settings)});
    Route route = PlanRoute(request.device, heard, channel.Interfaces());
    if (request.credentials) {
        asked.records.push_back(CredentialsRecord(*request.credentials));
        // When the caller has already warned, the plain route is kept.
        if (heard && !request.broadcastWarned)
            route = CredentialsRoute(request.device, *heard, channel, notes);
    }
    SettingsOutcome outcome;
    const std::optional<Reply> reply =
        AskDevice(channel, request.device, asked, route, notes);
    // No reply: answered stays false and status stays 0.
    if (!reply) return outcome;
    outcome.answered = true;
    outcome.status = reply->message.status;
    // Because of the && order, SeenAt and its wait run only after an ok status for a static
    // address with confirm set.
    outcome.seen = outcome.status == StatusOk && request.address &&
                   request.confirm &&
                   SeenAt(channel, request, heard, *request.address, notes);
    return outcome;
}

}  // namespace peer
