// ApplyVerb: `namer apply PLAN` or `namer apply --range A-B`: many devices
// given their settings (peer/Apply.h).  The rows are planned, a range's
// devices are confirmed by the user (or --yes), then the settings go out
// with each row's result printed as it finishes and, on a terminal, a
// progress line; Ctrl-C stops starting rows and still reports every row
// and the summary.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tools/namer/cli/StopSignals.h"
#include "tools/namer/cli/TerminalInput.h"
#include "tools/namer/cli/Verb.h"
#include "tools/namer/output/ApplyRows.h"
#include "tools/namer/output/ProgressLine.h"
#include "tools/namer/output/TextTable.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Apply.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace peer {

namespace {

// Run puts "\r\x1b[K" in front of this line when stderr is a terminal, so the progress line is
// wiped before it.
const std::string StoppingLine =
    "namer: stopping: no further device is started; waiting for those in "
    "flight (Ctrl-C again quits at once)\n";
// Written by the signal handler on the second signal, right before it ends the process.
const std::string QuittingLine =
    "namer: quit at once: devices in flight may have been left half done\n";

std::string Plural(size_t count, const std::string& word) {
    // E.g. Plural(1, "row") is "1 row" and Plural(3, "device") is "3 devices".
    return std::to_string(count) + ' ' + word + (count == 1 ? "" : "s");
}

// The warning that credentials go as a broadcast, once for the run.
void WarnBroadcastCredentials(const ApplyReport& report, const Notes& notes) {
    // Collects the rows whose credentials go by broadcast, and the interfaces they were heard on;
    // the set sorts these and removes duplicates.
    std::vector<const PendingRow*> broadcast;
    std::set<std::string> interfaces;
    for (const PendingRow& pending : report.pending) {
        if (!pending.credentialsByBroadcast) continue;
        broadcast.push_back(&pending);
        if (pending.device.heardOn) interfaces.insert(*pending.device.heardOn);
    }
    // One device gets the peer library's own warning for it; two or more get a single combined
    // line, so the run warns once and not once per device.
    if (broadcast.size() == 1)
        Note(notes, BroadcastCredentialsWarning(broadcast[0]->device.mac,
                                                broadcast[0]->device));
    if (broadcast.size() < 2) return;
    std::string line = "warning: " + Plural(broadcast.size(), "device") +
                       " are not on a subnet of this host: their "
                       "credentials go as a broadcast";
    // E.g. interfaces {eth0, eth1} add " on eth0, eth1"; when no interface is known, this part is
    // left out.
    const char* separator = " on ";
    for (const std::string& name : interfaces) {
        line += separator + name;
        separator = ", ";
    }
    Note(notes, line +
                    ", which every host on that link receives (scrambled, "
                    "not encrypted)");
}

// The question before a range's settings go out: the devices matched, and
// where their settings and credentials go.
std::string RangeQuestion(const ApplyReport& report, bool credentials) {
    std::vector<TableRow> rows{{"MAC", "ADDRESS", "HEARD-ON", "NEW ADDRESS"}};
    for (const PendingRow& pending : report.pending) {
        // `pending.index` points a pending row back to its outcome in report.outcomes.
        const RowOutcome& outcome = report.outcomes[pending.index];
        const DeviceDescription& device = pending.device;
        rows.push_back({FormatMac(device.mac),
                        device.address ? FormatIpv4(*device.address) : "-",
                        device.heardOn.value_or("-"),
                        outcome.planned && outcome.planned->address
                            ? FormatIpv4(*outcome.planned->address)
                            : "automatic"});
    }
    // Widths are taken over all rows, the header included, so the columns line up.
    const std::vector<size_t> widths = ColumnWidths(rows);
    std::string question;
    for (const TableRow& row : rows) question += FormatRow(row, widths) + '\n';
    const size_t count = report.pending.size();
    // E.g. 3 devices without credentials ask "Send the new settings to these 3 devices? [y/N] ".
    return question + "Send " +
           (credentials ? "the credentials" : "the new settings") + " to " +
           (count == 1 ? "this device"
                       : "these " + std::to_string(count) + " devices") +
           "? [y/N] ";
}

bool Yes(const std::optional<std::string>& answer) {
    // Only these five exact spellings agree; no answer (no terminal, end of input, a signal) and
    // anything else, spaces included, count as no.
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes" ||
                      *answer == "YES" || *answer == "Yes");
}

// The results as they come: the rows settled by planning at once, each
// sent row as it finishes (with its notes), the rows never started and
// the summary at the end; the progress line between them.
class ApplyOutput {
public:
    ApplyOutput(Session& session, const ApplyReport& report)
        : session_(session),
          report_(report),
          progress_(session.err, session.errTerminal && !report.dryRun),
          printed_(report.rows.size(), false) {}

    void Begin() {
        Writer& out = session_.out;
        out.Start("apply", ResultShape{true, true, {}});
        out.Attr("dryRun", report_.dryRun);
        out.StartList("rows", ApplyRowsShape());
        // Prints at once the rows that planning already settled: every row on a dry run, otherwise
        // all but WouldApply, which wait for their finished event.
        for (size_t i = 0; i < report_.rows.size(); ++i)
            if (report_.dryRun ||
                report_.outcomes[i].result != RowResult::WouldApply)
                Print(i);
    }

    // The events of ExecuteApply, which calls them one at a time.
    ApplyEvents Events(const std::atomic<bool>& stop) {
        ApplyEvents events;
        events.started = [this](const ApplyProgress& progress) {
            Show(progress);
        };
        events.finished = [this](size_t index, const RowOutcome&,
                                 const ApplyProgress& progress) {
            // Erases the progress line before the row is printed, then draws it again below, so
            // the two never mix.
            progress_.Erase();
            Print(index);
            Show(progress);
        };
        events.stop = &stop;
        // The same flag that ExecuteApply polls to stop starting rows; Show reads it to add ",
        // stopping".
        stop_ = &stop;
        return events;
    }

    void Finish() {
        progress_.Erase();
        // Rows still unprinted here were never started (stopped, or the run failed); printing them
        // means every row is reported.
        for (size_t i = 0; i < report_.rows.size(); ++i)
            if (!printed_[i]) Print(i);
        Writer& out = session_.out;
        out.EndList();
        std::map<std::string, int> counts;
        // A std::map keeps the words sorted, so two outcomes of one word and one of another read
        // "3 rows: 2 <word>, 1 <other word>" in word order.
        for (const RowOutcome& outcome : report_.outcomes)
            ++counts[RowResultWord(outcome.result)];
        out.Attr("summary", counts);
        std::string summary = Plural(report_.outcomes.size(), "row");
        const char* separator = ": ";
        for (const auto& [word, count] : counts) {
            summary += separator + std::to_string(count) + ' ' + word;
            separator = ", ";
        }
        out.Text(summary);
        out.End();
    }

private:
    void Print(size_t index) {
        const Row row = ApplyRow(report_.rows[index], report_.outcomes[index]);
        session_.out.Preview(row);
        session_.out.Item(row);
        for (const std::string& line : report_.outcomes[index].notes)
            Note(session_.notes, line);
        // Marks the row, so Finish does not print it a second time.
        printed_[index] = true;
    }

    void Show(const ApplyProgress& progress) {
        // E.g. "12 of 40 done, 8 in flight, stopping".
        progress_.Show(std::to_string(progress.done) + " of " +
                       std::to_string(progress.total) + " done, " +
                       std::to_string(progress.inFlight) + " in flight" +
                       (stop_ && *stop_ ? ", stopping" : ""));
    }

    Session& session_;
    const ApplyReport& report_;
    ProgressLine progress_;
    std::vector<bool> printed_;
    const std::atomic<bool>* stop_ = nullptr;
};

class ApplyVerb : public RequestVerb<ApplyRequest> {
public:
    void Define(CLI::App& sub, CommonOptions& common, int retries) override {
        // CLI11 does not check that exactly one of the plan and --range is given; Convert does.
        sub.add_option("plan", planPath_,
                       "Plan file ('-': stdin): a header line, one row per "
                       "device");
        CLI::Option* range =
            sub.add_option("--range", range_,
                           "Instead of a plan: give the matching devices "
                           "consecutive free addresses FIRST-LAST, FIRST-N "
                           "(N the last number) or of a subnet A/LEN")
                ->type_name("RANGE");
        CLI::Option* netmask =
            sub.add_option("--netmask", netmask_,
                           "With --range: the netmask to give, dotted or as "
                           "a length (255.255.255.0 or 24)")
                ->check(NetmaskCheck);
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
        // Only --netmask and --yes are tied to --range here; --gateway and --match are read only
        // in the range branch of Convert.
        netmask->needs(range);
        sub.add_flag("--yes", yes_,
                     "With --range: send without listing the devices and "
                     "asking first (for scripts)")
            ->needs(range);
        sub.add_flag("--dry-run", request.dryRun,
                     "Check every row and say what would be done; send no "
                     "settings");
        sub.add_option("--jobs", request.jobs,
                       "Devices in flight at once, sent and not yet confirmed "
                       "or refused (default 64)")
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
        // The default 0 leaves confirmWait as the request has it.
        if (wait_ > 0) request.confirmWait = Seconds(wait_);
        const std::optional<Credentials> credentials =
            credentials_.Convert(in, common.askPassword);
        // Both empty or both given are refused alike.
        if (range_.empty() == planPath_.empty())
            throw UsageError("apply needs either a plan file or --range");
        if (!range_.empty()) {
            RangeRequest range;
            std::string problem;
            const std::optional<AddressRange> addresses =
                ParseAddressRange(range_, &problem);
            if (!addresses) throw UsageError("--range: " + problem);
            range.range = *addresses;
            if (netmask_.empty()) throw UsageError("--range needs --netmask");
            // The NetmaskCheck validator already accepted this text during parsing, so the value
            // is taken as present.
            range.netmask = *Netmask(netmask_);
            if (!gateway_.empty()) range.gateway = Ipv4(gateway_);
            if (!match_.empty()) range.match = ParseDeviceKind(match_);
            range.credentials = credentials;
            request.range = range;
            // With --range, no plan file is read.
            return;
        }
        ReadPlanFile(in, credentials);
    }

    int Run(Session& session) override;

private:
    // For a range about to send: lists the devices and asks on the
    // terminal.  The exit status when the run must end here (declined, or
    // nobody to ask without --yes); nothing to go on.
    std::optional<int> Confirm(Session& session, const ApplyReport& report,
                               const StopSignals& signals) const;

    void ReadPlanFile(std::istream& in,
                      const std::optional<Credentials>& credentials) {
        // For "-" the file stays unopened and `in` is read in its place.
        std::ifstream file;
        if (planPath_ != "-") {
            std::error_code error;
            // A directory is refused by name before the open; with the error_code overload, a
            // failed stat counts as "not a directory", and the open then reports the problem.
            if (std::filesystem::is_directory(planPath_, error))
                throw UsageError(planPath_ + " is a directory");
            file.open(planPath_);
            if (!file) throw UsageError("cannot read " + planPath_);
        }
        // For "-" this folder is empty.
        const std::string folder =
            std::filesystem::path(planPath_).parent_path().string();
        std::string problem;
        // Each note from reading the plan is prefixed with the plan's path, e.g. "plan.csv:
        // <line>".
        const Notes keep = [this](const std::string& line) {
            planNotes_.push_back(planPath_ + ": " + line);
        };
        if (!ReadPlan(planPath_ == "-" ? in : file, folder, credentials,
                      request.plan, problem, keep))
            throw UsageError(planPath_ + ": " + problem);
    }

    std::string planPath_, range_, netmask_, gateway_, match_;
    std::vector<std::string> planNotes_;  // said when the run starts
    double wait_ = 0;
    bool yes_ = false;
    CredentialOptions credentials_;
};

std::optional<int> ApplyVerb::Confirm(Session& session,
                                      const ApplyReport& report,
                                      const StopSignals& signals) const {
    // No question when this is not a range, on a dry run, with --yes, when nothing is pending or
    // when a signal already came.
    if (!request.range || request.dryRun || yes_ || report.pending.empty() ||
        signals.Stopped())
        return std::nullopt;
    const std::string devices = Plural(report.pending.size(), "device");
    if (!session.inTerminal) {
        Note(session.notes,
             "--range matched " + devices +
                 "; nothing sent without asking, and stdin is not a "
                 "terminal to ask on: add --yes to send without asking");
        // A usage status, because what is missing is the --yes flag.
        return ExitUsage;
    }
    const std::optional<std::string> answer = ReadTerminalLine(
        RangeQuestion(report, request.range->credentials.has_value()), true);
    // A signal during the question cuts the read short (the handlers lack SA_RESTART) but goes on
    // as if agreed: ExecuteApply then sees the flag, starts nothing and every row is still
    // reported.
    if (Yes(answer) || signals.Stopped()) return std::nullopt;
    Note(session.notes, "nothing sent");
    return ExitFailure;
}

int ApplyVerb::Run(Session& session) {
    for (const std::string& line : planNotes_) Note(session.notes, line);
    // Installed before planning, so Ctrl-C from here on sets the flag instead of killing the
    // process; the handlers as they were come back when Run returns.
    const StopSignals signals(
        (session.errTerminal ? "\r\x1b[K" : "") + StoppingLine, QuittingLine);
    ApplyReport report;
    std::string error;
    if (!PlanApply(*session.channel, request, report, error)) {
        Note(session.notes, error);
        return ExitFailure;
    }
    // A dry run sends no credentials, so it gives no warning.
    if (!report.dryRun) WarnBroadcastCredentials(report, session.notes);
    if (const std::optional<int> refused = Confirm(session, report, signals))
        return *refused;
    ApplyOutput output(session, report);
    output.Begin();
    const bool sent =
        ExecuteApply(*session.channel, session.openChannel, request, report,
                     output.Events(signals.Flag()), error);
    output.Finish();
    // The error is said only after Finish, so the rows and the summary come out complete first.
    if (!sent) Note(session.notes, error);
    // A stopped run exits with 128 plus the signal's number even when every row that was sent
    // succeeded.
    if (signals.Stopped()) return signals.ExitStatus();
    return sent && report.Succeeded() ? ExitSuccess : ExitFailure;
}

}  // namespace

// Named in the Verbs table in VerbTable.cpp.
std::unique_ptr<VerbCommand> MakeApplyVerb() {
    return std::make_unique<ApplyVerb>();
}

}  // namespace peer
