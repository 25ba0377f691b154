// Apply: judging the rows and applying them in parallel jobs.
#include "tools/namer/peer/Apply.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tools/namer/peer/AddressSafety.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/Confirmation.h"
#include "tools/namer/peer/Discovery.h"
#include "tools/namer/peer/SettingsChange.h"

namespace peer {

namespace {

// Later rounds name the devices found, so a hello lost in the first round
// is asked for again rather than making its row `missing`; they are sent
// only while a device that a plan names is missing (see PlanApply).
constexpr int DiscoveryRounds = 2;

// The most settings exchanges at once.  Each is short (a credential check
// and the device's answer) next to the look for the device at its new
// address, which the rows share (Confirmation.h), so a few senders keep
// many devices in flight without a socket set and a thread each.
constexpr size_t MostSenders = 8;

// How long the look for devices runs before it takes in newly accepted
// rows (their first ping is at most this late).
constexpr auto ConfirmTurn = std::chrono::milliseconds(50);

using DeviceMap = std::map<uint64_t, DeviceDescription>;

std::string SettingsSummary(const PlannedSettings& planned) {
    if (!planned.address) return "automatic address";
    return FormatIpv4(*planned.address) + "/" +
           FormatIpv4(planned.settings.netmask) + " gateway " +
           FormatIpv4(planned.settings.gateway);
}

// Whether every device that a valid row names is among `found`.
bool AllHeard(const std::vector<PlanRow>& rows,
              const std::vector<DeviceDescription>& found) {
    std::set<uint64_t> heard;
    for (const DeviceDescription& device : found) heard.insert(device.mac);
    return std::all_of(rows.begin(), rows.end(), [&](const PlanRow& row) {
        return row.invalid || heard.count(row.mac) > 0;
    });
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
// which), so the row's exchange does not; the device is looked for at its
// new address with the others' (Confirmation.h).
SettingsRequest RowRequest(const ApplyRequest& request, const PlanRow& row,
                           const PlannedSettings& planned) {
    SettingsRequest asked;
    asked.device = request.device;
    asked.device.mac = row.mac;
    asked.address = planned.address;
    asked.settings = planned.settings;
    asked.name = planned.name;
    asked.credentials = row.credentials;
    asked.confirm = false;
    asked.broadcastWarned = true;
    return asked;
}

// Sends the row's settings; true when the device is to be looked for at
// its new static address, otherwise the outcome is final.  A device that
// did not answer is looked for too: a device busy with the credential
// check and the change may answer too late, or its answer may be lost as
// it moves, and seen at its new address it has evidently taken it.
bool Send(const ApplyRequest& request, const PlanRow& row,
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
        return outcome.planned->address.has_value();
    }
    outcome.status = sent.status;
    if (sent.status != StatusOk) {
        outcome.result = RowResult::Refused;
        return false;
    }
    outcome.result = RowResult::AcceptedUnconfirmed;
    return outcome.planned->address.has_value();
}

// The jobs' shared state: which pending row is next, the rows in flight
// (sent or being sent, not finished), those sent whose devices wait to be
// looked for, and the lock that keeps the events one at a time.
class JobBoard {
public:
    JobBoard(ApplyReport& report, const ApplyEvents& events, size_t jobs,
             size_t senders)
        : report_(report), events_(events), jobs_(jobs), senders_(senders) {
        progress_.total = report.pending.size();
    }

    // The next pending row to send (its place in report.pending), once
    // fewer than `jobs` rows are in flight; nothing when all are taken or
    // a stop was asked.
    std::optional<size_t> Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (next_ == report_.pending.size() || Stopped())
                return std::nullopt;
            if (progress_.inFlight < jobs_) break;
            // A stop comes from a signal handler, which cannot wake us.
            changed_.wait_for(lock, StopCheck);
        }
        ++progress_.inFlight;
        if (events_.started) events_.started(progress_);
        return next_++;
    }

    // Pending row `k` was sent: its device is to be looked for.
    void ToLookFor(size_t k) {
        std::lock_guard<std::mutex> lock(mutex_);
        toLookFor_.push_back(k);
        changed_.notify_all();
    }

    void Finished(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        --progress_.inFlight;
        ++progress_.done;
        if (events_.finished)
            events_.finished(index, report_.outcomes[index], progress_);
        changed_.notify_all();
    }

    void SenderDone() {
        std::lock_guard<std::mutex> lock(mutex_);
        --senders_;
        changed_.notify_all();
    }

    // The pending rows to look for since the last call, waiting up to
    // `wait` for one; `more` false once no sender is left to add any.
    std::vector<size_t> TakeToLookFor(Clock::duration wait, bool& more) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, wait,
                          [this] { return !toLookFor_.empty() || !senders_; });
        std::vector<size_t> taken;
        taken.swap(toLookFor_);
        more = senders_ > 0;
        return taken;
    }

    // Marks the rows never taken not-started.
    void LeftOver() {
        for (size_t k = next_; k < report_.pending.size(); ++k)
            report_.outcomes[report_.pending[k].index].result =
                RowResult::NotStarted;
    }

private:
    static constexpr auto StopCheck = std::chrono::milliseconds(50);

    bool Stopped() const { return events_.stop && events_.stop->load(); }

    ApplyReport& report_;
    const ApplyEvents& events_;
    const size_t jobs_;
    size_t senders_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t next_ = 0;
    std::vector<size_t> toLookFor_;  // places in report.pending
    ApplyProgress progress_;
};

// Looks for the devices of the accepted (or unanswered) rows at their new
// addresses on `channel`, all at once, until no sender is left and every
// look has ended; each row finishes applied, or as it was
// (accepted-unconfirmed, no-answer).
void ConfirmAll(DatagramChannel& channel, const ApplyRequest& request,
                ApplyReport& report, JobBoard& board) {
    Confirmations looking(channel);
    for (bool more = true; more || !looking.Empty();) {
        const Clock::duration wait =
            looking.Empty() ? Clock::duration(ConfirmTurn) : Clock::duration{};
        for (const size_t k : board.TakeToLookFor(wait, more)) {
            const PendingRow& pending = report.pending[k];
            const PlannedSettings& planned =
                *report.outcomes[pending.index].planned;
            looking.Watch(
                Lookout{pending.index, pending.device.mac, *planned.address,
                        ConfirmRoute(channel.Interfaces(), request.device,
                                     planned.settings, pending.device,
                                     *planned.address),
                        Clock::now() + request.confirmWait});
        }
        for (const Sighting& sighting :
             looking.Run(Clock::now() + ConfirmTurn)) {
            RowOutcome& outcome = report.outcomes[sighting.key];
            if (sighting.note) outcome.notes.push_back(*sighting.note);
            if (sighting.seen && outcome.result == RowResult::NoAnswer)
                outcome.notes.push_back(
                    FormatMac(report.rows[sighting.key].mac) +
                    " answers at its new address " +
                    FormatIpv4(*outcome.planned->address) +
                    ": it took the settings, though its answer did not "
                    "come");
            if (sighting.seen) outcome.result = RowResult::Applied;
            board.Finished(sighting.key);
        }
    }
}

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
    // A range takes the devices that answer; a plan asks again only for
    // the devices it names that were not heard.
    options.enough = [&request](const std::vector<DeviceDescription>& found) {
        return request.range || AllHeard(request.plan, found);
    };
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
    const size_t jobs = static_cast<size_t>(std::max(request.jobs, 1));
    const size_t senders = std::min({jobs, MostSenders, report.pending.size()});
    std::vector<std::unique_ptr<DatagramChannel>> channels;
    for (size_t i = 0; i < senders; ++i) {
        std::string failure = "no further sockets";
        std::unique_ptr<DatagramChannel> opened =
            openChannel ? openChannel(failure) : nullptr;
        if (!opened) {
            error = "cannot open the sockets of job " + std::to_string(i + 1) +
                    ": " + failure;
            JobBoard(report, events, jobs, 0).LeftOver();
            return false;
        }
        channels.push_back(std::move(opened));
    }
    JobBoard board(report, events, jobs, senders);
    const auto send = [&](DatagramChannel& own) {
        while (const std::optional<size_t> k = board.Take()) {
            const PendingRow& pending = report.pending[*k];
            if (Send(request, report.rows[pending.index], pending, own,
                     report.outcomes[pending.index]))
                board.ToLookFor(*k);
            else
                board.Finished(pending.index);
        }
        board.SenderDone();
    };
    std::vector<std::thread> threads;
    for (const std::unique_ptr<DatagramChannel>& own : channels)
        threads.emplace_back(send, std::ref(*own));
    ConfirmAll(channel, request, report, board);
    for (std::thread& thread : threads) thread.join();
    board.LeftOver();
    return true;
}

}  // namespace peer
