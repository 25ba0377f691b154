// Apply: judging the rows and applying them in parallel jobs.
#include "tools/namer/peer/Apply.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "tools/namer/peer/AddressSafety.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/SettingsChange.h"

namespace peer {

namespace {

// Later rounds name the devices found, so a hello lost in the first round
// is asked for again rather than making its row `missing`.
constexpr int DiscoveryRounds = 2;

using DeviceMap = std::map<uint64_t, DeviceDescription>;

std::string SettingsSummary(const PlannedSettings& planned) {
    if (!planned.address) return "automatic address";
    return FormatIpv4(*planned.address) + "/" +
           FormatIpv4(planned.settings.netmask) + " gateway " +
           FormatIpv4(planned.settings.gateway);
}

// Why each row's new address cannot be given (AddressSafety.h), probed
// all at once; nothing for a row that gives none.
std::vector<std::optional<std::string>> NewAddressProblems(
    const std::vector<PlanRow>& rows, const DeviceMap& devices,
    const std::vector<DeviceDescription>& found,
    const std::vector<LocalInterface>& interfaces, const AddressProbe& probe) {
    std::vector<AddressUse> uses;
    std::vector<size_t> used;  // the row of each use
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlanRow& row = rows[i];
        const auto device = devices.find(row.mac);
        if (row.invalid || !row.address || row.dhcp.value_or(false) ||
            device == devices.end())
            continue;
        uses.push_back(AddressUse{row.mac, *row.address, device->second.heardOn,
                                  device->second.address, row.line});
        used.push_back(i);
    }
    const std::vector<std::optional<std::string>> problems =
        AddressProblems(uses, interfaces, found, probe);
    std::vector<std::optional<std::string>> byRow(rows.size());
    for (size_t k = 0; k < used.size(); ++k) byRow[used[k]] = problems[k];
    return byRow;
}

// Judges a row without sending anything; `addressProblem` is what the
// safety rules say about its new address.
RowOutcome Judge(const ApplyRequest& request, const PlanRow& row,
                 const DeviceMap& devices,
                 const std::optional<std::string>& addressProblem) {
    RowOutcome outcome;
    const auto found = devices.find(row.mac);
    if (found != devices.end()) outcome.heardOn = found->second.heardOn;
    if (row.invalid) {
        outcome.result = RowResult::Invalid;
        outcome.detail = *row.invalid;
        return outcome;
    }
    if (found == devices.end()) {
        outcome.result = RowResult::Missing;
        return outcome;
    }
    if (Conflicted(found->second)) {
        outcome.result = RowResult::Conflict;
        outcome.detail = ConflictText(found->second);
        outcome.notes.push_back(
            outcome.detail + ": one of them is not the device; nothing sent");
        return outcome;
    }
    std::string problem;
    outcome.planned = PlanFor(row, found->second, request.force, problem);
    if (!outcome.planned) {
        outcome.result = RowResult::Invalid;
        outcome.detail = problem;
        return outcome;
    }
    if (AlreadyHas(found->second, *outcome.planned)) {
        outcome.result = RowResult::Unchanged;
        outcome.detail = SettingsSummary(*outcome.planned);
        return outcome;
    }
    if (addressProblem) {
        outcome.result = RowResult::Invalid;
        outcome.detail = *addressProblem;
        return outcome;
    }
    outcome.changes = SettingChanges(found->second, *outcome.planned);
    outcome.detail = ChangesText(outcome.changes);
    outcome.result = RowResult::WouldApply;
    return outcome;
}

// The settings request of one row.  The front end warns once for the run
// about credentials that go as a broadcast (ApplyReport's pending rows say
// which), so the row's exchange does not.
SettingsRequest RowRequest(const ApplyRequest& request, const PlanRow& row,
                           const PlannedSettings& planned) {
    SettingsRequest asked;
    asked.device = request.device;
    asked.device.mac = row.mac;
    asked.address = planned.address;
    asked.settings = planned.settings;
    asked.name = planned.name;
    asked.credentials = row.credentials;
    asked.confirmWait = request.confirmWait;
    asked.broadcastWarned = true;
    return asked;
}

// Sends the row's settings and waits for the device at its new address.
void Apply(const ApplyRequest& request, const PlanRow& row,
           const PendingRow& pending, DatagramChannel& channel,
           RowOutcome& outcome) {
    const Notes notes = [&outcome](const std::string& line) {
        outcome.notes.push_back(line);
    };
    const SettingsOutcome sent =
        SendSettings(channel, RowRequest(request, row, *outcome.planned),
                     pending.device, notes);
    if (!sent.answered) {
        outcome.result = RowResult::NoAnswer;
    } else if (sent.status != StatusOk) {
        outcome.result = RowResult::Refused;
        outcome.status = sent.status;
    } else {
        outcome.status = sent.status;
        outcome.result =
            sent.seen ? RowResult::Applied : RowResult::AcceptedUnconfirmed;
    }
}

// The jobs' shared state: which pending row is next, the progress, and
// the lock that keeps the events one at a time.
class JobBoard {
public:
    JobBoard(ApplyReport& report, const ApplyEvents& events)
        : report_(report), events_(events) {
        progress_.total = report.pending.size();
    }

    // The next pending row to send (its place in report.pending), or
    // nothing when all are taken or a stop was asked.
    std::optional<size_t> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ == report_.pending.size() ||
            (events_.stop && events_.stop->load()))
            return std::nullopt;
        ++progress_.inFlight;
        if (events_.started) events_.started(progress_);
        return next_++;
    }

    void Finished(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        --progress_.inFlight;
        ++progress_.done;
        if (events_.finished)
            events_.finished(index, report_.outcomes[index], progress_);
    }

    // Marks the rows never taken not-started.
    void LeftOver() {
        for (size_t k = next_; k < report_.pending.size(); ++k)
            report_.outcomes[report_.pending[k].index].result =
                RowResult::NotStarted;
    }

private:
    ApplyReport& report_;
    const ApplyEvents& events_;
    std::mutex mutex_;
    size_t next_ = 0;
    ApplyProgress progress_;
};

}  // namespace

const char* RowResultWord(RowResult result) {
    switch (result) {
    case RowResult::Unchanged:
        return "unchanged";
    case RowResult::Applied:
        return "applied";
    case RowResult::AcceptedUnconfirmed:
        return "accepted-unconfirmed";
    case RowResult::Refused:
        return "refused";
    case RowResult::NoAnswer:
        return "no-answer";
    case RowResult::Missing:
        return "missing";
    case RowResult::Invalid:
        return "invalid-row";
    case RowResult::WouldApply:
        return "would-apply";
    case RowResult::Conflict:
        return "conflict";
    case RowResult::NotStarted:
        return "not-started";
    }
    return "";
}

bool ApplyReport::Succeeded() const {
    const RowResult done = dryRun ? RowResult::WouldApply : RowResult::Applied;
    return std::all_of(outcomes.begin(), outcomes.end(),
                       [&](const RowOutcome& outcome) {
                           return outcome.result == RowResult::Unchanged ||
                                  outcome.result == done;
                       });
}

bool PlanApply(DatagramChannel& channel, const ApplyRequest& request,
               ApplyReport& report, std::string& error) {
    DiscoveryOptions options;
    options.target = request.device.target;
    options.rounds = DiscoveryRounds;
    bool sendOk = true;
    const std::vector<DeviceDescription> found =
        Discover(channel, options, DiscoveryEvents(), sendOk);
    if (!sendOk) {
        error = "the query could not be sent";
        return false;
    }
    DeviceMap devices;
    for (const DeviceDescription& device : found)
        devices.emplace(device.mac, device);
    report.dryRun = request.dryRun;
    const AddressProbe probe =
        RememberingProbe([&channel](const std::vector<ProbeTarget>& targets) {
            return channel.ProbeAddresses(targets);
        });
    report.rows = request.plan;
    if (request.range && !PlanRange(*request.range, found, channel.Interfaces(),
                                    probe, report.rows, error))
        return false;
    const std::vector<std::optional<std::string>> addressProblems =
        NewAddressProblems(report.rows, devices, found, channel.Interfaces(),
                           probe);
    report.outcomes.clear();
    report.pending.clear();
    for (const PlanRow& row : report.rows) {
        report.outcomes.push_back(Judge(
            request, row, devices, addressProblems[report.outcomes.size()]));
        if (report.outcomes.back().result != RowResult::WouldApply) continue;
        PendingRow pending;
        pending.index = report.outcomes.size() - 1;
        pending.device = devices.at(row.mac);
        Addressing asked = request.device;
        asked.mac = row.mac;
        pending.credentialsByBroadcast =
            row.credentials &&
            PlanRoute(asked, pending.device, channel.Interfaces())
                    .target.address == LimitedBroadcast;
        report.pending.push_back(pending);
    }
    return true;
}

bool ExecuteApply(DatagramChannel& channel, const ChannelFactory& openChannel,
                  const ApplyRequest& request, ApplyReport& report,
                  const ApplyEvents& events, std::string& error) {
    if (request.dryRun || report.pending.empty()) return true;
    JobBoard board(report, events);
    const auto work = [&](DatagramChannel& own) {
        while (const std::optional<size_t> k = board.Take()) {
            const PendingRow& pending = report.pending[*k];
            Apply(request, report.rows[pending.index], pending, own,
                  report.outcomes[pending.index]);
            board.Finished(pending.index);
        }
    };
    const size_t jobs = std::min<size_t>(
        static_cast<size_t>(std::max(request.jobs, 1)), report.pending.size());
    std::vector<std::unique_ptr<DatagramChannel>> channels;
    for (size_t i = 1; i < jobs && openChannel; ++i) {
        std::string failure;
        std::unique_ptr<DatagramChannel> opened = openChannel(failure);
        if (!opened) {
            error = "cannot open the sockets of job " + std::to_string(i + 1) +
                    ": " + failure;
            board.LeftOver();
            return false;
        }
        channels.push_back(std::move(opened));
    }
    std::vector<std::thread> threads;
    for (const std::unique_ptr<DatagramChannel>& own : channels)
        threads.emplace_back(work, std::ref(*own));
    work(channel);
    for (std::thread& thread : threads) thread.join();
    board.LeftOver();
    return true;
}

}  // namespace peer
