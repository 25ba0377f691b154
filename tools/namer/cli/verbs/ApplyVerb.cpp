// ApplyVerb: `namer apply PLAN` or `namer apply --range A-B`: many devices
// given their settings (peer/Apply.h), one result per row and a summary.
#include <filesystem>
#include <fstream>
#include <map>

#include "tools/namer/cli/Verb.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Apply.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

std::string ResultText(const RowOutcome& outcome) {
    std::string text = RowResultWord(outcome.result);
    if (outcome.result == RowResult::Refused)
        text += " (" + StatusText(*outcome.status) + ")";
    if (outcome.result == RowResult::Invalid) text += ": " + outcome.detail;
    return text;
}

// [{"field", "old", "new"}] of what the row changes.
nlohmann::json ChangesRecord(const std::vector<SettingChange>& changes) {
    nlohmann::json list = nlohmann::json::array();
    for (const SettingChange& change : changes)
        list.push_back({{"field", change.field},
                        {"old", change.before},
                        {"new", change.after}});
    return list;
}

class ApplyVerb : public RequestVerb<ApplyRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        sub.add_option("plan", planPath_,
                       "Plan file ('-': stdin): a header line, one row per "
                       "device");
        CLI::Option* range =
            sub.add_option("--range", range_,
                           "Instead of a plan: give the matching devices "
                           "consecutive free addresses FIRST-LAST")
                ->type_name("FIRST-LAST");
        CLI::Option* netmask =
            sub.add_option("--netmask", netmask_,
                           "With --range: the netmask to give")
                ->check(Ipv4Check);
        sub.add_option("--gateway", gateway_,
                       "With --range: the gateway to give, 0.0.0.0 for none "
                       "(default: each device's own, when it fits the new "
                       "subnet)")
            ->check(Ipv4Check);
        sub.add_option("--match", match_,
                       "With --range: only devices of type N (and subtype "
                       "SUB)")
            ->check(DeviceKindCheck)
            ->type_name("N[/SUB]");
        netmask->needs(range);
        sub.add_flag("--dry-run", request.dryRun,
                     "Check every row and say what would be done; send no "
                     "settings");
        sub.add_option("--jobs", request.jobs,
                       "Devices in flight at once (default 8)")
            ->check(CLI::Range(1, 256));
        sub.add_option("--timeout", common.timeout,
                       "Seconds to wait for each device's answer (default 1)")
            ->check(SecondsCheck(false));
        sub.add_option("--retries", common.retries,
                       "Further attempts when a device did not answer "
                       "(default " +
                           std::to_string(retries) + ")")
            ->check(CLI::Range(0, 100));
        sub.add_option("--bind", common.bind,
                       "Local address of the tool's sockets (default "
                       "0.0.0.0)")
            ->check(Ipv4Check);
        AddInterfaceOption(&sub, common);
        sub.add_flag("--force", request.force,
                     "Send a gateway that lies outside the new subnet");
        sub.add_option("--wait", wait_,
                       "Seconds to look for each device at its new address "
                       "after it accepted (default 5)")
            ->check(SecondsCheck(false));
        AddCredentialOptions(&sub, credentials_);
        AddFormatOptions(&sub, common, "Print the results as a JSON object");
    }

    void Convert(CommonOptions& common, std::istream& in) override {
        request.device = common.Device();
        if (wait_ > 0) request.confirmWait = Seconds(wait_);
        const std::optional<Credentials> credentials = credentials_.Convert(in);
        if (range_.empty() == planPath_.empty())
            throw UsageError("apply needs either a plan file or --range");
        if (!range_.empty()) {
            RangeRequest range;
            const std::optional<AddressRange> addresses =
                ParseAddressRange(range_);
            if (!addresses)
                throw UsageError(
                    "--range wants FIRST-LAST, two IPv4 addresses at most "
                    "65536 apart");
            range.range = *addresses;
            if (netmask_.empty()) throw UsageError("--range needs --netmask");
            range.netmask = Ipv4(netmask_);
            if (!gateway_.empty()) range.gateway = Ipv4(gateway_);
            if (!match_.empty()) range.match = ParseDeviceKind(match_);
            range.credentials = credentials;
            request.range = range;
            return;
        }
        ReadPlanFile(in, credentials);
    }

    int Run(Session& session) override;

private:
    void ReadPlanFile(std::istream& in,
                      const std::optional<Credentials>& credentials) {
        std::ifstream file;
        if (planPath_ != "-") {
            std::error_code error;
            if (std::filesystem::is_directory(planPath_, error))
                throw UsageError(planPath_ + " is a directory");
            file.open(planPath_);
            if (!file) throw UsageError("cannot read " + planPath_);
        }
        const std::string folder =
            std::filesystem::path(planPath_).parent_path().string();
        std::string problem;
        if (!ReadPlan(planPath_ == "-" ? in : file, folder, credentials,
                      request.plan, problem))
            throw UsageError(planPath_ + ": " + problem);
    }

    std::string planPath_, range_, netmask_, gateway_, match_;
    double wait_ = 0;
    CredentialOptions credentials_;
};

int ApplyVerb::Run(Session& session) {
    ApplyReport report;
    std::string error;
    if (!ApplyPlan(*session.channel, session.openChannel, request, report,
                   error)) {
        Note(session.notes, error);
        return ExitFailure;
    }
    Writer& out = session.out;
    out.Start("apply", ResultShape{true, true, {}});
    out.Attr("dryRun", report.dryRun);
    out.StartList("rows",
                  ListShape{{"LINE", "MAC", "HEARD-ON", "RESULT", "DETAIL"},
                            {},
                            {"line", "mac", "heardOn", "result", "status",
                             "statusCode", "address", "detail"},
                            false});
    std::map<std::string, int> counts;
    for (size_t i = 0; i < report.outcomes.size(); ++i) {
        const RowOutcome& outcome = report.outcomes[i];
        const PlanRow& row = report.rows[i];
        ++counts[RowResultWord(outcome.result)];
        const bool named = row.mac || !row.invalid;
        nlohmann::json record;
        record["line"] = row.line;
        record["mac"] = named ? nlohmann::json(FormatMac(row.mac))
                              : nlohmann::json(nullptr);
        record["result"] = RowResultWord(outcome.result);
        record["status"] = outcome.status
                               ? nlohmann::json(StatusName(*outcome.status))
                               : nlohmann::json(nullptr);
        record["statusCode"] = outcome.status ? nlohmann::json(*outcome.status)
                                              : nlohmann::json(nullptr);
        record["address"] =
            outcome.planned && outcome.planned->address
                ? nlohmann::json(FormatIpv4(*outcome.planned->address))
                : nlohmann::json(nullptr);
        record["detail"] = outcome.detail;
        record["heardOn"] = outcome.heardOn ? nlohmann::json(*outcome.heardOn)
                                            : nlohmann::json(nullptr);
        record["changes"] = ChangesRecord(outcome.changes);
        out.Item(
            Row{record,
                {std::to_string(row.line), named ? FormatMac(row.mac) : "-",
                 outcome.heardOn.value_or("-"), ResultText(outcome),
                 outcome.result == RowResult::Invalid ? "" : outcome.detail},
                {}});
    }
    out.EndList();
    out.Attr("summary", counts);
    std::string summary = std::to_string(report.outcomes.size()) +
                          (report.outcomes.size() == 1 ? " row" : " rows");
    const char* separator = ": ";
    for (const auto& [word, count] : counts) {
        summary += separator + std::to_string(count) + ' ' + word;
        separator = ", ";
    }
    out.Text(summary);
    out.End();
    for (const RowOutcome& outcome : report.outcomes)
        for (const std::string& line : outcome.notes) Note(session.notes, line);
    return report.Succeeded() ? ExitSuccess : ExitFailure;
}

}  // namespace

std::unique_ptr<VerbCommand> MakeApplyVerb() {
    return std::make_unique<ApplyVerb>();
}

}  // namespace peer
