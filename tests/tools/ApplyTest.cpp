// `namer apply` against a scripted bench of devices: one result per row,
// the exit status, nothing sent by a dry run, and the same results with
// several jobs, each on a channel of its own; the library's run told row
// by row and stopped half way.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <unistd.h>

#include "FakeChannel.h"
#include "RunNamer.h"
#include "tests/support/Datagram.h"
#include "tools/namer/cli/CommandLine.h"
#include "tools/namer/peer/Apply.h"
#include "tools/namer/peer/RecordValues.h"

namespace {

using peertest::FakeChannel;
using peertest::Outcome;
using peertest::RunNamer;
using testwire::Datagram;
using testwire::Mac;
using testwire::Text;
using testwire::U32;

// Devices on 10.77.0.0/16 that answer queries, take settings unless their
// `refuse` status says otherwise, and answer pings from their address.
class Bench {
public:
    // One scripted device. `address` is where it currently answers from and is replaced when it
    // accepts settings. `refuse` is the status it answers settings with, where 0 means accepted.
    struct Device {
        uint32_t address;
        uint32_t refuse = 0;
        bool silent = false;              // answers queries only
        bool settingsAnswerLost = false;  // takes settings, its answer lost
    };
    // Keyed by the 48-bit MAC. Being a std::map, queries are answered in MAC order.
    std::map<uint64_t, Device> devices;
    // Read by the tests after a run. settingsCommands counts every command 4 received, including
    // those to unknown or silent devices. queries counts every command 2.
    int settingsCommands = 0;
    int queries = 0;
    unsigned heardOn = 2;  // where the hellos arrive: the peer's eth0

    // Each call returns a callback bound to this bench. The Bench must therefore outlive every
    // FakeChannel it is given to, including the job channels built by JobChannels.
    FakeChannel::Responder Responder() {
        return [this](const peer::Bytes& bytes, peer::Endpoint,
                      FakeChannel& channel) {
            // With several jobs, several channels answer from the same bench, so the devices and
            // counters are only touched under this lock.
            std::lock_guard<std::mutex> lock(mutex_);
            const std::optional<peer::Message> request =
                peer::DecodeMessage(bytes.data(), bytes.size());
            // An undecodable request fails the test and returns from the callback without an
            // answer.
            ASSERT_TRUE(request);
            // Command 2 is a query. Every device, silent ones included, answers with a hello from
            // its current address, arriving on interface index heardOn.
            if (request->command == 2) {
                ++queries;
                for (const auto& [mac, device] : devices)
                    channel.Deliver(Hello(mac, device.address),
                                    {device.address, 1069}, heardOn);
                return;
            }
            // Counted before the lookup, so a settings command to an unknown or silent MAC still
            // counts.
            if (request->command == 4) ++settingsCommands;
            const auto it = devices.find(*request->Mac());
            // An unknown or silent device gives no answer, which the run reports as no-answer.
            if (it == devices.end() || it->second.silent) return;
            Device& device = it->second;
            uint32_t status = 0;
            // A settings command moves the device to the address in record 35 only when `refuse`
            // is 0. A refusing device keeps its address and answers with its refuse status.
            if (request->command == 4) {
                status = device.refuse;
                if (status == 0)
                    device.address = *peer::DecodeU32(request->Find(35)->value);
                // The device has already moved, so a later query hears it at the new address even
                // though no answer is sent here.
                if (device.settingsAnswerLost) return;
            }
            // The answer comes from device.address, which after accepted settings is already the
            // new address. The answer repeats the request's command and names the device in record
            // 33.
            channel.Deliver(Datagram(request->command, 0x80,
                                     {{33, Mac(it->first)}}, status),
                            {device.address, 1069});
        };
    }

private:
    // A hello carries the MAC in record 33, the name "eth0" in 34 and the current address in 35.
    static testwire::Bytes Hello(uint64_t mac, uint32_t address) {
        return Datagram(1, 0,
                        {{33, Mac(mac)},
                         {34, Text("eth0")},
                         {35, U32(address)},
                         {36, testwire::Hex("00 0000FFFF 01004D0A 00000000 "
                                            "00")}});  // /16, gateway 10.77.0.1
    }
    std::mutex mutex_;
};

// The peer's eth0, 10.77.0.200/16, where the bench's devices are heard.
const peer::LocalInterface BenchLink{
    2, "eth0", true, true, {{0x0A4D00C8u, 0xFFFF0000u}}};

// Further channels on the bench, for the jobs beyond the first.
peer::ChannelFactory JobChannels(
    Bench& bench, const std::vector<peer::LocalInterface>& interfaces = {}) {
    // Each call makes a fresh FakeChannel answering from the same bench, so every job beyond the
    // first has its own channel but sees the same devices. The bench is captured by reference and
    // the interfaces by copy.
    return [&bench, interfaces](
               std::string&) -> std::unique_ptr<peer::DatagramChannel> {
        auto own = std::make_unique<FakeChannel>();
        own->responder = bench.Responder();
        own->interfaces = interfaces;
        return own;
    };
}

// `interfaces`: those of every job's channel.
Outcome RunApply(Bench& bench, const std::string& plan,
                 std::vector<std::string> options,
                 const std::vector<peer::LocalInterface>& interfaces = {
                     BenchLink}) {
    // One file per process: CTest runs the cases of this file side by side.
    const std::string path =
        testing::TempDir() + "/apply-plan-" + std::to_string(getpid()) + ".csv";
    // The temporary stream is flushed and closed at the end of this statement, before namer reads
    // the file.
    std::ofstream(path) << plan;
    // The 0.1 s wait and timeout keep runs that end in no-answer or missing short.
    std::vector<std::string> args{"apply", path,        "--wait",
                                  "0.1",   "--timeout", "0.1"};
    args.insert(args.end(), options.begin(), options.end());
    // This channel serves the first job. Further jobs get theirs from JobChannels, all sharing the
    // same interface list.
    FakeChannel channel;
    channel.responder = bench.Responder();
    channel.interfaces = interfaces;
    return RunNamer(args, channel, JobChannels(bench, interfaces));
}

const std::string PlanText =
    "mac,address,netmask,gateway\n"
    "02:77:00:00:00:01,10.77.0.11,,\n"      // already so
    "02:77:00:00:00:02,10.77.1.12,,\n"      // moves
    "02:77:00:00:00:03,10.77.1.13,,\n"      // refuses
    "02:77:00:00:00:04,10.77.1.14,,\n"      // does not answer
    "02:77:00:00:00:05,10.77.1.15,,\n"      // not on the wire
    "02:77:00:00:00:01,10.77.1.11,,\n"      // the same device again
    "02:77:00:00:00:06,10.77.255.255,,\n";  // the broadcast address

void SetUpBench(Bench& bench) {
    for (uint32_t i = 1; i <= 4; ++i)
        bench.devices[0x027700000000ull + i] = Bench::Device{0x0A4D000Au + i};
    bench.devices[0x027700000003ull].refuse = 10;
    bench.devices[0x027700000004ull].silent = true;
    bench.devices[0x027700000006ull] = Bench::Device{0x0A4D0010u};
}

const char* const ResultCases[] = {"unchanged",  "applied", "refused",
                                   "no-answer",  "missing", "invalid-row",
                                   "invalid-row"};

TEST(Apply, NoSettingsToADeviceAnImpostorAnswersFor) {
    Bench bench;
    bench.devices[0x027700000002ull] = Bench::Device{0x0A4D000Cu};
    const FakeChannel::Responder answer = bench.Responder();
    FakeChannel channel;
    channel.responder = [&](const peer::Bytes& bytes, peer::Endpoint to,
                            FakeChannel& ch) {
        const std::optional<peer::Message> request =
            peer::DecodeMessage(bytes.data(), bytes.size());
        if (request && request->command == 2)  // the impostor answers first
            ch.Deliver(Datagram(1, 0,
                                {{33, Mac(0x027700000002ull)},
                                 {34, Text("eth0")},
                                 {35, U32(0x0A4D0042u)}}),
                       {0x0A4D0042u, 1069});
        answer(bytes, to, ch);
    };
    const std::string path = testing::TempDir() + "/apply-impostor-" +
                             std::to_string(getpid()) + ".csv";
    std::ofstream(path) << "mac,address,netmask,gateway\n"
                           "02:77:00:00:00:02,10.77.1.12,,\n";
    const Outcome run =
        RunNamer({"apply", path, "--wait", "0.1", "--timeout", "0.1", "--json"},
                 channel);
    EXPECT_EQ(run.exitCode, peer::ExitFailure);
    // No settings command reached the bench at all, not even to the real device.
    EXPECT_EQ(bench.settingsCommands, 0);
    const nlohmann::json row = nlohmann::json::parse(run.out)["rows"][0];
    EXPECT_EQ(row["result"], "conflict");
    EXPECT_EQ(row["detail"],
              "02:77:00:00:00:02 is claimed by two senders, 10.77.0.66 and "
              "10.77.0.12");
    EXPECT_NE(run.err.find("10.77.0.66 and 10.77.0.12: one of them is not the "
                           "device; nothing sent"),
              std::string::npos)
        << run.err;
}

// The parameter is the --jobs count. One job and three jobs must give the same results.
class ApplyJobs : public testing::TestWithParam<int> {};

TEST_P(ApplyJobs, OneResultPerRowThenNothingLeftToDo) {
    Bench bench;
    SetUpBench(bench);
    const Outcome first = RunApply(
        bench, PlanText, {"--jobs", std::to_string(GetParam()), "--json"});
    // Failure because rows end refused, no-answer, missing and invalid.
    EXPECT_EQ(first.exitCode, peer::ExitFailure);
    const nlohmann::json document = nlohmann::json::parse(first.out);
    ASSERT_EQ(document["rows"].size(), std::size(ResultCases));
    // Rows come as they finish: those settled before sending first.
    std::map<int, nlohmann::json> byLine;
    // Rows are keyed by their plan line, so they can be checked against ResultCases whatever order
    // they finished in.
    for (const nlohmann::json& row : document["rows"])
        byLine[row["line"].get<int>()] = row;
    ASSERT_EQ(byLine.size(), std::size(ResultCases));
    for (size_t i = 0; i < std::size(ResultCases); ++i)
        EXPECT_EQ(byLine[static_cast<int>(i) + 2]["result"], ResultCases[i])
            << i;
    EXPECT_EQ(document["rows"][0]["result"], "unchanged");
    // The refusing device's status 10 appears both as text and as a number.
    EXPECT_EQ(byLine[4]["status"], "host status 10");
    EXPECT_EQ(byLine[4]["statusCode"], 10);
    EXPECT_EQ(document["summary"]["invalid-row"], 2);
    EXPECT_NE(first.err.find("no answer from 02:77:00:00:00:04"),
              std::string::npos)
        << first.err;
    EXPECT_EQ(bench.settingsCommands, 3);
    EXPECT_EQ(bench.devices[0x027700000002ull].address, 0x0A4D010Cu);
    EXPECT_EQ(bench.queries, 2) << "02:..:05 is missing: asked for again";

    // Only the rows the devices can take: all unchanged, nothing sent.
    const Outcome second = RunApply(bench,
                                    "mac,address\n02:77:00:00:00:01,10.77.0."
                                    "11\n02:77:00:00:00:02,10.77.1.12\n",
                                    {"--jobs", std::to_string(GetParam())});
    EXPECT_EQ(second.exitCode, peer::ExitSuccess) << second.out;
    EXPECT_EQ(bench.settingsCommands, 3);
    EXPECT_NE(second.out.find("2 rows: 2 unchanged\n"), std::string::npos)
        << second.out;
}

INSTANTIATE_TEST_SUITE_P(Jobs, ApplyJobs, testing::Values(1, 3));

// A device whose answer to the settings never comes but that answers at
// its new address took them: applied, saying so, not no-answer.
TEST(Apply, UnansweredDeviceSeenAtItsNewAddressIsApplied) {
    // Device 2 accepts the move but its answer to the settings is dropped. The run must still
    // report it applied, because it is found at 10.77.1.12.
    Bench bench;
    bench.devices[0x027700000002ull] = Bench::Device{0x0A4D000Cu};
    bench.devices[0x027700000002ull].settingsAnswerLost = true;
    const Outcome run =
        RunApply(bench, "mac,address\n02:77:00:00:00:02,10.77.1.12\n", {});
    EXPECT_EQ(run.exitCode, peer::ExitSuccess) << run.out;
    EXPECT_NE(run.out.find("1 row: 1 applied"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("02:77:00:00:00:02 answers at its new address "
                           "10.77.1.12: it took the settings, though its "
                           "answer did not come"),
              std::string::npos)
        << run.err;
}

// Devices on a subnet this host is not on get their credentials by
// broadcast: said once for the run, not once per device.
TEST(Apply, BroadcastCredentialsWarnedOncePerRun) {
    Bench bench;
    SetUpBench(bench);
    bench.devices.erase(0x027700000003ull);  // the one that refuses
    bench.devices.erase(0x027700000004ull);  // the silent one
    bench.heardOn = 2;
    const Outcome run =
        RunApply(bench,
                 "mac,address\n02:77:00:00:00:01,10.77.1.11\n"
                 "02:77:00:00:00:02,10.77.1.12\n02:77:00:00:00:06,10.77.1.16\n",
                 {"--user", "admin", "--password", "secret", "--jobs", "2"},
                 {{2, "eth0", true, true, {{0xC0A80A01u, 0xFFFFFF00u}}}});
    // Every row was sent. With two jobs, stderr must still be exactly one warning line covering
    // all three devices.
    EXPECT_EQ(bench.settingsCommands, 3) << run.err;
    EXPECT_EQ(run.err,
              "namer: warning: 3 devices are not on a subnet of this host: "
              "their credentials go as a broadcast on eth0, which every "
              "host on that link receives (scrambled, not encrypted)\n")
        << run.out;
}

// A dry run with one device moving and one row without an address. One query hears every device of
// the plan, and no settings are sent.
TEST(Apply, DryRunSendsNoSettings) {
    Bench bench;
    SetUpBench(bench);
    const Outcome run = RunApply(
        bench,
        "mac,address\n02:77:00:00:00:02,10.77.1.12\n02:77:00:00:00:01,\n",
        {"--dry-run", "--format", "csv"});
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    EXPECT_EQ(bench.settingsCommands, 0);
    EXPECT_EQ(bench.queries, 1) << "every device of the plan heard at once";
    // In CSV every field is quoted. Device 2 keeps the netmask and gateway its hello reported, and
    // the row with an empty address is unchanged.
    EXPECT_EQ(
        run.out,
        "\"line\",\"mac\",\"heard_on\",\"result\",\"status\",\"status_code\","
        "\"address\",\"netmask\",\"gateway\",\"dhcp\",\"name\","
        "\"settings_text\",\"detail\"\n"
        "\"2\",\"02:77:00:00:00:02\",\"eth0\",\"would-apply\",\"\",\"\","
        "\"10.77.1.12\",\"255.255.0.0\",\"10.77.0.1\",\"false\",\"eth0\",\"\","
        "\"address 10.77.0.12 -> 10.77.1.12, netmask kept 255.255.0.0, "
        "gateway kept 10.77.0.1\"\n"
        "\"3\",\"02:77:00:00:00:01\",\"eth0\",\"unchanged\",\"\",\"\","
        "\"10.77.0.11\",\"255.255.0.0\",\"10.77.0.1\",\"false\",\"eth0\",\"\","
        "\"10.77.0.11/255.255.0.0 gateway 10.77.0.1\"\n");
}

// Rows whose new address the safety rules refuse are invalid, with the
// reason, and nothing is sent to their devices; the others go ahead.
TEST(Apply, UnsafeAddressesAreInvalidRows) {
    Bench bench;
    SetUpBench(bench);
    const Outcome run =
        RunApply(bench,
                 "mac,address\n"
                 "02:77:00:00:00:01,10.77.0.200\n"  // this host's
                 "02:77:00:00:00:02,10.77.0.13\n"   // reported by 02:..:03
                 "02:77:00:00:00:03,10.77.1.50\n"   // on two rows
                 "02:77:00:00:00:04,10.77.1.50\n"
                 "02:77:00:00:00:06,10.77.1.60\n",  // free
                 {"--dry-run", "--json"});
    const nlohmann::json rows = nlohmann::json::parse(run.out)["rows"];
    ASSERT_EQ(rows.size(), 5u);
    const char* const details[] = {
        "10.77.0.200 is an address of this host (eth0)",
        "10.77.0.13 is the address of device 02:77:00:00:00:03",
        "10.77.1.50 is given on more than one row (lines 4, 5)",
        "10.77.1.50 is given on more than one row (lines 4, 5)"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i]["result"], "invalid-row") << i;
        EXPECT_EQ(rows[i]["detail"], details[i]) << i;
    }
    // Rows come back in plan order here, so the fifth is device 6's, with the change from its old
    // address shown.
    EXPECT_EQ(rows[4]["result"], "would-apply");
    EXPECT_EQ(rows[4]["heardOn"], "eth0");
    EXPECT_EQ(rows[4]["changes"][0], nlohmann::json({{"field", "address"},
                                                     {"old", "10.77.0.16"},
                                                     {"new", "10.77.1.60"}}));
    EXPECT_EQ(bench.settingsCommands, 0);
}

// A stop asked for from the finished callback after `stopAfter` rows:
// rows in flight then finish, the others end not-started, and the
// callback saw each finished row once, with its result already set.
struct StopCase {
    // Number of jobs to run the apply with.
    const char* name;
    int jobs;
    // The finished callback sets stop once this many rows have been reported.
    size_t stopAfter;
};

class ApplyStop : public testing::TestWithParam<StopCase> {};

// Drives the library directly: PlanApply fills report.pending for eight rows, then ExecuteApply
// runs them. Row i moves device 10.77.0.(10+i) to 10.77.1.i (0x0A4D0100 + i).
TEST_P(ApplyStop, RowsNotStartedAfterAStopAndEachFinishedRowToldOnce) {
    constexpr size_t Devices = 8;
    Bench bench;
    peer::ApplyRequest request;
    request.jobs = GetParam().jobs;
    request.device.timeout = std::chrono::milliseconds(100);
    request.confirmWait = std::chrono::milliseconds(100);
    for (uint32_t i = 1; i <= Devices; ++i) {
        bench.devices[0x027700000000ull + i] = Bench::Device{0x0A4D000Au + i};
        peer::PlanRow row;
        row.line = static_cast<int>(i) + 1;
        row.mac = 0x027700000000ull + i;
        row.address = 0x0A4D0100u + i;
        request.plan.push_back(row);
    }
    FakeChannel channel;
    channel.responder = bench.Responder();
    channel.interfaces = {BenchLink};
    peer::ApplyReport report;
    std::string error;
    ASSERT_TRUE(peer::PlanApply(channel, request, report, error)) << error;
    ASSERT_EQ(report.pending.size(), Devices);

    // ExecuteApply watches this flag through events.stop. It is set from the finished callback.
    std::atomic<bool> stop{false};
    std::vector<size_t> told;
    size_t started = 0;
    peer::ApplyEvents events;
    events.stop = &stop;
    events.started = [&](const peer::ApplyProgress& progress) {
        ++started;
        // No more rows are ever in flight than there are jobs.
        EXPECT_LE(progress.inFlight, static_cast<size_t>(request.jobs));
    };
    events.finished = [&](size_t index, const peer::RowOutcome& outcome,
                          const peer::ApplyProgress& progress) {
        told.push_back(index);
        EXPECT_EQ(outcome.result, peer::RowResult::Applied) << index;
        EXPECT_EQ(progress.done, told.size());
        EXPECT_EQ(progress.total, Devices);
        // Only the callback asks for the stop, so rows already started must still finish.
        if (told.size() == GetParam().stopAfter) stop = true;
    };
    ASSERT_TRUE(peer::ExecuteApply(channel, JobChannels(bench, {BenchLink}),
                                   request, report, events, error));

    // Every row that started also finished, so no row in flight is dropped by the stop.
    EXPECT_EQ(told.size(), started);
    EXPECT_GE(told.size(), GetParam().stopAfter);
    // At most jobs − 1 other rows can be in flight when stop is set. With 1 job and stopAfter 2
    // this means exactly 2 rows; with 3 jobs and stopAfter 1, between 1 and 3.
    EXPECT_LT(told.size(), GetParam().stopAfter + GetParam().jobs);
    // One settings command per finished row, and none for rows that never started.
    EXPECT_EQ(bench.settingsCommands, static_cast<int>(told.size()));
    std::set<size_t> finished(told.begin(), told.end());
    EXPECT_EQ(finished.size(), told.size()) << "a row told twice";
    for (size_t i = 0; i < Devices; ++i)
        EXPECT_EQ(report.outcomes[i].result, finished.count(i)
                                                 ? peer::RowResult::Applied
                                                 : peer::RowResult::NotStarted)
            << i;
    // Rows left NotStarted make the whole run count as failed.
    EXPECT_FALSE(report.Succeeded());
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyStop,
                         testing::Values(StopCase{"OneJobStopsAtOnce", 1, 2},
                                         StopCase{"ThreeJobsFinishTheirRows", 3,
                                                  1}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return info.param.name;
                         });

// The plan file is read while parsing, so an unreadable path is a usage error before any
// invocation exists.
TEST(Apply, UnreadablePlanIsAUsageError) {
    const char* argv[] = {"namer", "apply", "/nonexistent/plan.csv"};
    std::istringstream in;
    std::ostringstream out, err;
    const peer::ParseOutcome parsed =
        peer::ParseCommandLine(3, argv, in, out, err);
    EXPECT_FALSE(parsed.invocation);
    EXPECT_EQ(parsed.exitCode, peer::ExitUsage);
    EXPECT_NE(err.str().find("cannot read /nonexistent/plan.csv"),
              std::string::npos)
        << err.str();
}

}  // namespace
