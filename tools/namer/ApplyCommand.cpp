// ApplyCommand: `namer apply PLAN`: discovers the devices, judges every
// row of the plan against what its device says now, sends the settings
// where they differ, with up to --jobs devices in flight, and prints one
// result per row and a summary.
//
// Each job beyond the first opens sockets of its own: direct answers come
// back to the socket that asked, and every job's port-1069 listener hears
// the broadcast answers, which each job matches by command and hardware
// address as a single set-ip would.
#include <algorithm>
#include <atomic>
#include <map>
#include <ostream>
#include <sstream>
#include <thread>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressRange.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/PrintableText.h"
#include "tools/namer/ProtocolNames.h"
#include "tools/namer/SettingsChange.h"
#include "tools/namer/TextTable.h"

namespace peer {

namespace {

// Later rounds name the devices found, so a hello lost in the first round
// is asked for again rather than making its row `missing`.
constexpr int kDiscoveryRounds = 2;

// The outcome of one row. Judge gives Unchanged, WouldApply, Missing or Invalid. In a run that is
// not a dry run, Apply replaces each WouldApply with Applied, AcceptedUnconfirmed, Refused or
// NoAnswer. The exit code is success only when every row ends as Unchanged, or as the run's "done"
// result.
enum class Result {
    Unchanged,
    Applied,
    AcceptedUnconfirmed,
    Refused,
    NoAnswer,
    Missing,
    Invalid,
    WouldApply
};

// The word returned here appears in every output format and is also the key of the summary counts.
// The return after the switch covers values outside the enumerators.
const char* ResultWord(Result result) {
    switch (result) {
    case Result::Unchanged:
        return "unchanged";
    case Result::Applied:
        return "applied";
    case Result::AcceptedUnconfirmed:
        return "accepted-unconfirmed";
    case Result::Refused:
        return "refused";
    case Result::NoAnswer:
        return "no-answer";
    case Result::Missing:
        return "missing";
    case Result::Invalid:
        return "invalid row";
    case Result::WouldApply:
        return "would-apply";
    }
    return "";
}

// The default result is Missing. `status` is set only when the device answered the settings, and
// `planned` only when PlanFor succeeded for the row.
struct RowOutcome {
    Result result = Result::Missing;
    std::optional<uint32_t> status;
    std::string detail;  // the settings sent, or why the row is invalid
    std::optional<PlannedSettings> planned;
    std::string messages;  // what the exchange reported for stderr
};

std::string SettingsSummary(const PlannedSettings& planned) {
    if (!planned.address) return "automatic address";
    return FormatIpv4(*planned.address) + "/" +
           FormatIpv4(planned.settings.netmask) + " gateway " +
           FormatIpv4(planned.settings.gateway);
}

// Judges a row without sending anything.
RowOutcome Judge(const Invocation& run, const PlanRow& row,
                 const std::map<uint64_t, DeviceDescription>& devices) {
    RowOutcome outcome;
    // A row the plan reader already rejected keeps its reason as the detail. This is checked
    // before the lookup, because such a row's mac may not have been read at all.
    if (row.invalid) {
        outcome.result = Result::Invalid;
        outcome.detail = *row.invalid;
        return outcome;
    }
    // A device not heard during discovery gets nothing sent to it, and its row stays Missing.
    const auto found = devices.find(row.mac);
    if (found == devices.end()) {
        outcome.result = Result::Missing;
        return outcome;
    }
    std::string problem;
    // PlanFor merges the row with what the device reports now. run.force lets a gateway outside
    // the new subnet pass. On failure, `problem` carries the reason and becomes the detail.
    outcome.planned = PlanFor(row, found->second, run.force, problem);
    if (!outcome.planned) {
        outcome.result = Result::Invalid;
        outcome.detail = problem;
        return outcome;
    }
    outcome.detail = SettingsSummary(*outcome.planned);
    // The name appears in the detail only when it differs from the device's current name. A device
    // without a name compares as the empty string.
    if (outcome.planned->name != found->second.interfaceName.value_or(""))
        outcome.detail += " name " + QuotedText(outcome.planned->name);
    // Only WouldApply rows are queued for sending by RunPlan.
    outcome.result = AlreadyHas(found->second, *outcome.planned)
                         ? Result::Unchanged
                         : Result::WouldApply;
    return outcome;
}

// Sends the row's settings and waits for the device at its new address.
void Apply(const Invocation& run, const PlanRow& row,
           const DeviceDescription& device, DatagramChannel& channel,
           RowOutcome& outcome) {
    // A copy of the run turned into a set-ip, so that SendSettings treats the row exactly like a
    // single `namer set-ip` with the plain (non-notifying) variant and the row's own credentials.
    Invocation asked = run;
    asked.verb = Verb::SetIp;
    asked.mac = row.mac;
    asked.notify = false;
    asked.address = outcome.planned->address;
    asked.settings = outcome.planned->settings;
    asked.credentials = row.credentials;
    std::ostringstream messages;
    const SettingsOutcome sent =
        SendSettings(asked, channel, device, outcome.planned->name, messages);
    outcome.messages = messages.str();
    // Three cases: no answer at all; an answer with a status other than StatusOk, which is kept
    // for printing; or acceptance, which becomes Applied only when the device was seen at its new
    // address, and AcceptedUnconfirmed otherwise.
    if (!sent.answered) {
        outcome.result = Result::NoAnswer;
    } else if (sent.status != StatusOk) {
        outcome.result = Result::Refused;
        outcome.status = sent.status;
    } else {
        outcome.status = sent.status;
        outcome.result =
            sent.seen ? Result::Applied : Result::AcceptedUnconfirmed;
    }
}

// Runs `pending` (indexes into the rows) with up to run.jobs in flight.
bool ApplyAll(const Invocation& run, const std::vector<size_t>& pending,
              const std::map<uint64_t, DeviceDescription>& devices,
              DatagramChannel& channel, const ChannelFactory& openChannel,
              std::vector<RowOutcome>& outcomes, std::ostream& err) {
    // Each worker takes the next pending index by post-incrementing the shared atomic, so every
    // row is sent by exactly one job. Jobs write to different entries of `outcomes`, so no lock is
    // taken. `devices.at` cannot throw here, because Judge put a row in `pending` only after
    // finding its mac.
    std::atomic<size_t> next{0};
    const auto work = [&](DatagramChannel& own) {
        for (size_t k = next++; k < pending.size(); k = next++) {
            const PlanRow& row = run.plan[pending[k]];
            Apply(run, row, devices.at(row.mac), own, outcomes[pending[k]]);
        }
    };
    // The count is clamped to between 1 and the number of pending rows. For example, --jobs 8 with
    // 3 pending rows gives 3 jobs: the caller's channel plus 2 opened ones. With no pending rows
    // no channel is opened, and `work` returns at once.
    const size_t jobs = std::min<size_t>(
        static_cast<size_t>(std::max(run.jobs, 1)), pending.size());
    std::vector<std::unique_ptr<DatagramChannel>> channels;
    // Without a factory, every row runs on the caller's channel alone. A failure to open stops the
    // run before any thread starts, so no settings have been sent.
    for (size_t i = 1; i < jobs && openChannel; ++i) {
        std::string error;
        std::unique_ptr<DatagramChannel> opened = openChannel(error);
        if (!opened) {
            err << "namer: cannot open the sockets of job " << i + 1 << ": "
                << error << '\n';
            return false;
        }
        channels.push_back(std::move(opened));
    }
    std::vector<std::thread> threads;
    for (const std::unique_ptr<DatagramChannel>& own : channels)
        threads.emplace_back(work, std::ref(*own));
    // The calling thread works as the first job, then waits for the others before the outcomes are
    // read.
    work(channel);
    for (std::thread& thread : threads) thread.join();
    return true;
}

// Refused always has a status, set in Apply. For Invalid the reason goes into the result text,
// which is why the table leaves DETAIL empty for such rows.
std::string ResultText(const RowOutcome& outcome) {
    std::string text = ResultWord(outcome.result);
    if (outcome.result == Result::Refused)
        text += " (" + StatusName(*outcome.status) + ")";
    if (outcome.result == Result::Invalid) text += ": " + outcome.detail;
    return text;
}

void Print(const Invocation& run, const std::vector<RowOutcome>& outcomes,
           std::ostream& out) {
    // Because this is a std::map, the summary lists the result words in alphabetical order.
    std::map<std::string, int> counts;
    std::vector<nlohmann::json> rows;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const RowOutcome& outcome = outcomes[i];
        const PlanRow& row = run.plan[i];
        ++counts[ResultWord(outcome.result)];
        nlohmann::json line;
        line["line"] = row.line;
        // The mac is null, shown as "-" in the table, only for an invalid row whose mac is zero.
        line["mac"] = row.mac || !row.invalid
                          ? nlohmann::json(FormatMac(row.mac))
                          : nlohmann::json(nullptr);
        line["result"] = ResultWord(outcome.result);
        line["status"] = outcome.status
                             ? nlohmann::json(StatusName(*outcome.status))
                             : nlohmann::json(nullptr);
        line["statusCode"] = outcome.status ? nlohmann::json(*outcome.status)
                                            : nlohmann::json(nullptr);
        line["address"] =
            outcome.planned && outcome.planned->address
                ? nlohmann::json(FormatIpv4(*outcome.planned->address))
                : nlohmann::json(nullptr);
        line["detail"] = outcome.detail;
        rows.push_back(std::move(line));
    }
    if (run.format == OutputFormat::Csv) {
        PrintCsv({"line", "mac", "result", "status", "statusCode", "address",
                  "detail"},
                 rows, out);
        return;
    }
    if (run.format == OutputFormat::Json) {
        nlohmann::json document = JsonDocument("apply");
        document["dryRun"] = run.dryRun;
        document["rows"] = rows;
        document["summary"] = counts;
        out << JsonText(document, 2) << '\n';
        return;
    }
    std::vector<TableRow> table{{"LINE", "MAC", "RESULT", "DETAIL"}};
    for (size_t i = 0; i < outcomes.size(); ++i)
        table.push_back(
            {std::to_string(run.plan[i].line),
             rows[i]["mac"].is_null() ? "-" : FormatMac(run.plan[i].mac),
             ResultText(outcomes[i]),
             outcomes[i].result == Result::Invalid ? "" : outcomes[i].detail});
    const std::vector<size_t> widths = ColumnWidths(table);
    for (const TableRow& line : table) out << FormatRow(line, widths) << '\n';
    // For example: "3 rows: 1 applied, 2 unchanged".
    out << outcomes.size() << (outcomes.size() == 1 ? " row" : " rows");
    const char* separator = ": ";
    for (const auto& [word, count] : counts) {
        out << separator << count << ' ' << word;
        separator = ", ";
    }
    out << '\n';
}

// Judges every row, sends what differs (unless a dry run) and prints.
int RunPlan(const Invocation& run,
            const std::map<uint64_t, DeviceDescription>& devices,
            DatagramChannel& channel, const ChannelFactory& openChannel,
            std::ostream& out, std::ostream& err) {
    // `outcomes` is indexed like run.plan, and Print relies on that order.
    std::vector<RowOutcome> outcomes;
    std::vector<size_t> pending;
    for (const PlanRow& row : run.plan) {
        outcomes.push_back(Judge(run, row, devices));
        if (outcomes.back().result == Result::WouldApply)
            pending.push_back(outcomes.size() - 1);
    }
    // A dry run sends nothing, so its rows stay WouldApply. If a job's sockets cannot be opened,
    // nothing is printed.
    if (!run.dryRun &&
        !ApplyAll(run, pending, devices, channel, openChannel, outcomes, err))
        return ExitFailure;
    Print(run, outcomes, out);
    // The exchanges' messages go to stderr only after the results, in row order, so the output of
    // concurrent jobs never interleaves.
    for (const RowOutcome& outcome : outcomes) err << outcome.messages;
    // In a dry run WouldApply counts as done; otherwise Applied does. Missing, Invalid, Refused,
    // NoAnswer and AcceptedUnconfirmed rows make the run fail. An empty plan succeeds.
    const Result done = run.dryRun ? Result::WouldApply : Result::Applied;
    const bool allDone = std::all_of(
        outcomes.begin(), outcomes.end(), [&](const RowOutcome& outcome) {
            return outcome.result == Result::Unchanged ||
                   outcome.result == done;
        });
    return allDone ? ExitSuccess : ExitFailure;
}

}  // namespace

int RunApply(const Invocation& run, DatagramChannel& channel,
             const ChannelFactory& openChannel, std::ostream& out,
             std::ostream& err) {
    DiscoveryOptions options;
    options.target = run.target;
    options.rounds = kDiscoveryRounds;
    bool sendOk = true;
    // Two rounds of discovery, aimed at --target.
    const std::vector<DeviceDescription> found =
        Discover(channel, options, DiscoveryEvents(), sendOk);
    if (!sendOk) {
        err << "namer: the query could not be sent\n";
        return ExitFailure;
    }
    // If the same mac appears twice, emplace keeps the first description.
    std::map<uint64_t, DeviceDescription> devices;
    for (const DeviceDescription& device : found)
        devices.emplace(device.mac, device);
    // With --range, the plan is built from the devices found, with ArpProbe as PlanRange's probe.
    // It is then run like a plan file, from a copy whose range is cleared.
    if (run.range) {
        Invocation ranged = run;
        ranged.plan = PlanRange(*run.range, found, ArpProbe);
        ranged.range.reset();
        return RunPlan(ranged, devices, channel, openChannel, out, err);
    }
    return RunPlan(run, devices, channel, openChannel, out, err);
}

}  // namespace peer
