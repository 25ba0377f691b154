// `namer apply` against a scripted bench of devices: one result per row,
// the exit status, nothing sent by a dry run, and the same results with
// several jobs, each on a channel of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "FakeChannel.h"
#include "RunNamer.h"
#include "tests/support/Datagram.h"
#include "tools/namer/cli/CommandLine.h"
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
    struct Device {
        uint32_t address;
        uint32_t refuse = 0;
        bool silent = false;  // answers queries only
    };
    std::map<uint64_t, Device> devices;
    int settingsCommands = 0;

    FakeChannel::Responder Responder() {
        return [this](const peer::Bytes& bytes, peer::Endpoint,
                      FakeChannel& channel) {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::optional<peer::Message> request =
                peer::DecodeMessage(bytes.data(), bytes.size());
            ASSERT_TRUE(request);
            if (request->command == 2) {
                for (const auto& [mac, device] : devices)
                    channel.Deliver(Hello(mac, device.address),
                                    {device.address, 1069}, 2);
                return;
            }
            if (request->command == 4) ++settingsCommands;
            const auto it = devices.find(*request->Mac());
            if (it == devices.end() || it->second.silent) return;
            Device& device = it->second;
            uint32_t status = 0;
            if (request->command == 4) {
                status = device.refuse;
                if (status == 0)
                    device.address = *peer::DecodeU32(request->Find(35)->value);
            }
            channel.Deliver(Datagram(request->command, 0x80,
                                     {{33, Mac(it->first)}}, status),
                            {device.address, 1069});
        };
    }

private:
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

Outcome RunApply(Bench& bench, const std::string& plan,
                 std::vector<std::string> options) {
    // One file per process: CTest runs the cases of this file side by side.
    const std::string path =
        testing::TempDir() + "/apply-plan-" + std::to_string(getpid()) + ".csv";
    std::ofstream(path) << plan;
    std::vector<std::string> args{"apply", path,        "--wait",
                                  "0.1",   "--timeout", "0.1"};
    args.insert(args.end(), options.begin(), options.end());
    FakeChannel channel;
    channel.responder = bench.Responder();
    channel.interfaces = {BenchLink};
    const peer::ChannelFactory more =
        [&bench](std::string&) -> std::unique_ptr<peer::DatagramChannel> {
        auto own = std::make_unique<FakeChannel>();
        own->responder = bench.Responder();
        own->interfaces = {BenchLink};
        return own;
    };
    return RunNamer(args, channel, more);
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
                                   "no-answer",  "missing", "invalid row",
                                   "invalid row"};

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

class ApplyJobs : public testing::TestWithParam<int> {};

TEST_P(ApplyJobs, OneResultPerRowThenNothingLeftToDo) {
    Bench bench;
    SetUpBench(bench);
    const Outcome first = RunApply(
        bench, PlanText, {"--jobs", std::to_string(GetParam()), "--json"});
    EXPECT_EQ(first.exitCode, peer::ExitFailure);
    const nlohmann::json document = nlohmann::json::parse(first.out);
    ASSERT_EQ(document["rows"].size(), std::size(ResultCases));
    for (size_t i = 0; i < std::size(ResultCases); ++i) {
        EXPECT_EQ(document["rows"][i]["result"], ResultCases[i]) << i;
        EXPECT_EQ(document["rows"][i]["line"], i + 2);
    }
    EXPECT_EQ(document["rows"][2]["status"], "host status 10");
    EXPECT_EQ(document["rows"][2]["statusCode"], 10);
    EXPECT_EQ(document["summary"]["invalid row"], 2);
    EXPECT_NE(first.err.find("no answer from 02:77:00:00:00:04"),
              std::string::npos)
        << first.err;
    EXPECT_EQ(bench.settingsCommands, 3);
    EXPECT_EQ(bench.devices[0x027700000002ull].address, 0x0A4D010Cu);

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

TEST(Apply, DryRunSendsNoSettings) {
    Bench bench;
    SetUpBench(bench);
    const Outcome run = RunApply(
        bench,
        "mac,address\n02:77:00:00:00:02,10.77.1.12\n02:77:00:00:00:01,\n",
        {"--dry-run", "--format", "csv"});
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    EXPECT_EQ(bench.settingsCommands, 0);
    EXPECT_EQ(run.out,
              "\"line\",\"mac\",\"heard_on\",\"result\",\"status\",\"status_"
              "code\",\"address\",\"detail\"\n"
              "\"2\",\"02:77:00:00:00:02\",\"eth0\",\"would-apply\",\"\",\"\","
              "\"10.77.1.12\",\"address 10.77.0.12 -> 10.77.1.12, netmask kept "
              "255.255.0.0, gateway kept 10.77.0.1\"\n"
              "\"3\",\"02:77:00:00:00:01\",\"eth0\",\"unchanged\",\"\",\"\","
              "\"10.77.0.11\",\"10.77.0.11/255.255.0.0 gateway 10.77.0.1\"\n");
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
        EXPECT_EQ(rows[i]["result"], "invalid row") << i;
        EXPECT_EQ(rows[i]["detail"], details[i]) << i;
    }
    EXPECT_EQ(rows[4]["result"], "would-apply");
    EXPECT_EQ(rows[4]["heardOn"], "eth0");
    EXPECT_EQ(rows[4]["changes"][0], nlohmann::json({{"field", "address"},
                                                     {"old", "10.77.0.16"},
                                                     {"new", "10.77.1.60"}}));
    EXPECT_EQ(bench.settingsCommands, 0);
}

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
