// SetIpVerb: `namer set-ip`: new network settings for one device, its
// current name, gateway and further address kept when none is given, an
// address refused (exit 2) that the peer's safety rules do not give, and
// the outcome (see peer/SettingsChange.h).
#include "namer/wire/Protocol.h"
#include "tools/namer/cli/DeviceResult.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PrintableText.h"
#include "tools/namer/peer/ProtocolNames.h"
#include "tools/namer/peer/SettingsChange.h"
#include "tools/namer/peer/SettingsCheck.h"

namespace peer {

namespace {

// Builds a SettingsRequest from the command line, sends it through ChangeSettings and reports what
// came back. Define binds some options straight into request fields and others into private
// members. Convert, run after parsing, turns those members into request fields and throws
// UsageError on any inconsistency. Run sends the request and writes a device result, or stops
// early with a usage exit when the peer finds the settings unsafe. Checks that need no device all
// happen in Convert, so a bad command line fails before anything is sent.
class SetIpVerb : public RequestVerb<SettingsRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        AddAddressedOptions(&sub, common, retries);
        CLI::Option* dhcp = sub.add_flag(
            "--dhcp", dhcp_, "Let the device obtain its address automatically");
        CLI::Option* address =
            sub.add_option("--address", address_,
                           "Static address, with its prefix length for the "
                           "netmask (172.31.5.50/24) or without")
                ->check(AddressCheck);
        CLI::Option* netmask =
            sub.add_option("--netmask", netmask_,
                           "Netmask, dotted or as a length (255.255.255.0 or "
                           "24)")
                ->check(NetmaskCheck);
        CLI::Option* gateway =
            sub.add_option("--gateway", gateway_,
                           "Gateway, 0.0.0.0 for none (default: the device's "
                           "own, when it fits the new subnet)")
                ->check(Ipv4Check);
        CLI::Option* extra =
            sub.add_option("--extra", extra_,
                           "Further address (default: the device's own)")
                ->check(Ipv4Check);
        // These constraints let the parser reject a lone --netmask, or --dhcp together with any
        // static option, before Convert runs.
        netmask->needs(address);
        for (CLI::Option* option : {address, netmask, gateway, extra})
            dhcp->excludes(option);
        sub.add_option("--name", request.name,
                       "Name to give the device (default: the name it has "
                       "now)");
        sub.add_option("--settings-text", request.settings.text,
                       "Settings text to send along");
        sub.add_flag("--notify", request.notify,
                     "Use the notifying variant, which also tells the "
                     "device's host");
        sub.add_flag("--force", request.force,
                     "Send a gateway that lies outside the new subnet (no "
                     "other check gives way)");
        // wait_ stays 0 unless given, and Convert only sets confirmWait for a positive value.
        sub.add_option("--wait", wait_,
                       "Seconds to look for the device at its new address "
                       "after it accepted (default 5)")
            ->check(SecondsCheck(false));
        AddCredentialOptions(&sub, credentials_);
    }

    void Convert(CommonOptions& common, std::istream& in) override {
        request.device = common.Device();
        // True both when neither mode is chosen (false == false) and when both are (true == true);
        // the parser's excludes already catches the second case.
        if (dhcp_ == !address_.empty())
            throw UsageError("set-ip needs either --dhcp or --address");
        request.settings.automatic = dhcp_;
        if (!dhcp_) {
            const AddressWithMask address = Address(address_);
            std::optional<uint32_t> netmask = Netmask(netmask_);
            std::string problem;
            // The prefix length from --address and the --netmask value are merged into netmask;
            // problem explains a conflict between them. When neither gives a mask, the join
            // succeeds but netmask stays empty, which the next check catches.
            if (!JoinNetmask(address, netmask, problem))
                throw UsageError("--address and --netmask disagree: " +
                                 problem);
            if (!netmask)
                throw UsageError(
                    "--address needs --netmask, or the address with its "
                    "prefix length (--address 172.31.5.50/24)");
            request.address = address.address;
            request.settings.netmask = *netmask;
            request.keepGateway = gateway_.empty();
            request.keepExtra = extra_.empty();
            request.settings.gateway = gateway_.empty() ? 0 : Ipv4(gateway_);
            request.settings.extra = extra_.empty() ? 0 : Ipv4(extra_);
            // Only the address, netmask and gateway are checked here, with force passed along. Run
            // still handles an unsafe result coming back from ChangeSettings.
            if (std::optional<std::string> problem = StaticSettingsProblem(
                    *request.address, request.settings.netmask,
                    request.settings.gateway, request.force))
                throw UsageError("set-ip: " + *problem);
        }
        if (wait_ > 0) request.confirmWait = Seconds(wait_);
        // The size limits are checked after the address checks.
        if (request.settings.text.size() > MaxSettingsTextBytes)
            throw UsageError("--settings-text takes at most " +
                             std::to_string(MaxSettingsTextBytes) + " bytes");
        if (request.name && request.name->size() > MaxNameBytes)
            throw UsageError("--name takes at most " +
                             std::to_string(MaxNameBytes) + " bytes");
        // Credentials come last, so every usage error above is raised before any password is asked
        // for on `in`.
        request.credentials = credentials_.Convert(in, common.askPassword);
    }

    int Run(Session& session) override {
        Writer& out = session.out;
        const SettingsOutcome outcome =
            ChangeSettings(*session.channel, request, session.notes);
        // Nothing reached the device, so the exit is the usage status rather than a failure.
        if (outcome.unsafe) {
            Note(session.notes,
                 "set-ip: " + *outcome.unsafe + "; nothing sent");
            return ExitUsage;
        }
        // The kept name and the list of changes are printed even when the device never answers.
        if (outcome.keptName)
            out.Text("name: " + QuotedText(*outcome.keptName) + " (kept)");
        if (!outcome.changes.empty())
            out.Text("settings: " + ChangesText(outcome.changes));
        // With no answer, no device result is written at all.
        if (!outcome.answered) return ExitFailure;
        // status not OK gives refused; OK and seen at the new address gives applied; OK but not
        // seen gives accepted.
        const char* result = outcome.status != StatusOk ? "refused"
                             : outcome.seen             ? "applied"
                                                        : "accepted";
        StartDeviceResult(out, "set-ip", request.device.mac,
                          {"mac", "result", "status", "statusCode", "address"});
        AttrStatus(out, outcome.status);
        out.Attr("result", result);
        // Under --dhcp request.address is never set, so the field is JSON null.
        out.Attr("address", request.address
                                ? nlohmann::json(FormatIpv4(*request.address))
                                : nlohmann::json(nullptr));
        out.Text("status: " +
                 StatusText(outcome.status, AskedWithOf(request.credentials)));
        // Only a static change the device accepted gets the line saying whether the new address
        // was seen.
        if (request.address && outcome.status == StatusOk)
            out.Text(std::string(outcome.seen ? "applied: seen at "
                                              : "accepted, not yet seen at ") +
                     FormatIpv4(*request.address));
        out.End();
        return outcome.status == StatusOk ? ExitSuccess : ExitFailure;
    }

private:
    bool dhcp_ = false;
    std::string address_, netmask_, gateway_, extra_;
    double wait_ = 0;
    CredentialOptions credentials_;
};

}  // namespace

std::unique_ptr<VerbCommand> MakeSetIpVerb() {
    return std::make_unique<SetIpVerb>();
}

}  // namespace peer
