// Reception and dispatch, datagram in, datagrams out: header and address
// checks, the flag rules, support queries, the served and refused
// commands, user commands and record requests, one table row each, on a
// started core (CoreHarness), during its boot-up probe where a row says so.
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/commands/CommandTestSupport.h"
#include "tests/support/CoreRecordAccess.h"

namespace {

using namespace cmdtest;
using testwire::Datagram;
using testwire::Mac;
using testwire::Rec;

const uint32_t OtherSubnetPeer = 0x0A000007;  // 10.0.0.7
const uint32_t LoopbackPeer = 0x7F000001;     // 127.0.0.1
const uint64_t OtherMac = 0xAABBCCDDEEFFULL;

Bytes Ping(uint8_t flags = 0) { return Datagram(0, flags, {OwnAddress()}); }

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The answer to a ping.
const char* const PingAnswer =
    "5A 59 4C 52"               // "ZYLR"
    "04"                        // version 4
    "80"                        // flags: response
    "00"                        // command 0, ping
    "00"                        // status 0
    "08"                        // payload length 8
    "21 06 00 11 22 33 44 55";  // record 33, 6 bytes: this device

void ServesEverything(CoreHarness& h) {
    for (int32_t c : {4, 5, 7, 9, 10, 11}) h.host.support[c] = 0;
}

struct DispatchCase {
    const char* name;
    Bytes request;
    std::vector<Expected> sent;
    std::function<void(CoreHarness&)> setup = nullptr;
    uint32_t from = Peer;
    uint16_t port = PeerPort;
    std::vector<std::string> calls = {};
    std::vector<std::pair<int32_t, std::string>> logs = {};
    bool inBootUp = false;  // delivered while the boot-up probe runs
};

const std::vector<DispatchCase> Cases = {
    // ---- header checks ----
    {"ping_answered_to_sender", Ping(), {{Hex(PingAnswer)}}},
    {"ping_with_trailing_bytes_answered",
     Concat(Ping(), Hex("AA BB CC")),
     {{Hex(PingAnswer)}}},
    {"seven_bytes_dropped", Hex("5A594C52 04 00 00"), {}},
    {"bad_magic_dropped", Hex("5A594C53 04 00 00 00"), {}},
    {"bad_version_dropped",
     Hex("5A594C52 03 00 00 00 08 2106 001122334455"),
     {}},
    {"payload_length_one_too_many_logged",
     Hex("5A594C52"                   // "ZYLR"
         "04 00"                      // version 4, flags 0
         "00 00"                      // command 0 (ping), status 0
         "09"                         // payload length 9: one more than sent
         "21 06 00 11 22 33 44 55"),  // record 33, this device
     {},
     nullptr,
     Peer,
     PeerPort,
     {},
     {{2, "HandlePacket - Inconsistent Packet Length"}}},

    // ---- addressed to this device? ----
    {"ping_without_address_record_dropped", Hex("5A594C52 04 00 00 00 00"), {}},
    {"ping_for_another_device_dropped",
     Datagram(0, 0, {{33, Mac(OtherMac)}}),
     {}},
    {"second_address_record_names_device",
     Datagram(0, 0, {{33, Mac(OtherMac)}, OwnAddress()}),
     {{Hex(PingAnswer)}}},
    {"address_record_of_length_2_compared_on_six_bytes",
     Hex("5A594C52 04 00 00 00 08"
         "21 02 00 11 22 33 44 55"),  // record 33 declared 2 bytes long
     {{Hex(PingAnswer)}}},
    {"walk_continues_after_declared_length_of_address_record",
     Hex("5A594C52 04 00 00 00 12"
         "21 08 AA BB CC DD EE FF 00 00"  // record 33, 8 bytes, other device
         "21 06 00 11 22 33 44 55"),      // record 33, this device
     {{Hex(PingAnswer)}}},

    // ---- flag rules ----
    {"flag_10_dropped", Ping(0x10), {}},
    {"flag_01_dropped", Ping(0x01), {}},
    {"response_flag_80_dropped", Ping(0x80), {}},
    {"flag_40_answers_everyone_on_1069",
     Ping(0x40),
     {{Hex(PingAnswer), Everyone, NamerPortNumber}},
     nullptr,
     OtherSubnetPeer,
     6000},
    {"flag_40_from_loopback_answers_sender",
     Ping(0x40),
     {{Hex(PingAnswer), LoopbackPeer, 5000}},
     nullptr,
     LoopbackPeer,
     5000},

    // ---- support queries: answered with flags A0, never run ----
    {"support_query_served_command",
     Datagram(4, 0x20, {OwnAddress(), {2, Hex("00 00")}, {34, Hex("41")}}),
     {{Hex("5A 59 4C 52"                  // "ZYLR"
           "04"                           // version 4
           "A0"                           // flags: response, support query
           "04"                           // command 4
           "00"                           // status 0: served
           "08"                           // payload length 8
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     ServesEverything},
    {"support_query_unserved_command",
     Datagram(4, 0x20, {OwnAddress()}),
     {{EmptyReply(4, 2, 0xA0)}}},
    {"support_query_boot_action_outside_probe",
     Datagram(11, 0x20, {OwnAddress()}),
     {{EmptyReply(11, 8, 0xA0)}},
     ServesEverything},
    {"support_query_ping",
     Datagram(0, 0x20, {OwnAddress()}),
     {{EmptyReply(0, 0, 0xA0)}}},
    {"support_query_user_command",
     Datagram(64, 0x20, {OwnAddress()}),
     {{EmptyReply(64, 2, 0xA0)}}},
    {"support_query_not_addressed_unanswered", Datagram(2, 0x20, {}), {}},
    {"support_query_query",
     Datagram(2, 0x20, {OwnAddress()}),
     {{EmptyReply(2, 0, 0xA0)}}},
    {"support_query_hello_not_served",
     Datagram(1, 0x20, {OwnAddress()}),
     {{EmptyReply(1, 2, 0xA0)}},
     ServesEverything},
    {"support_query_boot_up_probe_not_served",
     Datagram(3, 0x20, {OwnAddress()}),
     {{EmptyReply(3, 2, 0xA0)}},
     ServesEverything,
     Peer,
     PeerPort,
     {},
     {},
     true},
    {"support_query_boot_action_in_probe_still_8",
     Datagram(11, 0x20, {OwnAddress()}),
     {{EmptyReply(11, 8, 0xA0)}},
     ServesEverything,
     Peer,
     PeerPort,
     {},
     {},
     true},
    {"support_query_passes_host_answer",
     Datagram(9, 0x20, {OwnAddress()}),
     {{EmptyReply(9, 8, 0xA0)}},
     [](CoreHarness& h) { h.host.support[9] = 8; }},
    {"support_query_for_everyone_answers_on_1069",
     Datagram(10, 0x60, {OwnAddress()}),
     {{EmptyReply(10, 0, 0xA0), Everyone, NamerPortNumber}},
     ServesEverything,
     OtherSubnetPeer,
     6000},
    {"support_query_of_user_command_asks_host",
     Datagram(70, 0x20, {OwnAddress()}),
     {{EmptyReply(70, 13, 0xA0)}},
     [](CoreHarness& h) { h.host.userSupport[70] = 13; }},

    // ---- commands that do nothing ----
    {"hello_of_another_device_ignored",
     Datagram(1, 0, {{33, Mac(OtherMac)}, {32, Hex("05 07")}}),
     {}},
    {"own_hello_coming_back_ignored", Datagram(1, 0, {OwnAddress()}), {}},
    {"own_boot_up_probe_coming_back_ignored",
     Datagram(3, 0, {OwnAddress()}),
     {}},
    {"boot_up_probe_of_another_device_ignored",
     Datagram(3, 0, {{33, Mac(OtherMac)}}),
     {},
     ServesEverything},
    {"hello_without_address_record_ignored",
     Datagram(1, 0, {}),
     {},
     ServesEverything},

    // ---- commands never served ----
    {"command_6_not_supported",
     Datagram(6, 0, {OwnAddress()}),
     {{EmptyReply(6, 2)}},
     ServesEverything},
    {"command_8_not_supported",
     Datagram(8, 0, {OwnAddress()}),
     {{EmptyReply(8, 2)}},
     ServesEverything},
    {"command_12_not_supported",
     Datagram(12, 0, {OwnAddress()}),
     {{EmptyReply(12, 2)}},
     ServesEverything},
    {"command_63_not_supported",
     Datagram(63, 0, {OwnAddress()}),
     {{EmptyReply(63, 2)}},
     ServesEverything},
    {"command_2147483648_reads_negative",
     Datagram(0x80000000u, 0, {OwnAddress()}),
     {{Hex("5A 59 4C 52 04 80"            // "ZYLR", version 4, flags: response
           "80 80 80 80 08"               // command 2147483648
           "02"                           // status 2: not supported
           "08"                           // payload length 8
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     ServesEverything},

    // ---- host-served commands ----
    {"host_status_without_host_support",
     Datagram(7, 0, {OwnAddress()}),
     {{EmptyReply(7, 2)}}},
    {"host_status_passes_host_result",
     Datagram(7, 0, {OwnAddress()}),
     {{EmptyReply(7, 17)}},
     [](CoreHarness& h) {
         ServesEverything(h);
         h.host.result1100 = 17;
     },
     Peer,
     PeerPort,
     {"1100"}},
    {"host_answer_8_refused_outside_probe",
     Datagram(7, 0, {OwnAddress()}),
     {{EmptyReply(7, 8)}},
     [](CoreHarness& h) { h.host.support[7] = 8; }},
    {"host_answer_8_served_in_probe",
     Datagram(7, 0, {OwnAddress()}),
     {{EmptyReply(7, 0)}},
     [](CoreHarness& h) { h.host.support[7] = 8; },
     Peer,
     PeerPort,
     {"1100"},
     {},
     true},
    {"settings_with_notice_without_host_support",
     Datagram(5, 0, {OwnAddress()}),
     {{EmptyReply(5, 2)}}},
    {"host_status_for_another_device_dropped",
     Datagram(7, 0, {{33, Mac(OtherMac)}}),
     {},
     ServesEverything},
    {"host_action_without_credentials",
     Datagram(9, 0, {OwnAddress()}),
     {{EmptyReply(9, 5)}},
     ServesEverything},
    {"boot_action_outside_probe_status_8",
     Datagram(11, 0, {OwnAddress()}),
     {{EmptyReply(11, 8)}},
     ServesEverything},
    {"boot_action_without_host_support",
     Datagram(11, 0, {OwnAddress()}),
     {{EmptyReply(11, 2)}},
     nullptr,
     Peer,
     PeerPort,
     {},
     {},
     true},
    {"boot_action_in_probe_answers_sender_despite_flag_40",
     Datagram(11, 0x40, {OwnAddress()}),
     {{EmptyReply(11, 21), OtherSubnetPeer, 6000}},
     [](CoreHarness& h) {
         ServesEverything(h);
         h.host.result100 = 21;
     },
     OtherSubnetPeer,
     6000,
     {"100"},
     {},
     true},

    // ---- record requests ----
    {"get_records_found_and_missing",
     Datagram(10, 0, {OwnAddress(), {37, {}}, {99, {}}}),
     {{Hex("5A 59 4C 52 04 80"            // "ZYLR", version 4, flags: response
           "0A"                           // command 10
           "09"                           // status 9: a type is not held
           "0D"                           // payload length 13
           "25 03 54 33 37"               // record 37, 3 bytes: "T37"
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     ServesEverything},
    {"get_records_asking_for_address_record",
     Datagram(10, 0, {OwnAddress()}),
     {{Hex("5A 59 4C 52 04 80"            // "ZYLR", version 4, flags: response
           "0A 09"                        // command 10, status 9
           "08"                           // payload length 8
           "21 06 00 11 22 33 44 55")}},  // only the added record 33
     ServesEverything},
    // Each type is answered once, where it was first asked for: a request
    // naming types many times draws no larger answer.
    {"get_records_same_type_twice_answered_once",
     Hex("5A594C52 04 00 0A 00 0C"
         "25 00 25 00"                    // records 37 and 37, empty
         "2106 001122334455"),            // record 33 after them
     {{Hex("5A 59 4C 52 04 80"            // "ZYLR", version 4, flags: response
           "0A 09"                        // command 10, status 9 (33 not held)
           "0D"                           // payload length 13
           "25 03 54 33 37"               // record 37: "T37", once
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     ServesEverything},
    {"get_records_repeats_keep_the_first_place",
     Datagram(10, 0,
              {{38, {}},
               {37, {}},
               {38, {}},
               {99, {}},
               {37, {}},
               {99, {}},
               OwnAddress()}),
     {{Hex("5A 59 4C 52 04 80"  // "ZYLR", version 4, flags: response
           "0A 09"              // command 10, status 9 (99, 33 not held)
           "12"                 // payload length 18
           "26 03 54 33 38"     // record 38: "T38"
           "25 03 54 33 37"     // record 37: "T37"
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     ServesEverything},
    {"get_records_returns_service_list_of_visibility_1",
     Datagram(10, 0, {{43, {}}, OwnAddress()}),
     {{Hex("5A 59 4C 52 04 80"            // "ZYLR", version 4, flags: response
           "0A 09"                        // command 10, status 9 (33 not held)
           "10"                           // payload length 16
           "2B 06 03 77 65 62 50 00"      // record 43: "web" = 80
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     [](CoreHarness& h) {
         ServesEverything(h);
         h.core->AddServiceRecord(ByteString("web"), 80);
         h.core->AddServiceRecord(ByteString("ftp"), 21);
         h.core->RemoveServiceRecord(ByteString("ftp"));  // visibility 1 now
     }},
    {"get_records_without_host_support",
     Datagram(10, 0, {OwnAddress()}),
     {{EmptyReply(10, 2)}}},

    // ---- source port 0: nobody listens there, so no answer at all ----
    {"ping_from_port_0_dropped", Ping(), {}, nullptr, Peer, 0},
    {"ping_for_everyone_from_port_0_dropped",
     Ping(0x40),
     {},
     nullptr,
     OtherSubnetPeer,
     0},
    {"get_records_from_port_0_dropped",
     Datagram(10, 0, {OwnAddress(), {37, {}}}),
     {},
     ServesEverything,
     Peer,
     0},
    {"query_from_port_0_posts_no_hello",
     Datagram(2, 0, {}),
     {},
     nullptr,
     Peer,
     0},
    {"host_status_from_port_0_not_forwarded",
     Datagram(7, 0, {OwnAddress()}),
     {},
     ServesEverything,
     Peer,
     0},

    // ---- user commands ----
    {"user_command_64_refused_by_default",
     Datagram(64, 0, {OwnAddress()}),
     {{EmptyReply(64, 2)}}},
    {"user_command_refused_with_host_status",
     Datagram(70, 0, {OwnAddress()}),
     {{EmptyReply(70, 9)}},
     [](CoreHarness& h) { h.host.userSupport[70] = 9; }},
    {"user_command_with_records",
     Datagram(70, 0, {OwnAddress(), {50, Hex("01")}}),
     {{Hex("5A 59 4C 52 04 80"            // "ZYLR", version 4, flags: response
           "46"                           // command 70
           "0C"                           // status 12: the host's
           "0C"                           // payload length 12
           "32 02 61 62"                  // record 50, 2 bytes: "ab"
           "21 06 00 11 22 33 44 55")}},  // record 33, this device
     [](CoreHarness& h) {
         h.host.userSupport[70] = 0;
         h.host.userResult = 12;
         h.host.userReply = {NamerRecord(50, Hex("6162").data(), 2)};
     },
     Peer,
     PeerPort,
     {"user 70 records 2"}},
    {"user_command_reply_with_own_address_record",
     Datagram(70, 0, {OwnAddress()}),
     {{Hex("5A 59 4C 52 04 80"        // "ZYLR", version 4, flags: response
           "46 00"                    // command 70, status 0
           "0C"                       // payload length 12
           "21 06 AA BB CC DD EE FF"  // the host's record 33, kept alone
           "32 02 61 62")}},          // record 50, 2 bytes: "ab"
     [](CoreHarness& h) {
         h.host.userSupport[70] = 0;
         h.host.userReply = {NamerRecord(33, Mac(OtherMac).data(), 6),
                             NamerRecord(50, Hex("6162").data(), 2)};
     },
     Peer,
     PeerPort,
     {"user 70 records 1"}},
    {"user_command_host_answer_8_refused_in_probe",
     Datagram(70, 0, {OwnAddress()}),
     {{EmptyReply(70, 8)}},
     [](CoreHarness& h) { h.host.userSupport[70] = 8; },
     Peer,
     PeerPort,
     {},
     {},
     true},
    {"user_command_for_another_device_dropped",
     Datagram(70, 0, {{33, Mac(OtherMac)}}),
     {},
     [](CoreHarness& h) { h.host.userSupport[70] = 0; }},
    {"user_command_with_flag_40_answers_everyone",
     Datagram(70, 0x40, {OwnAddress()}),
     {{EmptyReply(70, 0), Everyone, NamerPortNumber}},
     [](CoreHarness& h) { h.host.userSupport[70] = 0; },
     OtherSubnetPeer,
     6000,
     {"user 70 records 1"}},
    {"user_command_without_records_gets_empty_response",
     Datagram(2147483647u, 0, {OwnAddress()}),
     {{EmptyReply(2147483647u, 4)}},
     [](CoreHarness& h) {
         h.host.userSupport[2147483647] = 0;
         h.host.userResult = 4;
     },
     Peer,
     PeerPort,
     {"user 2147483647 records 1"}},
};

class DispatchTest : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, AnswersAsExpected) {
    const DispatchCase& c = GetParam();
    CoreHarness h;
    h.Build();
    if (c.setup) c.setup(h);
    ASSERT_TRUE(c.inBootUp ? h.StartInBootUp() : h.Start());

    Deliver(h, c.request, c.from, c.port);

    EXPECT_EQ(Render(h.Answers()), Render(c.sent));
    EXPECT_EQ(h.host.Calls(), c.calls);
    EXPECT_EQ(h.host.Logs(), c.logs);
    if (c.inBootUp) {
        EXPECT_TRUE(h.InBootUp()) << "the probe ended too early";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DispatchTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<DispatchCase>& info) {
        return std::string(info.param.name);
    });

// Queries that are dropped or only asked about post no hello.  Each names
// the device's stored name, so that a handled one would be answered at
// once; the query after it, from port 5001, is answered at once, and the
// event thread serves the queue in order: the first hello it sends is that
// of the marker.
struct SilentQueryCase {
    const char* name;
    uint8_t flags;
    std::vector<Rec> records;
    uint16_t port;
};

class SilentQueryTest : public ::testing::TestWithParam<SilentQueryCase> {};

TEST_P(SilentQueryTest, PostsNoHello) {
    const SilentQueryCase& c = GetParam();
    const uint16_t MarkerPort = 5001;
    CoreHarness h;
    h.Build();
    CoreRecordAccess::SetTextRecord(*h.core, 34, "Dev", 2);
    ASSERT_TRUE(h.Start());

    Deliver(h, Datagram(2, c.flags, c.records), Peer, c.port);
    Deliver(h, Datagram(2, 0, {{34, testwire::Text("Dev")}}), Peer, MarkerPort);
    h.ReleaseEventThread();

    const auto hellos = h.transport.WaitForSent(
        1, std::chrono::seconds(10), [](const SentDatagram& d) {
            return d.address == Peer && d.bytes.size() > 6 && d.bytes[6] == 1;
        });
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(hellos[0].port, MarkerPort);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SilentQueryTest,
    ::testing::ValuesIn(std::vector<SilentQueryCase>{
        {"from_port_0", 0, {{34, testwire::Text("Dev")}}, 0},
        {"support_query",
         0x20,
         {OwnAddress(), {34, testwire::Text("Dev")}},
         PeerPort},
        {"support_query_not_addressed",
         0x20,
         {{34, testwire::Text("Dev")}},
         PeerPort},
    }),
    [](const ::testing::TestParamInfo<SilentQueryCase>& info) {
        return std::string(info.param.name);
    });

// A request naming records thousands of times (about 8 KB of two-byte
// records) costs the receive thread next to nothing: each type is looked up
// and copied once, and the reply list is not grown record by record.
TEST(GetRecordsTest, ThousandsOfRequestedRecordsAreAnsweredAtOnce) {
    CoreHarness h;
    h.Build();
    h.host.support[10] = 0;
    ASSERT_TRUE(h.Start());
    std::vector<Rec> request;
    for (uint32_t i = 0; i < 4000; ++i)
        request.push_back({static_cast<uint8_t>(i % 2 ? 37 : 38), {}});
    request.push_back(OwnAddress());
    const Bytes datagram = Datagram(10, 0, request);

    const auto begin = std::chrono::steady_clock::now();
    Deliver(h, datagram);
    EXPECT_LT(std::chrono::steady_clock::now() - begin,
              std::chrono::milliseconds(100));

    const std::vector<Expected> expected = {
        {Hex("5A 59 4C 52 04 80"  // "ZYLR", version 4, flags: response
             "0A 09"              // command 10, status 9 (33 not held)
             "12"                 // payload length 18
             "26 03 54 33 38"     // record 38: "T38"
             "25 03 54 33 37"     // record 37: "T37"
             "21 06 00 11 22 33 44 55")}};  // record 33, this device
    EXPECT_EQ(Render(h.Answers()), Render(expected));
}

}  // namespace
