// Apply: many devices given the settings of a plan (Plan.h), or of an
// address range (AddressRange.h).  Discovers the devices, judges every row
// against what its device says now and every new address by the rules of
// AddressSafety.h (one ARP probe for all of them), sends the settings
// where they differ,
// with up to `jobs` devices in flight, and reports one outcome per row.
//
// Each job beyond the first opens sockets of its own: direct answers come
// back to the socket that asked, and every job's port-1069 listener hears
// the broadcast answers, which each job matches by command and hardware
// address as a single settings change would.
#ifndef TOOLS_NAMER_PEER_APPLY_H
#define TOOLS_NAMER_PEER_APPLY_H

#include <chrono>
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
    int jobs = 8;         // devices in flight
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
    Conflict  // two senders speak for the device: nothing sent
};

// "unchanged", "applied", "accepted-unconfirmed", "refused", "no-answer",
// "missing", "invalid row", "would-apply", "conflict".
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

struct ApplyReport {
    bool dryRun = false;
    std::vector<PlanRow> rows;  // the plan's, or those made for the range
    std::vector<RowOutcome> outcomes;  // one per row

    // Every row unchanged, or applied (would-apply in a dry run).
    bool Succeeded() const;
};

// False, with `error` set, when the discovery query could not be sent, a
// range's interface cannot be told (PlanRange), or a job's sockets could
// not be opened (by `openChannel`; one job runs on
// `channel`).
bool ApplyPlan(DatagramChannel& channel, const ChannelFactory& openChannel,
               const ApplyRequest& request, ApplyReport& report,
               std::string& error);

}  // namespace peer

#endif
