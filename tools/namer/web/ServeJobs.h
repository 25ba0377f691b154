// ServeJobs: the apply runs the page starts (peer/Apply.h): a dry run
// answered at once, or a job on a thread of its own whose rows go to the
// presence feed as `apply` events as they finish and stay readable, as
// JSON or as the CSV of `namer apply --format csv`, while the server runs.
// One job runs at a time: a bench is commissioned in one pass.
#ifndef TOOLS_NAMER_WEB_SERVEJOBS_H
#define TOOLS_NAMER_WEB_SERVEJOBS_H

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tools/namer/peer/Apply.h"
#include "tools/namer/web/PresenceFeed.h"
#include "tools/namer/web/ServeActions.h"
#include "tools/namer/web/ServeSessions.h"

namespace web {

// The run a body asks for: {"plan": CSV text} or {"range", "netmask",
// "gateway", "match"}, with "dryRun" and, to send, "user" and "password".
// Throws BadRequest.
peer::ApplyRequest ApplyRequestOf(const nlohmann::json& body,
                                  const ActionSetup& setup);

// {"rows": [...]} of a dry run.
nlohmann::json DryRun(const peer::ApplyRequest& request,
                      const ActionSetup& setup);

class ServeJobs {
public:
    // Jobs kept for reading after they end; the oldest ended one goes.
    static constexpr size_t KeptJobs = 16;

    ServeJobs(const ActionSetup& setup, PresenceFeed& feed)
        : setup_(setup), feed_(feed) {}
    ~ServeJobs() { Stop(); }

    // Starts the run; its identifier, or nothing while another runs.
    std::optional<std::string> Start(peer::ApplyRequest request);
    // {"done": bool, "rows": [...]}, or nothing for an unknown job.
    std::optional<nlohmann::json> Rows(const std::string& id) const;
    // The rows as CSV, or nothing for an unknown job.
    std::optional<std::string> Csv(const std::string& id) const;
    // Starts no further row and waits for the job.
    void Stop();

private:
    struct Job {
        mutable std::mutex mutex;
        std::vector<peer::PlanRow> rows;
        std::vector<peer::RowOutcome> outcomes;  // copies, as they finish
        bool done = false;
        std::thread thread;
    };

    void Run(const std::string& id, Job& job, peer::ApplyRequest request);
    // Keeps the row's outcome and tells the feed.
    void Finished(const std::string& id, Job& job, size_t index,
                  const peer::RowOutcome& outcome);

    ActionSetup setup_;
    PresenceFeed& feed_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Job>> jobs_;
    std::vector<std::string> order_;  // oldest first
};

}  // namespace web

#endif
