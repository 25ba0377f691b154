// The commands end to end against a scripted device: what goes out, what is
// printed, and the exit codes (0 success, 1 refusal or no answer).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "FakeChannel.h"
#include "RunNamer.h"
#include "namer/wire/Scramble.h"
#include "tests/support/Datagram.h"
#include "tools/namer/cli/CommandLine.h"
#include "tools/namer/peer/Presence.h"
#include "tools/namer/peer/ProtocolNames.h"

namespace {

using peertest::FakeChannel;
using peertest::Outcome;
using peertest::RunNamer;
using testwire::Datagram;
using testwire::Mac;
using testwire::Text;
using testwire::U32;

constexpr uint64_t DeviceMac = 0x027700000001ull;
const peer::Endpoint DeviceEndpoint{0x0A4D000Au, 1069};

testwire::Bytes Hello(uint64_t mac, uint32_t address, const std::string& name,
                      const std::string& text37) {
    return Datagram(1, 0,
                    {{33, Mac(mac)},
                     {34, Text(name)},
                     {35, U32(address)},
                     {32, {5, 1}},
                     {37, Text(text37)},
                     {43, testwire::Hex("04687474705000")}});  // http=80
}

// A device that answers every command with `status` and, for command 10,
// with the stored records it was asked for; queries get a hello.
class ScriptedDevice {
public:
    // The responder lambda captures `this`, so it is installed here and the object is never
    // copied; every datagram namer sends through `channel` then reaches this device.
    ScriptedDevice() { channel.responder = Responder(); }
    ScriptedDevice(const ScriptedDevice&) =
        delete;  // the channel's responder points here
    ScriptedDevice& operator=(const ScriptedDevice&) = delete;

    // Runs namer with `args` against this device alone.
    Outcome Run(std::vector<std::string> args) {
        // RunNamer runs the command line with `args` over this device's channel and returns the
        // exit code together with everything written to stdout and stderr.
        return RunNamer(std::move(args), channel);
    }

    // The peer has eth0 at 10.77.0.1/16, where the device is heard (a new
    // address is probed there, which a fake channel answers).
    void OnEth0() {
        // Interface index 2, named eth0, carries one address and netmask pair; set-ip probes a new
        // address on the interface whose subnet holds it, which is why SetIpCommand expects
        // `probed[0].interfaceName` to be "eth0".
        channel.interfaces = {
            {2, "eth0", true, true, {{0x0A4D0001u, 0xFFFF0000u}}}};
        // Hellos are then delivered on index 2, the same interface, so namer hears the device
        // where its subnet lies instead of on AnyInterface.
        heardOn = 2;
    }

    // namer's only path to the device: what namer sends lands in `sent` and is handed to the
    // responder, and what the device answers is queued with Deliver.
    FakeChannel channel;
    // The status returned to every command other than 0 once `firstStatuses` is empty; a ping
    // (command 0) is always answered with 0, and a query (command 2) gets a hello, not a status.
    uint32_t status = 0;
    // Answered, one each, before `status` to commands other than 0 and 2.
    std::deque<uint32_t> firstStatuses;
    // Every decoded request in send order, including those that `others` keeps the device silent
    // on; tests count and inspect these.
    std::vector<peer::Message> requests;
    // Set to a new address in set-ip tests so the confirming ping's answer seems to come from
    // where the device moved; all other answers still come from DeviceEndpoint.
    peer::Endpoint pingsFrom =
        DeviceEndpoint;  // where its answers to pings come from
    // Other hosts on the link: they see each request before the device
    // answers it; true keeps the device silent on it.
    std::function<bool(const peer::Message&, FakeChannel&)> others;
    // With the default AnyInterface no interface is named on delivery.
    unsigned heardOn = peer::AnyInterface;  // where its hellos arrive

    // Per request: decode and record it, let `others` act, answer a query with a hello, otherwise
    // answer with the same command, echoed records and a status.
    FakeChannel::Responder Responder() {
        return [this](const peer::Bytes& bytes, peer::Endpoint,
                      FakeChannel& channel) {
            // ASSERT_TRUE inside a void lambda fails the test and returns at once, so a datagram
            // namer sent that does not decode is neither recorded nor answered.
            const std::optional<peer::Message> request =
                peer::DecodeMessage(bytes.data(), bytes.size());
            ASSERT_TRUE(request);
            // Recorded before `others` runs, so requests that `others` swallows still count in the
            // tests' request checks.
            requests.push_back(*request);
            // `others` may deliver its own datagrams first, which namer then reads before the
            // device's answer; returning true leaves the device silent.
            if (others && others(*request, channel)) return;
            // Command 2 is the discovery query: the device answers with a hello from
            // DeviceEndpoint on `heardOn` and sends no status.
            if (request->command == 2) {
                channel.Deliver(
                    Hello(DeviceMac, DeviceEndpoint.address, "eth0", "abc"),
                    DeviceEndpoint, heardOn);
                return;
            }
            std::vector<testwire::Rec> records;
            // Only a command 10 without flag 0x20 echoes records, and of the asked types only 37
            // is held (value "abc"); an asked 99 gets nothing back, which is how "not held by the
            // device" arises. Repeated asks for 37 are answered once each.
            if (request->command == 10 && !(request->flags & 0x20))
                for (const peer::WireRecord& asked : request->records)
                    if (asked.type == 37) records.push_back({37, Text("abc")});
            // Record 33 with the device's hardware address ends every answer; get's "mac" is read
            // from it.
            records.push_back({33, Mac(DeviceMac)});
            // Worked example: with firstStatuses {11, 11} and status 0, the first two non-ping
            // commands get 11 and the third gets 0, while pings get 0 throughout.
            uint32_t answer = request->command == 0 ? 0 : status;
            if (request->command != 0 && !firstStatuses.empty()) {
                answer = firstStatuses.front();
                firstStatuses.pop_front();
            }
            // The answer sets 0x80 and keeps the request's 0x20 bit, so a supports answer is
            // marked the same way as the request; pings are answered from `pingsFrom`, everything
            // else from DeviceEndpoint.
            channel.Deliver(
                Datagram(request->command,
                         static_cast<uint8_t>(0x80 | (request->flags & 0x20)),
                         records, answer),
                request->command == 0 ? pingsFrom : DeviceEndpoint);
        };
    }
};

const std::string MacText = "02:77:00:00:00:01";

// The responder answers each send and delivers device ...02 before ...01, yet the table lists
// ...01 first, so rows are sorted by hardware address and not by arrival. Columns are padded to
// the widest value plus two spaces, and SUBNET and HEARD-ON show "-" because the channel has no
// interfaces and the hellos name none.
TEST(DiscoverCommand, AlignedTableSortedByHardwareAddress) {
    FakeChannel channel;
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        ch.Deliver(Hello(0x027700000002ull, 0x0A4D000Bu, "eth0", "second"),
                   {0x0A4D000Bu, 1069});
        ch.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "first"),
                   DeviceEndpoint);
    };
    const Outcome run = RunNamer({"discover"}, channel);
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    EXPECT_EQ(run.out,
              "MAC                ADDRESS     SUBNET  HEARD-ON  NAME  "
              "TYPE  TEXT37  TEXT38  TEXT39  TEXT40  SERVICES\n"
              "02:77:00:00:00:01  10.77.0.10  -       -         eth0  5/1 "
              "  first   -       -       -       http=80\n"
              "02:77:00:00:00:02  10.77.0.11  -       -         eth0  5/1 "
              "  second  -       -       -       http=80\n");
}

// JSON output is a version 2 object whose "devices" array holds one entry per hardware address
// heard.
TEST(DiscoverCommand, JsonArrayAndNoAnswerExitsOne) {
    FakeChannel channel;
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        ch.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "first"),
                   DeviceEndpoint);
    };
    const Outcome run = RunNamer({"discover", "--json"}, channel);
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["version"], 2);
    EXPECT_EQ(document["command"], "discover");
    const nlohmann::json& list = document["devices"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["mac"], MacText);
    EXPECT_EQ(list[0]["text37"], "first");

    // A channel with no responder hears nothing: the exit code is 1, the JSON still carries an
    // empty devices array on stdout, and the reason goes to stderr only.
    FakeChannel empty;
    const Outcome none = RunNamer({"discover", "--json"}, empty);
    EXPECT_EQ(none.exitCode, peer::ExitFailure);
    EXPECT_EQ(nlohmann::json::parse(none.out)["devices"],
              nlohmann::json::array());
    EXPECT_EQ(none.err, "namer: no device answered\n");
}

TEST(DiscoverCommand, TwoDevicesWithOneAddressAreFlagged) {
    FakeChannel channel;
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        ch.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "first"),
                   DeviceEndpoint);
        ch.Deliver(Hello(0x027700000002ull, 0x0A4D000Au, "eth0", "second"),
                   DeviceEndpoint);
        ch.Deliver(Hello(0x027700000003ull, 0x0A4D000Cu, "eth0", "third"),
                   {0x0A4D000Cu, 1069});
    };
    const Outcome json = RunNamer({"discover", "--json"}, channel);
    const nlohmann::json devices = nlohmann::json::parse(json.out)["devices"];
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]["duplicate"], true);
    EXPECT_EQ(devices[1]["duplicate"], true);
    EXPECT_EQ(devices[2]["duplicate"], false);
    EXPECT_EQ(json.err,
              "namer: warning: 10.77.0.10 is reported by 02:77:00:00:00:01 "
              "02:77:00:00:00:02\n");
    // The second run reuses the channel, whose responder answers the new query again. In the table
    // the flag takes the place of one space of padding after the address.
    const Outcome table = RunNamer({"discover"}, channel);
    EXPECT_NE(table.out.find("02:77:00:00:00:02  10.77.0.10 DUPLICATE  "),
              std::string::npos)
        << table.out;
}

// Hellos that cannot all be the device's: a host that answers a query at
// once for a device's hardware address, and the device after its delay.
const peer::Endpoint ImpostorEndpoint{0x0A4D0042u, 1069};  // 10.77.0.66

// A hello naming static settings for `address` (10.77.0.0/16).
testwire::Bytes StaticHello(uint64_t mac, uint32_t address) {
    // This hello carries record 36 (the static settings holding `address`) in place of the type,
    // text and services records of Hello; the cases below compare that address with the sender's.
    return Datagram(1, 0,
                    {{33, Mac(mac)},
                     {34, Text("eth0")},
                     {35, U32(address)},
                     {36, testwire::Hex("00 0000FFFF 01004D0A 00000000 00")}});
}

// One scripted answer to a discover query and what namer must make of it.
struct ConflictCase {
    const char* name;
    // Who answers the query: (hello, sender, interface).
    std::vector<std::tuple<testwire::Bytes, peer::Endpoint, unsigned>> hellos;
    // The "conflict" value expected on every device entry in the JSON output, whatever the number
    // of entries.
    bool conflict;
    std::string warning;  // on stderr, "" for none
};

class DiscoverConflicts : public testing::TestWithParam<ConflictCase> {};

TEST_P(DiscoverConflicts, FlaggedInEveryFormatAndWarned) {
    const ConflictCase& c = GetParam();
    FakeChannel channel;
    channel.interfaces = {
        {2, "eth0", true, true, {{0x0A4D0001u, 0xFFFF0000u}}},
        {3, "eth1", true, true, {{0xC0A80A01u, 0xFFFFFF00u}}}};
    bool answered = false;  // one interface's query is enough
    // `c` is captured by reference and outlives the run, since GetParam's value lasts for the
    // whole test.
    channel.responder = [&](const peer::Bytes&, peer::Endpoint,
                            FakeChannel& ch) {
        // The first datagram namer sends gets the whole scripted set of hellos; later sends, such
        // as the query on the second interface, get nothing.
        if (answered) return;
        answered = true;
        for (const auto& [hello, from, via] : c.hellos)
            ch.Deliver(hello, from, via);
    };
    const Outcome json = RunNamer({"discover", "--json"}, channel);
    EXPECT_EQ(json.exitCode, peer::ExitSuccess);
    const nlohmann::json devices = nlohmann::json::parse(json.out)["devices"];
    ASSERT_FALSE(devices.empty());
    // Every entry must agree with the case, so a case with one hardware address from two senders
    // cannot pass with only one of its entries flagged.
    for (const nlohmann::json& device : devices)
        EXPECT_EQ(device["conflict"], c.conflict) << device;
    // Cases without a conflict must leave stderr empty, so no warning may be printed for them
    // either.
    if (c.warning.empty())
        EXPECT_EQ(json.err, "");
    else
        EXPECT_EQ(json.err, "namer: warning: " + c.warning + "\n");
}

// A conflict exists when one hardware address is claimed by two senders (even with the same named
// address) or when a single hello names a static address other than its sender's. The same sender
// heard twice, even on eth0 and eth1, is not one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoverConflicts,
    testing::ValuesIn(std::vector<ConflictCase>{
        {"ImpostorFirstThenTheDevice",
         {{StaticHello(DeviceMac, 0x0A4D000Au), ImpostorEndpoint, 2},
          {StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint, 2}},
         true,
         "02:77:00:00:00:01 is claimed by two senders, 10.77.0.66 and "
         "10.77.0.10 on eth0; one of them is not the device"},
        {"TwoSendersEachWithItsOwnAddress",
         {{StaticHello(DeviceMac, 0x0A4D0042u), ImpostorEndpoint, 2},
          {StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint, 2}},
         true,
         "02:77:00:00:00:01 is claimed by two senders, 10.77.0.66 and "
         "10.77.0.10 on eth0; one of them is not the device"},
        {"HelloNamingAnotherStaticAddress",
         {{StaticHello(DeviceMac, 0x0A4D000Au), ImpostorEndpoint, 2}},
         true,
         "the hello of 02:77:00:00:00:01 came from 10.77.0.66 but names the "
         "static address 10.77.0.10 on eth0; one of them is not the device"},
        {"OneDeviceOnTwoInterfacesFromOneSender",
         {{StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint, 2},
          {StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint, 3}},
         false,
         ""},
        {"TheDeviceTwice",
         {{StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint, 2},
          {StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint, 2}},
         false,
         ""},
    }),
    [](const testing::TestParamInfo<ConflictCase>& info) {
        // The case name becomes the test name, so it must be a valid, unique identifier.
        return info.param.name;
    });

TEST(DiscoverCommand, ConflictMarkedInTheTableAndCsv) {
    FakeChannel channel;
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        ch.Deliver(StaticHello(DeviceMac, 0x0A4D0042u), ImpostorEndpoint);
        ch.Deliver(StaticHello(DeviceMac, 0x0A4D000Au), DeviceEndpoint);
    };
    const Outcome table = RunNamer({"discover"}, channel);
    // rfind with position 0 tests that the output starts with the header "MAC".
    EXPECT_EQ(table.out.rfind("MAC", 0), 0u);
    EXPECT_NE(table.out.find("\n02:77:00:00:00:01 CONFLICT  10.77.0.66"),
              std::string::npos)
        << table.out;
    const Outcome csv = RunNamer({"discover", "--format", "csv"}, channel);
    // The last 15 characters are the two final fields: `"false"` (7) + comma (1) + `"true"` (6) +
    // newline (1) = 15, that is, duplicate is false and conflict is true.
    EXPECT_EQ(csv.out.substr(csv.out.size() - 15), "\"false\",\"true\"\n")
        << csv.out;
}

// set-ip and action with credentials to a device an impostor answers for:
// nothing with credentials leaves, and the refusal names both senders.
struct ImpostorCase {
    const char* name;
    std::vector<std::string> args;
};

class CredentialsToImpostor : public testing::TestWithParam<ImpostorCase> {};

// The impostor's hello is delivered in reply to namer's query before the device's own, and
// `others` returns false so the device answers too; namer therefore hears two senders for one
// hardware address.
TEST_P(CredentialsToImpostor, NothingSentAndBothSendersNamed) {
    ScriptedDevice device;
    device.others = [](const peer::Message& request, FakeChannel& ch) {
        if (request.command == 2)  // the impostor answers first
            ch.Deliver(StaticHello(DeviceMac, 0x0A4D0042u), ImpostorEndpoint);
        return false;
    };
    const Outcome run = device.Run(GetParam().args);
    EXPECT_EQ(run.exitCode, peer::ExitFailure);
    // No request may hold record 2, the record that carries the scrambled user and password in
    // set-ip, the discovery query included.
    for (const peer::Message& request : device.requests)
        EXPECT_FALSE(request.Find(2))
            << "credentials sent, command " << int(request.command);
    // The refusal names both senders in the order they answered and ends with "nothing sent"; the
    // exit code is 1.
    EXPECT_EQ(run.err,
              "namer: 02:77:00:00:00:01 is claimed by two senders, 10.77.0.66 "
              "and 10.77.0.10: one of them is not the device; nothing sent\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CredentialsToImpostor,
    testing::ValuesIn(std::vector<ImpostorCase>{
        {"SetIp",
         {"set-ip", MacText, "--address", "10.77.0.20", "--netmask",
          "255.255.0.0", "--user", "admin", "--password", "lab-secret"}},
        {"Action",
         {"action", MacText, "--user", "admin", "--password", "lab-secret"}},
    }),
    [](const testing::TestParamInfo<ImpostorCase>& info) {
        return info.param.name;
    });

// The same hello twice: each one is reported per round, and the second is marked "already found"
// instead of being added again. The query line tells the broadcast address and how many devices
// namer already knew, here 0.
TEST(DiscoverCommand, VerboseReportsEachQueryAndHello) {
    FakeChannel channel;
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        ch.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "first"),
                   DeviceEndpoint);
        ch.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "first"),
                   DeviceEndpoint);
    };
    const Outcome run = RunNamer({"discover", "--verbose", "--json"}, channel);
    EXPECT_EQ(run.err,
              "namer: round 1: query sent to 255.255.255.255 naming 0 known "
              "device(s)\n"
              "namer: round 1: hello from 02:77:00:00:00:01 (10.77.0.10)\n"
              "namer: round 1: hello from 02:77:00:00:00:01 (10.77.0.10), "
              "already found\n");
}

// Dropped datagrams may be missing devices: said whenever there were any,
// and with --verbose also when there were none.
struct DropCase {
    // The channel's receive-drop counter; nullopt means the count is not known.
    const char* name;
    std::optional<uint64_t> dropped;
    // Whether --verbose is given, which adds the query line and reports a zero count.
    bool verbose;
    // What must appear on stderr between the verbose query line and the closing no-answer line.
    const char* err;
};

class DiscoverDrops : public testing::TestWithParam<DropCase> {};

// The channel has no responder, so every run ends with "no device answered"; the test splits
// stderr into that tail and what comes before it.
TEST_P(DiscoverDrops, ReportedOnStandardError) {
    FakeChannel channel;
    channel.dropped = GetParam().dropped;
    std::vector<std::string> args{"discover", "--json"};
    if (GetParam().verbose) args.push_back("--verbose");
    const Outcome run = RunNamer(args, channel);
    const std::string none = "namer: no device answered\n";
    // Guards the substr calls below, which would throw if stderr were shorter than the tail.
    ASSERT_GE(run.err.size(), none.size());
    EXPECT_EQ(run.err.substr(run.err.size() - none.size()), none);
    const std::string before = run.err.substr(0, run.err.size() - none.size());
    const std::string query =
        "namer: round 1: query sent to 255.255.255.255 naming 0 known "
        "device(s)\n";
    EXPECT_EQ(before, (GetParam().verbose ? query : "") + GetParam().err);
}

// Three drops warn even without --verbose and suggest a second round; zero drops are silent unless
// verbose; an unknown counter prints nothing even with --verbose.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoverDrops,
    testing::ValuesIn(std::vector<DropCase>{
        {"SomeDropped", 3, false,
         "namer: 3 datagram(s) dropped by full receive buffers; devices may be "
         "missing (a second round finds "
         "them: --rounds 2)\n"},
        {"NoneDropped", 0, false, ""},
        {"NoneDroppedVerbose", 0, true,
         "namer: 0 datagram(s) dropped by full receive buffers\n"},
        {"CounterUnknownVerbose", std::nullopt, true, ""},
    }),
    [](const testing::TestParamInfo<DropCase>& info) {
        return info.param.name;
    });

// get sends a single command 10 request and prints each asked record by name, then the status.
TEST(GetCommand, PrintsTheAskedRecordsAndTheStatusByName) {
    ScriptedDevice device;
    const Outcome ok = device.Run({"get", MacText, "text37"});
    EXPECT_EQ(ok.exitCode, peer::ExitSuccess);
    EXPECT_EQ(
        ok.out,
        "text37: \"abc\"\nstatus: ok\n");  // the added record 33 is not shown
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0].command, 10u);
    // Two records: the added record 33 first, then the asked type 37 with an empty value, since a
    // get only asks and does not set.
    ASSERT_EQ(device.requests[0].records.size(), 2u);
    EXPECT_EQ(device.requests[0].records[1].type, 37);
    EXPECT_TRUE(device.requests[0].records[1].value.empty());
}

// A device counts the request's own record 33 as unknown, so its status is
// StatusUnknownRecord whenever it is addressed; the records decide, and a
// get that got them all is ok.
struct GetCase {
    // Case fields: the types given on the command line after the MAC, the device's status, and the
    // expected exit code and exact stdout.
    const char* name;
    std::vector<std::string> types;
    uint32_t status;
    int exitCode;
    const char* out;
};

class GetOutcome : public testing::TestWithParam<GetCase> {};

// The device's status is judged together with the records it returned: status 9 is overridden to
// ok when every asked record came back.
TEST_P(GetOutcome, JudgedByTheRecordsReturned) {
    ScriptedDevice device;
    device.status = GetParam().status;
    std::vector<std::string> args{"get", MacText};
    args.insert(args.end(), GetParam().types.begin(), GetParam().types.end());
    const Outcome run = device.Run(args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_EQ(run.out, GetParam().out);
}

// Status 9 with every record returned prints ok and exits 0. "99" asked twice gives a single "not
// held" line and exit 1. "mac" is answered from the record 33 that the device always adds. Status
// 2 is kept even though the record came back.
INSTANTIATE_TEST_SUITE_P(Cases, GetOutcome,
                         testing::ValuesIn(std::vector<GetCase>{
                             {"AllReturnedStatusOk",
                              {"text37"},
                              0,
                              0,
                              "text37: \"abc\"\nstatus: ok\n"},
                             {"AllReturnedUnknownRecord",
                              {"text37"},
                              9,
                              0,
                              "text37: \"abc\"\nstatus: ok\n"},
                             {"OneMissing",
                              {"text37", "99", "99"},
                              9,
                              1,
                              "text37: \"abc\"\nrecord 99: not held by the "
                              "device\nstatus: unknown record\n"},
                             {"AddressRecordAskedFor",
                              {"mac"},
                              9,
                              0,
                              "mac: 02:77:00:00:00:01\nstatus: ok\n"},
                             {"NotServed",
                              {"text37"},
                              2,
                              1,
                              "text37: \"abc\"\nstatus: not supported\n"},
                         }),
                         [](const testing::TestParamInfo<GetCase>& info) {
                             return info.param.name;
                         });

TEST(SetIpCommand, KeepsTheCurrentNameAndSendsScrambledCredentials) {
    ScriptedDevice device;
    device.OnEth0();
    device.pingsFrom =
        peer::Endpoint{0x0A4D0032u, 1069};  // it took the new address
    const Outcome run = device.Run(
        {"set-ip", MacText, "--address", "10.77.0.50", "--netmask",
         "255.255.0.0", "--user", "admin", "--password", "lab-secret"});
    EXPECT_EQ(run.exitCode, peer::ExitSuccess) << run.err;
    EXPECT_EQ(
        run.out,
        "name: \"eth0\" (kept)\nsettings: address 10.77.0.10 -> "
        "10.77.0.50, netmask unknown -> 255.255.0.0, gateway unknown -> "
        "0.0.0.0, settings text unknown -> \"\"\nstatus: ok\napplied: seen at "
        "10.77.0.50\n");
    ASSERT_EQ(device.channel.probed.size(), 1u);
    EXPECT_EQ(device.channel.probed[0].interfaceName, "eth0");
    // Three requests in this order: query (2), set (4) and ping (0).
    ASSERT_EQ(device.requests.size(), 3u);
    EXPECT_EQ(device.requests[0].command, 2u);  // a query to learn the name
    EXPECT_EQ(device.requests[2].command,
              0u);  // a ping to see it at its new address
    const peer::Message& set = device.requests[1];
    EXPECT_EQ(set.command, 4u);
    ASSERT_TRUE(set.Find(34));
    EXPECT_EQ(set.Find(34)->value, Text("eth0"));
    EXPECT_EQ(set.Find(35)->value, U32(0x0A4D0032u));
    EXPECT_EQ(set.Find(36)->value,
              testwire::Hex("00 0000FFFF 00000000 00000000 00"));
    // Record 2 holds two scrambled strings that descramble to the texts.
    const peer::WireRecord* credentials = set.Find(2);
    ASSERT_TRUE(credentials);
    // Layout: v[0] is the length n of the scrambled user, v[1..n] is the user, v[n+1] is the
    // length of the scrambled password, and the rest is the password. The check below ties that
    // length byte to the bytes remaining.
    const peer::Bytes& v = credentials->value;
    const std::string user(v.begin() + 1, v.begin() + 1 + v[0]);
    const std::string password(v.begin() + 2 + v[0], v.end());
    EXPECT_EQ(v[1 + v[0]], password.size());
    // Descramble writes a NUL-ended string into the 64-byte buffer, which EXPECT_STREQ then
    // compares.
    char plain[64];
    Descramble(user.c_str(), plain, sizeof plain);
    EXPECT_STREQ(plain, "admin");
    Descramble(password.c_str(), plain, sizeof plain);
    EXPECT_STREQ(plain, "lab-secret");
    // The plain password must not appear anywhere in the raw record bytes.
    EXPECT_EQ(std::string(credentials->value.begin(), credentials->value.end())
                  .find("lab-secret"),
              std::string::npos);
}

// set-ip refuses, before sending anything, an address the peer's safety
// rules do not give, and a kept gateway outside the new subnet.
struct SetIpRefusalCase {
    // The address settings appended to a set-ip that already has --name, and the reason expected
    // on stderr before "; nothing sent".
    const char* name;
    std::vector<std::string> settings;
    std::string err;
};

class SetIpRefusals : public testing::TestWithParam<SetIpRefusalCase> {};

TEST_P(SetIpRefusals, ExitTwoAndNothingSent) {
    ScriptedDevice device;
    device.OnEth0();
    device.channel.arpHolders[0x0A4D0063u] = {0x02AA00000009ull};
    device.others = [](const peer::Message& request, FakeChannel& ch) {
        if (request.command == 2)  // another device at 10.77.0.30
            ch.Deliver(StaticHello(0x027700000002ull, 0x0A4D001Eu),
                       peer::Endpoint{0x0A4D001Eu, 1069}, 2);
        return false;
    };
    std::vector<std::string> args{"set-ip", MacText, "--name", "eth0"};
    args.insert(args.end(), GetParam().settings.begin(),
                GetParam().settings.end());
    const Outcome run = device.Run(args);
    // The device itself still answers, so only the local checks can refuse; the exit code is
    // ExitUsage, not ExitFailure.
    EXPECT_EQ(run.exitCode, peer::ExitUsage);
    EXPECT_EQ(run.err, "namer: set-ip: " + GetParam().err + "; nothing sent\n");
    // Queries may still go out; only a set-ip request (command 4) is forbidden.
    for (const peer::Message& request : device.requests)
        EXPECT_NE(request.command, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetIpRefusals,
    testing::ValuesIn(std::vector<SetIpRefusalCase>{
        {"ThisHostsAddress",
         {"--address", "10.77.0.1", "--netmask", "255.255.0.0"},
         "10.77.0.1 is an address of this host (eth0)"},
        {"AnotherDevicesAddress",
         {"--address", "10.77.0.30", "--netmask", "255.255.0.0"},
         "10.77.0.30 is the address of device 02:77:00:00:00:02"},
        {"AnsweringArp",
         {"--address", "10.77.0.99", "--netmask", "255.255.0.0"},
         "10.77.0.99 answers ARP on eth0 (from 02:aa:00:00:00:09): another "
         "host holds it"},
    }),
    [](const testing::TestParamInfo<SetIpRefusalCase>& info) {
        return info.param.name;
    });

// The look for the device at its new address: only an answer naming it,
// from that address, with no other sender answering for it, confirms.
struct ConfirmCase {
    // The answers to each confirming ping and the last stdout line and stderr expected from them.
    const char* name;
    // Answers to each ping: (hardware address named, sender).
    std::vector<std::pair<uint64_t, uint32_t>> answers;
    std::string result;  // the last line printed
    std::string err;
};

class SetIpConfirmation : public testing::TestWithParam<ConfirmCase> {};

// `others` swallows every ping (command 0) and delivers the case's answers instead; other commands
// fall through to the device, so the set itself is accepted with status 0.
TEST_P(SetIpConfirmation, OnlyTheDeviceAtItsNewAddress) {
    const ConfirmCase& c = GetParam();
    ScriptedDevice device;
    device.OnEth0();
    device.others = [&](const peer::Message& request, FakeChannel& ch) {
        if (request.command != 0) return false;
        for (const auto& [mac, from] : c.answers)
            ch.Deliver(Datagram(0, 0x80, {{33, Mac(mac)}}),
                       peer::Endpoint{from, 1069});
        return true;  // these are all the answers
    };
    const Outcome run =
        device.Run({"set-ip", MacText, "--address", "10.77.0.50", "--netmask",
                    "255.255.0.0", "--name", "eth0", "--wait", "0.3"});
    // Exit 0 in every case: an unconfirmed change is still accepted and only shows in the last
    // line.
    EXPECT_EQ(run.exitCode, peer::ExitSuccess) << run.err;
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
              c.result + "\n");
    EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetIpConfirmation,
    testing::ValuesIn(std::vector<ConfirmCase>{
        {"FromTheNewAddress",
         {{DeviceMac, 0x0A4D0032u}},
         "applied: seen at 10.77.0.50",
         ""},
        {"AnotherSenderAnswersToo",
         {{DeviceMac, 0x0A4D0032u}, {DeviceMac, 0x0A4D0042u}},
         "accepted, not yet seen at 10.77.0.50",
         "namer: 02:77:00:00:00:01 answered from 10.77.0.50 and from "
         "10.77.0.66: one of them is not the device; not confirmed\n"},
        {"NamingAnotherDevice",
         {{0x027700000009ull, 0x0A4D0032u}},
         "accepted, not yet seen at 10.77.0.50",
         ""},
        {"FromTheOldAddressOnly",
         {{DeviceMac, 0x0A4D000Au}},
         "accepted, not yet seen at 10.77.0.50",
         ""},
    }),
    [](const testing::TestParamInfo<ConfirmCase>& info) {
        return info.param.name;
    });

// With --dhcp the set has no address record 35 and its record 36 begins with byte 1. Status 13 is
// printed as "host status 13" and exits 1.
TEST(SetIpCommand, RefusalExitsOneWithTheStatus) {
    ScriptedDevice device;
    device.status = 13;  // a host's own refusal code
    const Outcome run =
        device.Run({"set-ip", MacText, "--dhcp", "--name", "eth0", "--user",
                    "admin", "--password", "x"});
    EXPECT_EQ(run.exitCode, peer::ExitFailure);
    EXPECT_EQ(run.out, "status: host status 13\n");
    // No confirming ping follows a refused set.
    ASSERT_EQ(device.requests.size(),
              2u);  // a query to learn where it is, the settings
    EXPECT_FALSE(device.requests[1].Find(35));
    EXPECT_EQ(device.requests[1].Find(36)->value[0], 1);
}

// --notify sends command 5 after the query, without the name record 34 or the credentials record
// 2, so neither --name nor a name from the hello is needed.
TEST(SetIpCommand, NotifyVariantNeedsNoName) {
    ScriptedDevice device;
    const Outcome run = device.Run({"set-ip", MacText, "--dhcp", "--notify"});
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    ASSERT_EQ(device.requests.size(), 2u);
    EXPECT_EQ(device.requests[1].command, 5u);
    EXPECT_FALSE(device.requests[1].Find(34));
    EXPECT_FALSE(device.requests[1].Find(2));
}

// Three failures with exit 1: a silent channel with only the query sent; a hello without record 34
// and no --name; and --name with --target where the target does not answer.
TEST(SetIpCommand, UnknownNameAndNoAnswerExitOne) {
    FakeChannel silent;
    const Outcome run =
        RunNamer({"set-ip", MacText, "--dhcp", "--timeout", "0.1"}, silent);
    EXPECT_EQ(run.exitCode, peer::ExitFailure);
    EXPECT_EQ(run.err,
              "namer: 02:77:00:00:00:01 did not answer a discovery query\n");
    ASSERT_EQ(silent.sent.size(), 1u);  // only the query

    // A hello carrying only record 33 answers the query but gives no current name.
    FakeChannel nameless;
    nameless.responder = [](const peer::Bytes&, peer::Endpoint,
                            FakeChannel& ch) {
        ch.Deliver(Datagram(1, 0, {{33, Mac(DeviceMac)}}), DeviceEndpoint);
    };
    const Outcome unnamed = RunNamer({"set-ip", MacText, "--dhcp"}, nameless);
    EXPECT_EQ(unnamed.exitCode, peer::ExitFailure);
    EXPECT_EQ(
        unnamed.err,
        "namer: 02:77:00:00:00:01 did not say its current name; give --name\n");

    // With --name and --target given, no query is needed, and the error names the target address.
    FakeChannel stillSilent;
    const Outcome named = RunNamer({"set-ip", MacText, "--dhcp", "--name",
                                    "eth0", "--target", "10.77.0.10"},
                                   stillSilent);
    EXPECT_EQ(named.exitCode, peer::ExitFailure);
    EXPECT_EQ(named.err,
              "namer: no answer from 02:77:00:00:00:01 via 10.77.0.10\n");
}

// A command, the device's status, the command number and 0x20 flag expected on namer's last
// request, and the exit code and output. A null `out` skips the stdout check.
struct HostCase {
    const char* name;
    std::vector<std::string> args;
    uint32_t status;
    uint32_t command;
    bool supportFlag;
    int exitCode;
    const char* out;
};

class HostCommands : public testing::TestWithParam<HostCase> {};

// The last request is checked because action with credentials first sends a query to learn where
// the device is.
TEST_P(HostCommands, StatusByNameAndExitCode) {
    const HostCase& c = GetParam();
    ScriptedDevice device;
    device.status = c.status;
    const Outcome run = device.Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.out) {
        EXPECT_EQ(run.out, c.out);
    }
    ASSERT_FALSE(
        device.requests
            .empty());  // action with credentials asks where the device is first
    EXPECT_EQ(device.requests.back().command, c.command);
    EXPECT_EQ((device.requests.back().flags & 0x20) != 0, c.supportFlag);
}

// supports sends the asked command with flag 0x20, mapping "set-ip" to 4 and taking numbers as
// given; 11 is named boot-action and status 8 reads "only during boot-up". Ping's output holds a
// measured time, so it is left unchecked.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostCommands,
    testing::ValuesIn(std::vector<HostCase>{
        {"StatusOk", {"status", MacText}, 0, 7, false, 0, "status: ok\n"},
        {"StatusNotSupported",
         {"status", MacText},
         2,
         7,
         false,
         1,
         "status: not supported\n"},
        {"ActionNoCredentials",
         {"action", MacText},
         5,
         9,
         false,
         1,
         "status: no credentials\n"},
        {"ActionAccepted",
         {"action", MacText, "--user", "a", "--password", "b"},
         0,
         9,
         false,
         0,
         "status: ok\n"},
        {"SupportsSetIp",
         {"supports", MacText, "set-ip"},
         0,
         4,
         true,
         0,
         "set-ip (4): supported\n"},
        {"SupportsBootAction",
         {"supports", MacText, "11"},
         8,
         11,
         true,
         1,
         "boot-action (11): only during boot-up\n"},
        {"SupportsUserCommand",
         {"supports", MacText, "64"},
         2,
         64,
         true,
         1,
         "64: not supported\n"},
        {"Ping", {"ping", MacText}, 0, 0, false, 0, nullptr},
    }),
    [](const testing::TestParamInfo<HostCase>& info) {
        return info.param.name;
    });

// A device whose credential checks pause answers 11 without checking:
// requests with credentials are sent again within their time, others not.
struct BusyCase {
    // The statuses answered once each before `status`, the expected outcome, whether the pause
    // note appears on stderr, and bounds on how many times the final command was sent.
    const char* name;
    std::vector<std::string> args;
    std::vector<uint32_t> firstStatuses;  // then `status` for good
    uint32_t status;
    int exitCode;
    const char* out;
    bool noted;                 // the pause is explained on stderr
    size_t minSends, maxSends;  // of the command itself
};

class BusyDevice : public testing::TestWithParam<BusyCase> {};

// `firstStatuses` feeds the device's queue; sends are counted as requests whose command equals
// that of namer's last request, so the query before a set-ip is not counted.
TEST_P(BusyDevice, CredentialsRetriedWithinTheirTime) {
    const BusyCase& c = GetParam();
    ScriptedDevice device;
    device.firstStatuses.assign(c.firstStatuses.begin(), c.firstStatuses.end());
    device.status = c.status;
    const Outcome run = device.Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(
        run.err.find("credential checks paused on the device (too many "
                     "failed attempts); try again later") != std::string::npos,
        c.noted)
        << run.err;
    const uint32_t command = device.requests.back().command;
    const size_t sends = static_cast<size_t>(std::count_if(
        device.requests.begin(), device.requests.end(),
        [&](const peer::Message& m) { return m.command == command; }));
    EXPECT_GE(sends, c.minSends);
    EXPECT_LE(sends, c.maxSends);
}

// Credentials appended to the busy cases; the retry rules apply only when they are present.
const std::vector<std::string> WithCredentials = {"--user", "admin",
                                                  "--password", "x"};

// Appends `more` to a copy of `args`; for example Args({"action", MacText}, WithCredentials) gives
// six arguments. In the busy cases, status 11 is retried only with credentials: {11, 11} then 0
// gives exactly 3 sends, while an always-busy device is sent to between 2 and 6 times and fails
// with the pause note.
std::vector<std::string> Args(std::vector<std::string> args,
                              const std::vector<std::string>& more = {}) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Budget: one attempt of 1 s, pauses of at least 200 ms: at most 6 sends.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusyDevice,
    testing::ValuesIn(std::vector<BusyCase>{
        {"SetIpBusyTwiceThenOk",
         Args({"set-ip", MacText, "--dhcp", "--name", "eth0", "--timeout", "2"},
              WithCredentials),
         {11, 11},
         0,
         0,
         "status: ok\n",
         false,
         3,
         3},
        {"SetIpAlwaysBusy",
         Args({"set-ip", MacText, "--dhcp", "--name", "eth0"}, WithCredentials),
         {},
         11,
         1,
         "status: host status 11: credential checks paused on the device after "
         "failed attempts: try again in a few seconds\n",
         true,
         2,
         6},
        {"ActionBusyOnceThenOk",
         Args({"action", MacText}, WithCredentials),
         {11},
         0,
         0,
         "status: ok\n",
         false,
         2,
         2},
        {"SetIpWithoutCredentialsNotRetried",
         {"set-ip", MacText, "--dhcp", "--name", "eth0"},
         {},
         11,
         1,
         "status: host status 11: the device's host is busy: try again in a "
         "few seconds\n",
         false,
         1,
         1},
        {"StatusNotRetried",
         {"status", MacText},
         {},
         11,
         1,
         "status: host status 11: the device's host is busy: try again in a "
         "few seconds\n",
         false,
         1,
         1},
        {"WrongPasswordExplained",
         Args({"action", MacText}, WithCredentials),
         {},
         10,
         1,
         "status: host status 10: wrong user or password\n",
         false,
         1,
         1},
    }),
    [](const testing::TestParamInfo<BusyCase>& info) {
        return info.param.name;
    });

// Every command in each format: the same names, the status as word and
// number, errors on stderr only.
struct FormatCase {
    // A command in one output format, the device's status, and the exact stdout and exit code;
    // stderr must stay empty.
    const char* name;
    std::vector<std::string> args;
    uint32_t status;
    int exitCode;
    const char* out;
};

class Formats : public testing::TestWithParam<FormatCase> {};

// Even refusals (exit 1) print only to stdout, so a status is a result to be reported and not an
// error.
TEST_P(Formats, ExactOutput) {
    const FormatCase& c = GetParam();
    ScriptedDevice device;
    device.status = c.status;
    const Outcome run = device.Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
}

// JSON objects come out on one line with keys in sorted order and a status given both as word and
// as code; CSV quotes every field, numbers included. A dhcp set-ip has a null address; a record
// that is not held has held false and an empty value; discover splits 5/1 into type and subtype.
INSTANTIATE_TEST_SUITE_P(
    Cases, Formats,
    testing::ValuesIn(std::vector<FormatCase>{
        {"StatusJson",
         {"status", MacText, "--json"},
         0,
         0,
         R"({"command":"status","mac":"02:77:00:00:00:01","status":"ok","statusCode":0,"version":2})"
         "\n"},
        {"HostStatusCsv",
         {"status", MacText, "--format", "csv"},
         13,
         1,
         "\"mac\",\"status\",\"status_code\"\n\"02:77:00:00:00:01\",\"host "
         "status 13\",\"13\"\n"},
        {"ActionTableHostStatus",
         {"action", MacText, "--format", "table"},
         10,
         1,
         "status: host status 10: wrong user or password\n"},
        {"SupportsJson",
         {"supports", MacText, "set-ip", "--format", "json"},
         2,
         1,
         R"({"asked":4,"askedName":"set-ip","command":"supports","mac":"02:77:00:00:00:01",)"
         R"("status":"not supported","statusCode":2,"supported":false,"version":2})"
         "\n"},
        {"GetCsv",
         {"get", MacText, "text37", "99", "--format", "csv"},
         9,
         1,
         "\"mac\",\"type\",\"name\",\"held\",\"value\"\n"
         "\"02:77:00:00:00:01\",\"37\",\"text37\",\"true\",\"abc\"\n"
         "\"02:77:00:00:00:01\",\"99\",\"record 99\",\"false\",\"\"\n"},
        {"GetJson",
         {"get", MacText, "text37", "--json"},
         9,
         0,
         R"({"command":"get","mac":"02:77:00:00:00:01","records":[{"held":true,"name":"text37","type":37,)"
         R"("value":"abc"}],"status":"ok","statusCode":0,"version":2})"
         "\n"},
        {"SetIpRefusedJson",
         {"set-ip", MacText, "--dhcp", "--name", "eth0", "--json"},
         5,
         1,
         R"({"address":null,"command":"set-ip","mac":"02:77:00:00:00:01","result":"refused",)"
         R"("status":"no credentials","statusCode":5,"version":2})"
         "\n"},
        {"SetIpAcceptedCsv",
         {"set-ip", MacText, "--dhcp", "--name", "eth0", "--format", "csv"},
         0,
         0,
         "\"mac\",\"result\",\"status\",\"status_code\",\"address\"\n"
         "\"02:77:00:00:00:01\",\"accepted\",\"ok\",\"0\",\"\"\n"},
        {"DiscoverCsv",
         {"discover", "--format", "csv"},
         0,
         0,
         "\"mac\",\"source\",\"address\",\"netmask\",\"gateway\",\"extra\","
         "\"dhcp\",\"settings_text\","
         "\"name\",\"type\",\"subtype\",\"text37\",\"text38\",\"text39\","
         "\"text40\",\"services\","
         "\"heard_on\",\"reachable\",\"duplicate\",\"conflict\"\n"
         "\"02:77:00:00:00:01\",\"10.77.0.10\",\"10.77.0.10\",\"\",\"\",\"\","
         "\"\",\"\",\"eth0\",\"5\",\"1\","
         "\"abc\",\"\",\"\",\"\",\"http=80\",\"\",\"\",\"false\","
         "\"false\"\n"},
    }),
    [](const testing::TestParamInfo<FormatCase>& info) {
        return info.param.name;
    });

// Parsing alone rejects --json together with another --format, with no invocation and ExitUsage;
// ParseCommandLine is given argc 6 for the six words of argv.
TEST(Formats, JsonAndAnotherFormatDisagree) {
    const char* argv[] = {"namer",  "status",   "02:77:00:00:00:01",
                          "--json", "--format", "csv"};
    std::istringstream in;
    std::ostringstream out, err;
    const peer::ParseOutcome parsed =
        peer::ParseCommandLine(6, argv, in, out, err);
    EXPECT_FALSE(parsed.invocation);
    EXPECT_EQ(parsed.exitCode, peer::ExitUsage);
}

// --interval 0 sends both pings without waiting; "replies" numbers them from seq 1 and each
// carries a numeric time.
TEST(Formats, PingJsonHasEveryReply) {
    ScriptedDevice device;
    const Outcome run = device.Run(
        {"ping", MacText, "--count", "2", "--interval", "0", "--json"});
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["sent"], 2);
    EXPECT_EQ(document["answered"], 2);
    ASSERT_EQ(document["replies"].size(), 2u);
    EXPECT_EQ(document["replies"][1]["seq"], 2);
    EXPECT_EQ(document["replies"][1]["status"], "ok");
    EXPECT_TRUE(document["replies"][1]["timeMs"].is_number());
}

// Ping's line carries a measured time; only its shape is fixed.
TEST(PingCommand, OneLinePerAnswerAndASummary) {
    ScriptedDevice device;
    const Outcome run =
        device.Run({"ping", MacText, "--count", "2", "--interval", "0"});
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    // The first reply line must start the output, before any summary.
    EXPECT_EQ(run.out.find("reply from 10.77.0.10: seq=1 time="), 0u)
        << run.out;
    EXPECT_NE(run.out.find("seq=2"), std::string::npos);
    EXPECT_NE(run.out.find("02:77:00:00:00:01: 2 sent, 2 answered\n"),
              std::string::npos);

    // With --retries 1 and no answer, two datagrams go out, yet the summary counts one ping sent;
    // retries are not counted as pings of their own.
    FakeChannel silent;
    const Outcome lost = RunNamer(
        {"ping", MacText, "--retries", "1", "--timeout", "0.01"}, silent);
    EXPECT_EQ(lost.exitCode, peer::ExitFailure);
    EXPECT_EQ(silent.sent.size(), 2u);
    EXPECT_EQ(lost.out, "02:77:00:00:00:01: 1 sent, 0 answered\n");
}

// The objects of NDJSON output, one per line.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::istringstream lines(out);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line))
        objects.push_back(nlohmann::json::parse(line));
    return objects;
}

// Datagrams queued before the run are read in order: a command 3 announcement becomes a boot-up
// event with its source port, the response and the query are skipped, and --count 2 stops after
// the first hello, so the "more" hello is never reported. Nothing is sent.
TEST(WatchCommand, AnnouncementsAreHellosAndBootUpProbesOnly) {
    FakeChannel channel;
    channel.Deliver(Datagram(3, 0, {{33, Mac(DeviceMac)}, {34, Text("eth0")}}),
                    DeviceEndpoint);
    channel.Deliver(Datagram(0, 0x80, {{33, Mac(DeviceMac)}}),
                    DeviceEndpoint);  // a response: skipped
    channel.Deliver(Datagram(2, 0, {}),
                    {0x0A4D0001u, 40000});  // a query: skipped
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "abc"),
                    DeviceEndpoint);
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "more"),
                    DeviceEndpoint);
    const Outcome run = RunNamer(
        {"watch", "--announcements", "--json", "--count", "2"}, channel);
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    EXPECT_TRUE(channel.sent.empty());
    const std::vector<nlohmann::json> events = JsonLines(run.out);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["version"], 2);
    EXPECT_EQ(events[0]["event"], "boot-up");
    EXPECT_EQ(events[0]["name"], "eth0");
    EXPECT_EQ(events[0]["sourcePort"], 1069);
    EXPECT_EQ(events[1]["event"], "hello");
    EXPECT_EQ(events[1]["text37"], "abc");

    // With nothing heard before --duration ends, the count of 1 is not reached and the exit code
    // is 1.
    FakeChannel quiet;
    EXPECT_EQ(RunNamer({"watch", "--announcements", "--count", "1",
                        "--duration", "0.01"},
                       quiet)
                  .exitCode,
              peer::ExitFailure);
}

// Without --announcements, watch sends a discovery query and reports presence: "new" for the first
// hello, nothing for an identical one, and "changed" when text37 differs. Presence events carry no
// sourcePort.
TEST(WatchCommand, PresenceFeedQueriesAndReportsChanges) {
    FakeChannel channel;
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "abc"),
                    DeviceEndpoint);
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "abc"),
                    DeviceEndpoint);  // nothing new: no event
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "more"),
                    DeviceEndpoint);
    const Outcome run = RunNamer({"watch", "--json", "--count", "2"}, channel);
    EXPECT_EQ(run.exitCode, peer::ExitSuccess);
    EXPECT_FALSE(channel.sent.empty());  // a discovery query
    const std::vector<nlohmann::json> events = JsonLines(run.out);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["version"], 2);
    EXPECT_EQ(events[0]["command"], "watch");
    EXPECT_EQ(events[0]["event"], "new");
    EXPECT_EQ(events[0]["mac"], MacText);
    EXPECT_EQ(events[1]["event"], "changed");
    EXPECT_EQ(events[1]["text37"], "more");
    EXPECT_FALSE(events[1].contains("sourcePort"));
}

// The step-wise loop behind the live table, the page and the agents: a
// query when one is due or asked for, and what it heard counted.
TEST(PresenceFollower, QueriesWhenDueOrAskedAndCountsWhatItHeard) {
    FakeChannel channel;
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "abc"),
                    DeviceEndpoint);
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "abc"),
                    DeviceEndpoint);
    // With queryEvery at one hour, only the first Step has a query due; the follower's return
    // value tracks that.
    peer::PresenceRequest request;
    request.queryEvery = std::chrono::hours(1);
    peer::PresenceFollower follower(channel, request);
    EXPECT_TRUE(follower.Step(peer::Clock::now()));
    EXPECT_FALSE(follower.Step(peer::Clock::now()));  // no query due
    EXPECT_EQ(follower.QueriesSent(), 1u);
    // Both identical hellos count as announcements but make one table row, keyed by hardware
    // address.
    EXPECT_EQ(follower.AnnouncementsHeard(), 2u);
    EXPECT_EQ(follower.Table().Rows().size(), 1u);
    // QueryNow makes the next Step query even though the hour has not passed.
    follower.QueryNow();
    follower.Step(peer::Clock::now());
    EXPECT_EQ(follower.QueriesSent(), 2u);
    EXPECT_EQ(channel.sent.size(), 2u);
    EXPECT_FALSE(follower.QueryFailed());
}

TEST(WatchCommand, TextLineNamesEventSourceAndFields) {
    FakeChannel channel;
    channel.Deliver(Hello(DeviceMac, 0x0A4D000Au, "eth0", "abc"),
                    DeviceEndpoint);
    // Output begins with the local time, which varies, so everything after its first space is
    // compared.
    const Outcome run =
        RunNamer({"watch", "--announcements", "--count", "1"}, channel);
    // After the local time: event, source and the discover columns.
    const std::string rest = run.out.substr(run.out.find(' ') + 1);
    EXPECT_EQ(rest,
              "hello from 10.77.0.10:1069 mac=02:77:00:00:00:01 "
              "address=10.77.0.10 subnet=- heard-on=- name=eth0 type=5/1 "
              "text37=abc text38=- text39=- text40=- services=http=80\n");
}

// What a status says to people: the word, the number where the word is
// a host's, and its meaning where namer knows it.
struct StatusTextCase {
    // A status code, whether the request carried credentials, and the text people see.
    const char* name;
    uint32_t status;
    peer::AskedWith asked;
    const char* text;
};

class StatusTexts : public testing::TestWithParam<StatusTextCase> {};

// StatusText takes both the status and how the request was asked, because some codes read
// differently depending on it.
TEST_P(StatusTexts, SayWhatTheStatusMeans) {
    EXPECT_EQ(peer::StatusText(GetParam().status, GetParam().asked),
              GetParam().text);
}

// 0 and 5 read as words only; 10 to 12 add a host status number and a meaning; 11 reads as paused
// credential checks only when credentials were sent; an unknown 13 is just its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTexts,
    testing::ValuesIn(std::vector<StatusTextCase>{
        {"Ok", 0, peer::AskedWith::Credentials, "ok"},
        {"NoCredentials", 5, peer::AskedWith::NoCredentials, "no credentials"},
        {"WrongPassword", 10, peer::AskedWith::Credentials,
         "host status 10: wrong user or password"},
        {"BusyAfterFailedChecks", 11, peer::AskedWith::Credentials,
         "host status 11: credential checks paused on the device after failed "
         "attempts: try again in a few seconds"},
        {"BusyHost", 11, peer::AskedWith::NoCredentials,
         "host status 11: the device's host is busy: try again in a few "
         "seconds"},
        {"TextRefused", 12, peer::AskedWith::Credentials,
         "host status 12: name or settings text refused by the device's host "
         "(namerd takes names of 1 to 15 letters, digits, '.', '_' and '-', "
         "not starting with '-', and settings texts of printable ASCII)"},
        {"HostOwn", 13, peer::AskedWith::Credentials, "host status 13"},
    }),
    [](const testing::TestParamInfo<StatusTextCase>& info) {
        return info.param.name;
    });

}  // namespace
