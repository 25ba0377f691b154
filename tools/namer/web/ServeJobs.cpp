// ServeJobs: dry runs, jobs on their threads, their rows as JSON and CSV.
#include "tools/namer/web/ServeJobs.h"

#include <sstream>

#include "tools/namer/output/ApplyRows.h"
#include "tools/namer/output/CsvWriter.h"
#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/AddressText.h"

namespace web {

namespace {

// Turns apply request bodies into peer::ApplyRequest values and runs them. A dry run is planned
// synchronously. ServeJobs runs a real one on its own thread, publishing each row to the presence
// feed once when planned and again as it finishes. Each job's rows and outcomes sit behind the
// job's own mutex, and the job map behind another; where both are taken, the map's mutex is locked
// first. Finished jobs stay readable as JSON or CSV until KeptJobs newer ones push them out, and
// Stop raises a flag seen by the running apply and joins every thread.
std::optional<peer::Credentials> CredentialsOf(const nlohmann::json& body) {
    const std::string user = TextField(body, "user", false);
    // No user means no credentials at all; a given user may still have an empty password.
    if (user.empty()) return std::nullopt;
    return peer::Credentials{user, TextField(body, "password", false)};
}

// A plan sent from the page names no files of this host: its credentials
// come from the form.
void RefusePasswordFiles(const std::string& plan) {
    std::istringstream lines(plan);
    for (std::string line; std::getline(lines, line);) {
        // Only the first line that is neither blank nor a '#' comment is inspected, after which
        // the function returns.
        if (line.empty() || line[0] == '#') continue;
        if (line.find("password_file") != std::string::npos)
            throw BadRequest{
                "a plan sent to the page cannot name password "
                "files: give user and password in the form"};
        return;
    }
}

peer::RangeRequest RangeOf(
    const nlohmann::json& body,
    const std::optional<peer::Credentials>& credentials) {
    peer::RangeRequest range;
    std::string problem;
    const std::optional<peer::AddressRange> addresses =
        peer::ParseAddressRange(TextField(body, "range", true), &problem);
    if (!addresses) throw BadRequest{"range: " + problem};
    range.range = *addresses;
    const std::optional<uint32_t> netmask =
        peer::ReadNetmask(TextField(body, "netmask", true), problem);
    if (!netmask) throw BadRequest{"netmask: " + problem};
    range.netmask = *netmask;
    // An absent or empty gateway leaves it unset; only a non-empty one must parse.
    if (const std::string gateway = TextField(body, "gateway", false);
        !gateway.empty()) {
        range.gateway = peer::ParseIpv4(gateway);
        if (!range.gateway) throw BadRequest{"gateway: not an IPv4 address"};
    }
    range.credentials = credentials;
    return range;
}

nlohmann::json RowsJson(const std::vector<peer::PlanRow>& rows,
                        const std::vector<peer::RowOutcome>& outcomes) {
    nlohmann::json list = nlohmann::json::array();
    // Rows and outcomes pair by index, stopping at the shorter list.
    for (size_t i = 0; i < rows.size() && i < outcomes.size(); ++i)
        list.push_back(peer::ApplyRow(rows[i], outcomes[i]).record);
    return list;
}

}  // namespace

peer::ApplyRequest ApplyRequestOf(const nlohmann::json& body,
                                  const ActionSetup& setup) {
    peer::ApplyRequest request;
    request.device = setup.device;
    const auto dryRun = body.find("dryRun");
    // dryRun must be present and a JSON boolean; a string "true" is refused.
    if (dryRun == body.end() || !dryRun->is_boolean())
        throw BadRequest{"\"dryRun\" must be true or false"};
    request.dryRun = dryRun->get<bool>();
    // Credentials are read only for a real run; a dry run never carries them.
    const std::optional<peer::Credentials> credentials =
        request.dryRun ? std::nullopt : CredentialsOf(body);
    const std::string plan = TextField(body, "plan", false);
    // True when both or neither are given, e.g. an empty plan and no range, or a plan together
    // with a range.
    if (plan.empty() == (body.find("range") == body.end()))
        throw BadRequest{"give either \"plan\" or \"range\""};
    if (!plan.empty()) {
        RefusePasswordFiles(plan);
        std::istringstream text(plan);
        std::string problem;
        if (!peer::ReadPlan(text, "", credentials, request.plan, problem))
            throw BadRequest{"plan: " + problem};
        return request;
    }
    request.range = RangeOf(body, credentials);
    return request;
}

nlohmann::json DryRun(const peer::ApplyRequest& request,
                      const ActionSetup& setup) {
    std::string error;
    std::unique_ptr<peer::DatagramChannel> channel = setup.openChannel(error);
    peer::ApplyReport report;
    // A channel that fails to open, or a failed plan, gives ok false with the error and no rows,
    // still sent by Apply as a 200.
    if (!channel || !peer::PlanApply(*channel, request, report, error))
        return {
            {"ok", false}, {"error", error}, {"rows", nlohmann::json::array()}};
    return {{"ok", true}, {"rows", RowsJson(report.rows, report.outcomes)}};
}

std::optional<std::string> ServeJobs::Start(peer::ApplyRequest request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Refuses while any kept job is still running, so at most one runs, and every job is already
    // done when eviction below joins one.
    for (const auto& [id, job] : jobs_) {
        std::lock_guard<std::mutex> jobLock(job->mutex);
        if (!job->done) return std::nullopt;
    }
    if (order_.size() >= KeptJobs) {
        auto oldest = jobs_.find(order_.front());
        // For a finished job the join returns promptly and releases its thread before the Job is
        // destroyed.
        if (oldest->second->thread.joinable()) oldest->second->thread.join();
        jobs_.erase(oldest);
        order_.erase(order_.begin());
    }
    // The job id is the first 12 of RandomToken's 32 hex digits.
    const std::string id = RandomToken().substr(0, 12);
    // The Job lives behind a unique_ptr, so the reference handed to the thread stays valid while
    // the map changes.
    Job& job = *(jobs_[id] = std::make_unique<Job>());
    order_.push_back(id);
    job.thread = std::thread(&ServeJobs::Run, this, id, std::ref(job),
                             std::move(request));
    return id;
}

void ServeJobs::Run(const std::string& id, Job& job,
                    peer::ApplyRequest request) {
    std::string error;
    std::unique_ptr<peer::DatagramChannel> channel = setup_.openChannel(error);
    peer::ApplyReport report;
    // Without a channel, planning is skipped and the job ends with only the closing event,
    // carrying the error.
    const bool planned =
        channel && peer::PlanApply(*channel, request, report, error);
    if (planned) {
        {
            std::lock_guard<std::mutex> lock(job.mutex);
            job.rows = report.rows;
            job.outcomes = report.outcomes;
        }
        // Each planned row is published once before execution, so the page can show every row
        // before any finishes.
        for (size_t i = 0; i < report.rows.size(); ++i)
            feed_.Publish(
                "apply",
                {{"job", id},
                 {"row",
                  peer::ApplyRow(report.rows[i], report.outcomes[i]).record}});
        peer::ApplyEvents events;
        events.finished = [&](size_t index, const peer::RowOutcome& outcome,
                              const peer::ApplyProgress&) {
            Finished(id, job, index, outcome);
        };
        // Stop sets this flag so that ExecuteApply starts no further row.
        events.stop = &stop_;
        peer::ExecuteApply(*channel, setup_.openChannel, request, report,
                           events, error);
        std::lock_guard<std::mutex> lock(job.mutex);
        // Once execution returns, the report's outcomes are copied into the job as a whole.
        job.outcomes = report.outcomes;
    }
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        job.done = true;
    }
    nlohmann::json end = {{"job", id}, {"done", true}};
    // The closing event carries an error when planning failed or execution reported one.
    if (!planned || !error.empty()) end["error"] = error;
    feed_.Publish("apply", end);
}

void ServeJobs::Finished(const std::string& id, Job& job, size_t index,
                         const peer::RowOutcome& outcome) {
    peer::PlanRow row;
    {
        std::lock_guard<std::mutex> lock(job.mutex);
        // The row is copied under the lock so that publishing happens without holding job.mutex.
        job.outcomes[index] = outcome;
        row = job.rows[index];
    }
    feed_.Publish("apply",
                  {{"job", id}, {"row", peer::ApplyRow(row, outcome).record}});
}

std::optional<nlohmann::json> ServeJobs::Rows(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = jobs_.find(id);
    if (found == jobs_.end()) return std::nullopt;
    const Job& job = *found->second;
    // Map mutex first, then the job's, the same order as in Start.
    std::lock_guard<std::mutex> jobLock(job.mutex);
    return nlohmann::json{{"done", job.done},
                          {"rows", RowsJson(job.rows, job.outcomes)}};
}

std::optional<std::string> ServeJobs::Csv(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = jobs_.find(id);
    if (found == jobs_.end()) return std::nullopt;
    const Job& job = *found->second;
    std::lock_guard<std::mutex> jobLock(job.mutex);
    std::ostringstream text;
    peer::CsvWriter out(text);
    out.Start("apply", peer::ResultShape{true, true, {}});
    out.StartList("rows", peer::ApplyRowsShape());
    for (size_t i = 0; i < job.rows.size() && i < job.outcomes.size(); ++i)
        out.Item(peer::ApplyRow(job.rows[i], job.outcomes[i]));
    out.EndList();
    out.End();
    return text.str();
}

void ServeJobs::Stop() {
    // The flag is set before taking the lock, so a running job sees it while Stop waits; joining
    // under mutex_ blocks Start, Rows and Csv until every thread has ended.
    stop_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, job] : jobs_)
        if (job->thread.joinable()) job->thread.join();
}

}  // namespace web
