// Apply: many devices given the settings of a plan (Plan.h), or of an
// address range (AddressRange.h), in two steps so that a front end can act
// between them (ask before sending, say what will go where):
//
//   PlanApply     discovers the devices, judges every row against what its
//                 device says now and every new address by the rules of
//                 AddressSafety.h (one ARP probe for all of them), and
//                 lists the rows to send
//   ExecuteApply  sends those rows' settings, with up to `jobs` devices in
//                 flight, telling each row as it finishes, and starts no
//                 row once asked to stop
//
// A few senders (threads, each on sockets of its own) make the settings
// exchanges: direct answers come back to the socket that asked, and every
// sender's port-1069 listener hears the broadcast answers, which each
// matches by command and hardware address as a single settings change
// would.  The devices that accepted a static address are then looked for
// at it all together on the caller's channel (Confirmation.h), so that a
// row in flight costs a ping every half second, not a thread.
#ifndef TOOLS_NAMER_PEER_APPLY_H
#define TOOLS_NAMER_PEER_APPLY_H

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/AddressRange.h"
#include "tools/namer/peer/Plan.h"
#include "tools/namer/peer/Route.h"
#include "tools/namer/peer/SettingChanges.h"

namespace peer {

struct ApplyRequest {
    std::vector<PlanRow> plan;
    // Instead of a plan: its rows are made from the devices found.
    std::optional<RangeRequest> range;
    // Target, timeout and retries of every row's settings request.
    Addressing device;
    bool dryRun = false;  // judge the rows, send nothing
    int jobs = 64;        // devices in flight
    bool force = false;   // a gateway outside the new subnet is sent
    Clock::duration confirmWait = std::chrono::seconds(5);
};

enum class RowResult {
    Unchanged,
    Applied,
    AcceptedUnconfirmed,
    Refused,
    NoAnswer,
    Missing,
    Invalid,
    WouldApply,
    Conflict,   // two senders speak for the device: nothing sent
    NotStarted  // to be sent, but the run was stopped first
};

// "unchanged", "applied", "accepted-unconfirmed", "refused", "no-answer",
// "missing", "invalid-row", "would-apply", "conflict", "not-started".
const char* RowResultWord(RowResult result);

struct RowOutcome {
    RowResult result = RowResult::Missing;
    std::optional<uint32_t> status;
    // What the row changes (old -> new), the settings an unchanged device
    // has, or why the row is invalid or in conflict.
    std::string detail;
    std::optional<PlannedSettings> planned;
    std::vector<SettingChange> changes;  // with `planned`
    std::optional<std::string>
        heardOn;                     // the interface the device was heard on
    std::vector<std::string> notes;  // what the row's exchange noted
};

// A row judged to be sent (would-apply), and its device.
struct PendingRow {
    size_t index = 0;          // into ApplyReport::rows and outcomes
    DeviceDescription device;  // as its hello described it
    // The row carries credentials and the device is on no subnet of this
    // host: they go as a broadcast on the interface it was heard on.  The
    // row's own notes leave that warning out: the front end says it once.
    bool credentialsByBroadcast = false;
};

struct ApplyReport {
    bool dryRun = false;
    std::vector<PlanRow> rows;  // the plan's, or those made for the range
    std::vector<RowOutcome> outcomes;  // one per row
    std::vector<PendingRow> pending;   // in the order of the rows

    // Every row unchanged, or applied (would-apply in a dry run).
    bool Succeeded() const;
};

// Discovers the devices (a second round only while a device the plan
// names is missing, or devices still answered late) and judges every row: `report` then holds every
// row's outcome, would-apply for the rows in report.pending.  Sends no
// settings.  False, with `error` set, when the discovery query could not
// be sent or a range's interface cannot be told (PlanRange).
bool PlanApply(DatagramChannel& channel, const ApplyRequest& request,
               ApplyReport& report, std::string& error);

// How far a run of ExecuteApply is.
struct ApplyProgress {
    size_t done = 0;      // pending rows finished
    size_t inFlight = 0;  // started, not finished
    size_t total = 0;     // pending rows
};

// What ExecuteApply tells while it runs.  The callbacks come from the
// senders' threads and the caller's, one at a time (never two at once), so they need no locks
// of their own; they should return soon, since a job waits for them.
struct ApplyEvents {
    // A row was started.
    std::function<void(const ApplyProgress&)> started;
    // Row `index` finished with `outcome` (also in the report's outcomes).
    std::function<void(size_t index, const RowOutcome& outcome,
                       const ApplyProgress&)>
        finished;
    // Once true, no further row is started; rows in flight finish, within
    // their own time-outs.  Set by the caller, e.g. from a signal handler.
    const std::atomic<bool>* stop = nullptr;
};

// Sends the settings of report.pending (nothing in a dry run) with up to
// request.jobs in flight: the senders on sockets of their own (from
// `openChannel`), the look for the devices at their new addresses on
// `channel`, in the calling thread.  Each finished row's
// outcome replaces its would-apply; a row not started because of a stop
// ends not-started.  False, with `error` set, when a job's sockets could
// not be opened: nothing was sent then, and every pending row ends
// not-started.
bool ExecuteApply(DatagramChannel& channel, const ChannelFactory& openChannel,
                  const ApplyRequest& request, ApplyReport& report,
                  const ApplyEvents& events, std::string& error);

}  // namespace peer

#endif
