// `namer load` from its command line to its report, on fake sockets: the
// options and their checks, the device run beside the baseline echo run,
// the ratio, and the failures that must not pass as a measurement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/perf/FakeDevicePool.h"
#include "tools/namer/cli/CommandLine.h"
#include "tools/namer/load/LoadMeasurements.h"

namespace perftest {
namespace {

using namespace std::chrono_literals;
using peer::LoadSettings;
using testing::HasSubstr;

// FakeMac written as a colon-separated hardware address, as DefaultsMeasureTheDeviceOnItsPort
// checks.
const char* const DeviceMac = "02:77:00:00:00:01";

// `namer load` and the words after it, through the tool's command line.
struct LoadParse {
    peer::ParseOutcome outcome;
    const LoadSettings* settings = nullptr;  // set when the load is to run
    int exitCode = 0;
};

// Puts "namer" and "load" before the words, so callers give only what follows the verb; standard
// input is empty, output is dropped, and the error text is handed back only when asked for.
LoadParse Parse(std::vector<const char*> words,
                std::string* errText = nullptr) {
    words.insert(words.begin(), {"namer", "load"});
    std::istringstream in;
    std::ostringstream out, err;
    LoadParse parsed;
    parsed.outcome = peer::ParseCommandLine(static_cast<int>(words.size()),
                                            words.data(), in, out, err);
    parsed.exitCode = parsed.outcome.exitCode;
    // settings stays null unless the parse produced an invocation, which is how the refusals below
    // show that nothing would run.
    if (parsed.outcome.invocation)
        parsed.settings =
            peer::RequestOf<LoadSettings>(*parsed.outcome.invocation);
    if (errText) *errText = err.str();
    return parsed;
}

struct UsageCase {
    const char* name;
    std::vector<const char*> words;
    const char* message;
};

class LoadUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(LoadUsage, IsRefusedWithAReason) {
    const UsageCase& c = GetParam();
    std::string err;
    const LoadParse parsed = Parse(c.words, &err);
    EXPECT_FALSE(parsed.settings);
    EXPECT_EQ(parsed.exitCode, peer::ExitUsage);
    EXPECT_THAT(err, HasSubstr(c.message));
}

// The window must lie between 1 and 512, the target must be a unicast address, a baseline port
// cannot go with --echo or with a query flood, and --query-ports needs a flood.
const UsageCase UsageCases[] = {
    {"no_target", {DeviceMac}, "--target"},
    {"broadcast_target", {DeviceMac, "--target", "255.255.255.255"}, "unicast"},
    {"multicast_target", {DeviceMac, "--target", "224.0.0.1"}, "unicast"},
    {"unspecified_target", {DeviceMac, "--target", "0.0.0.0"}, "unicast"},
    {"bad_mac",
     {"02:77:00:00:01", "--target", "10.77.0.11"},
     "hardware address"},
    {"empty_window",
     {DeviceMac, "--target", "10.77.0.11", "--window", "0"},
     "--window"},
    {"window_past_the_socket_limit",
     {DeviceMac, "--target", "10.77.0.11", "--window", "513"},
     "--window"},
    {"no_duration",
     {DeviceMac, "--target", "10.77.0.11", "--duration", "0"},
     "--duration"},
    {"echo_with_baseline",
     {DeviceMac, "--target", "10.77.0.11", "--echo", "--baseline-port", "7007"},
     "excludes"},
    {"flood_with_baseline",
     {DeviceMac, "--target", "10.77.0.11", "--queries-per-second", "10",
      "--baseline-port", "7007"},
     "excludes"},
    {"query_ports_without_flood",
     {DeviceMac, "--target", "10.77.0.11", "--query-ports", "4"},
     "requires"},
};

INSTANTIATE_TEST_SUITE_P(Options, LoadUsage, testing::ValuesIn(UsageCases),
                         [](const testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LoadOptions, DefaultsMeasureTheDeviceOnItsPort) {
    const LoadParse parsed = Parse({DeviceMac, "--target", "10.77.0.11"});
    ASSERT_TRUE(parsed.settings);
    const peer::LoadPlan& plan = parsed.settings->plan;
    EXPECT_EQ(plan.mac, FakeMac);
    EXPECT_EQ(plan.target.address, 0x0A4D000Bu);
    EXPECT_EQ(plan.target.port, NamerPort);
    EXPECT_FALSE(plan.echo);
    EXPECT_EQ(plan.window, 16u);
    EXPECT_EQ(plan.duration, 5s);
    EXPECT_EQ(plan.warmup, 1s);
    EXPECT_EQ(plan.timeout, 1s);
    EXPECT_EQ(plan.queryPorts, 0u) << "no query sockets without a flood";
    EXPECT_FALSE(parsed.settings->baselinePort);
}

// Durations take fractions of a second, so 2.5 becomes 2500 ms and 0.2 becomes 200 ms; a warm-up
// of 0 is allowed, unlike a duration of 0.
TEST(LoadOptions, FloodAndTimingsAreTaken) {
    const LoadParse parsed =
        Parse({DeviceMac, "--target", "10.77.0.11", "--window", "4",
               "--duration", "2.5", "--warmup", "0", "--timeout", "0.2",
               "--queries-per-second", "3000", "--query-ports", "100"});
    ASSERT_TRUE(parsed.settings);
    const peer::LoadPlan& plan = parsed.settings->plan;
    EXPECT_EQ(plan.window, 4u);
    EXPECT_EQ(plan.duration, 2500ms);
    EXPECT_EQ(plan.warmup, 0s);
    EXPECT_EQ(plan.timeout, 200ms);
    EXPECT_EQ(plan.queriesPerSecond, 3000);
    EXPECT_EQ(plan.queryPorts, 100u);
}

// Lends a fake pool to the measurements, which own what they open, so that
// the test can still read the fake afterwards.
class BorrowedPool : public peer::DatagramPool {
public:
    // Each call goes straight to the fake held by reference; the fakes live in the fixture's
    // pools, so they outlive every BorrowedPool.
    explicit BorrowedPool(FakeDevicePool& pool) : pool_(pool) {}
    size_t Size() const override { return pool_.Size(); }
    bool Send(size_t socket, const Bytes& bytes, Endpoint to) override {
        return pool_.Send(socket, bytes, to);
    }
    PoolWait Receive(size_t& socket, Datagram& out,
                     Clock::time_point deadline) override {
        return pool_.Receive(socket, out, deadline);
    }
    bool Renew(size_t socket) override { return pool_.Renew(socket); }

private:
    FakeDevicePool& pool_;
};

// Runs the measurements on fake pools, handed out in order.
class Measurements : public testing::Test {
protected:
    Measurements() {
        settings.plan.mac = FakeMac;
        settings.plan.target = Endpoint{0x0A4D000B, NamerPort};
        settings.plan.window = 2;
        settings.plan.duration = 150ms;
        // The run itself is kept short, 150 ms with two pings in flight, so the whole test stays
        // quick.
        settings.plan.timeout =
            1s;  // long enough that a busy machine loses no ping
    }

    // Each time the measurements open sockets they get the next fake in the order of pools, which
    // must have as many sockets as they ask for; once the fakes run out the opener reports "no
    // more sockets" and returns null.
    int Run() {
        size_t next = 0;
        const peer::PoolOpener open =
            [&](size_t sockets, uint32_t,
                std::string& error) -> std::unique_ptr<peer::DatagramPool> {
            if (next >= pools.size()) {
                error = "no more sockets";
                return nullptr;
            }
            EXPECT_EQ(sockets, pools[next]->Size());
            return std::make_unique<BorrowedPool>(*pools[next++]);
        };
        const std::unique_ptr<peer::Writer> json =
            peer::MakeWriter(peer::OutputFormat::Json, out, false);
        const bool measured =
            peer::RunLoadMeasurements(settings, open, *json, err);
        // The report is parsed only when the measurements succeeded; on failure the JSON output is
        // left unread.
        if (measured) report = nlohmann::json::parse(out.str());
        return measured ? peer::ExitSuccess : peer::ExitFailure;
    }

    LoadSettings settings;
    std::vector<std::unique_ptr<FakeDevicePool>> pools;
    std::ostringstream out, err;
    nlohmann::json report;
};

TEST_F(Measurements, BaselineRunsAsEchoOnItsPortAndGivesTheRatio) {
    settings.baselinePort = 7007;
    // The device is the first pool and the echo the second, so the target ports checked below show
    // that the device run opens first and the baseline second.
    pools.push_back(std::make_unique<FakeDevicePool>(2, Answer::Device, 8ms));
    pools.push_back(std::make_unique<FakeDevicePool>(2, Answer::Reflect, 1ms));
    FakeDevicePool& device = *pools[0];
    FakeDevicePool& echo = *pools[1];

    ASSERT_EQ(Run(), peer::ExitSuccess) << err.str();
    EXPECT_EQ(device.targetPorts, std::set<uint16_t>{NamerPort});
    EXPECT_EQ(echo.targetPorts, std::set<uint16_t>{7007});
    EXPECT_EQ(report["device"]["target"], "10.77.0.11:1069");
    EXPECT_EQ(report["baseline"]["target"], "10.77.0.11:7007");
    EXPECT_EQ(report["baseline"]["lost"], 0);
    // The echo answers eight times as fast; the loop's own cost on a busy
    // machine narrows the gap but cannot close it.
    const double ratio = report["ratio"];
    EXPECT_GT(ratio, 0.05);
    EXPECT_LT(ratio, 0.9);
    const double device_rate = report["device"]["responsesPerSecond"];
    const double echo_rate = report["baseline"]["responsesPerSecond"];
    // ratio is the device's rate of responses over the baseline's, and awakeRatio is the same with
    // the rates while awake.
    EXPECT_NEAR(ratio, device_rate / echo_rate, 0.01);
    const double awake_ratio = report["awakeRatio"];
    EXPECT_NEAR(awake_ratio,
                report["device"]["awakeResponsesPerSecond"].get<double>() /
                    report["baseline"]["awakeResponsesPerSecond"].get<double>(),
                0.01);
}

// One pool holds the window's two sockets and the three query ports; with no baseline port there
// is no second run and so no ratio.
TEST_F(Measurements, FloodFiguresAreReported) {
    settings.plan.queriesPerSecond = 200;
    settings.plan.queryPorts = 3;
    pools.push_back(
        std::make_unique<FakeDevicePool>(2 + 3, Answer::Device, 1ms));

    ASSERT_EQ(Run(), peer::ExitSuccess) << err.str();
    EXPECT_EQ(report["device"]["queryPorts"], 3);
    EXPECT_GT(report["device"]["queriesSent"], 0);
    EXPECT_GT(report["device"]["hellosReceived"], 0);
    EXPECT_FALSE(report.contains("ratio"));
}

TEST_F(Measurements, SilentDeviceFailsTheCommand) {
    settings.baselinePort = 7007;
    pools.push_back(std::make_unique<FakeDevicePool>(2, Answer::None, 1ms));
    pools.push_back(std::make_unique<FakeDevicePool>(2, Answer::Reflect, 1ms));

    EXPECT_EQ(Run(), peer::ExitFailure);
    EXPECT_THAT(err.str(), HasSubstr("no answer from the device"));
}

// Only one pool for two runs: opening the baseline finds no more sockets, and the command fails,
// saying it could not open two sockets.
TEST_F(Measurements, SocketsThatCannotOpenFailTheCommand) {
    settings.baselinePort = 7007;
    pools.push_back(std::make_unique<FakeDevicePool>(2, Answer::Device, 1ms));

    EXPECT_EQ(Run(), peer::ExitFailure);
    EXPECT_THAT(err.str(), HasSubstr("cannot open 2 UDP sockets"));
}

// load is a verb of the command line that opens sockets of its own, not
// the tool's channel.
TEST(LoadCommand, IsAVerbThatNeedsNoChannel) {
    // --json sets the output format, and Needs(false) reports that no channel has to be opened for
    // this verb.
    const LoadParse load =
        Parse({DeviceMac, "--target", "10.77.0.11", "--json"});
    ASSERT_TRUE(load.settings);
    EXPECT_FALSE(load.outcome.invocation->command->Needs(false).open);
    EXPECT_EQ(load.outcome.invocation->format, peer::OutputFormat::Json);
}

}  // namespace
}  // namespace perftest
