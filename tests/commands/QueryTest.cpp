// Discovery queries: which queries the device answers and how (a full hello
// at once or a short hello later), and the KnownDevices entries that
// silence it, decided by AnswerQuery on the query's records and the
// device's table; then, on a started core, which hello leaves to whom.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namer/QueryAnswer.h"
#include "namer/wire/Packet.h"
#include "tests/commands/CommandTestSupport.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreRecordAccess.h"

namespace {

using namespace cmdtest;
using cmdtest::Render;
using testwire::Append;
using testwire::Datagram;
using testwire::Rec;
using testwire::Str;
using testwire::U32;

const uint32_t OwnIp = 0xC0A80114;            // 192.168.1.20, interface 0
const uint32_t OtherIp = 0xC0A80115;          // 192.168.1.21
const uint32_t OtherSubnetPeer = 0x0A000007;  // 10.0.0.7

Rec KnownDevices(const std::vector<std::pair<uint32_t, std::string>>& entries) {
    Rec r{1, {}};
    for (const auto& e : entries) {
        Append(r.value, U32(e.first));
        Append(r.value, Str(e.second));
    }
    return r;
}

// The harness core's table, with record 34 when a name is given.
RecordTable DeviceTable(const std::string& storedName) {
    RecordTable table = HarnessTable();
    if (!storedName.empty())
        table.Set(34, static_cast<uint32_t>(storedName.size()),
                  reinterpret_cast<const uint8_t*>(storedName.data()), 0);
    return table;
}

RecordList Parsed(const std::vector<Rec>& records) {
    const Bytes payload = testwire::Payload(records);
    return ParseRecords(payload.data(), static_cast<uint32_t>(payload.size()));
}

const QueryAnswer Late = QueryAnsweredLate;
const QueryAnswer Now = QueryAnsweredNow;
const QueryAnswer None = QueryUnanswered;

struct QueryCase {
    const char* name;
    std::vector<Rec> records;
    QueryAnswer answer;
    std::string storedName = "";  // stored as record 34 when not empty
    uint8_t flags = 0;
};

const std::vector<QueryCase> Cases = {
    {"empty_query_answered_late", {}, Late},
    {"flag_40_answered_late", {}, Late, "", 0x40},

    // ---- record 32 ----
    {"device_type_with_any_subtype", {{32, Hex("05 00")}}, Late},
    {"device_type_with_own_subtype", {{32, Hex("05 07")}}, Late},
    {"device_type_with_other_subtype", {{32, Hex("05 08")}}, None},
    {"other_device_type", {{32, Hex("06 07")}}, None},
    {"device_type_of_one_byte", {{32, Hex("05")}}, None},

    // ---- other stored records ----
    {"record_37_equal", {{37, testwire::Text("T37")}}, Late},
    {"record_37_differs_in_a_byte", {{37, testwire::Text("T38")}}, None},
    {"record_37_differs_in_length", {{37, testwire::Text("T370")}}, None},
    {"record_37_case_matters", {{37, testwire::Text("t37")}}, None},
    {"all_stored_records_equal",
     {{32, Hex("05 07")},
      {37, testwire::Text("T37")},
      {40, testwire::Text("Device forty")},
      {39, testwire::Text("Text 39")},
      {38, testwire::Text("T38")}},
     Late},
    {"later_mismatch_fails_query",
     {{32, Hex("05 07")}, {38, testwire::Text("T39")}},
     None},
    {"service_list_not_held", {{43, {}}}, None},
    {"address_record_never_held", {{33, {}}}, None},
    {"name_record_never_held", {{34, {}}}, None},
    {"address_record_35_never_held", {{35, U32(OwnIp)}}, None},
    {"settings_record_36_never_held", {{36, {}}}, None},
    {"unassigned_type_127_not_held", {{127, {}}}, None},
    {"types_outside_32_to_127_ignored",
     {{0, Hex("01")}, {2, Hex("00 00")}, {31, {}}, {128, Hex("FF")}, {255, {}}},
     Late},

    // ---- KnownDevices ----
    {"known_devices_own_address_empty_name_silences",
     {KnownDevices({{OwnIp, ""}})},
     None},
    {"known_devices_other_address_answered",
     {KnownDevices({{OtherIp, ""}})},
     Late},
    {"known_devices_second_entry_silences",
     {KnownDevices({{OtherIp, "x"}, {OwnIp, ""}})},
     None},
    {"known_devices_interface_name_is_not_the_table_name",
     {KnownDevices({{OwnIp, "eth0"}})},
     Late},
    {"known_devices_empty_record_answered", {{1, {}}}, Late},

    // ---- a stored name (record 34): the full hello at once ----
    {"name_matches_regardless_of_case",
     {{34, testwire::Text("dEV")}},
     Now,
     "Dev"},
    {"name_match_with_flag_40_answered_late",
     {{34, testwire::Text("DEV")}},
     Late,
     "Dev",
     0x40},
    {"name_differs", {{34, testwire::Text("Dew")}}, None, "Dev"},
    {"name_case_folding_spares_other_bytes",
     {{34, testwire::Text("DEV`{")}},
     None,
     "Dev@["},
    {"name_with_other_bytes_equal",
     {{34, testwire::Text("dEV@[")}},
     Now,
     "Dev@["},
    {"non_ascii_name_compared_exactly",
     {{34, testwire::Text("d\xC9v")}},
     None,
     "D\xC9v"},
    {"non_ascii_name_equal", {{34, testwire::Text("D\xC9v")}}, Now, "D\xC9v"},
    {"known_devices_with_stored_name_silences",
     {KnownDevices({{OwnIp, "DEV"}})},
     None,
     "Dev"},
    {"unnamed_query_with_stored_name_answered_late", {}, Late, "Dev"},
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, AnswersAsExpected) {
    const QueryCase& c = GetParam();
    EXPECT_EQ(AnswerQuery(Parsed(c.records), DeviceTable(c.storedName), OwnIp,
                          c.flags),
              c.answer);
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) {
                             return std::string(info.param.name);
                         });

// On a started core: the hello of a query leaves from the event thread, a
// full one at once to the reply target of the request.  Only queries that
// name the device are answered at once, so the device stores a name that no
// hello carries (visibility 2).
class QueryHelloTest : public ::testing::Test {
protected:
    explicit QueryHelloTest(int interfaces = 1) : h(interfaces) {}
    void SetUp() override {
        h.Build();
        CoreRecordAccess::SetTextRecord(*h.core, 34, "Dev", 2);
        ASSERT_TRUE(h.Start());
    }
    // The hellos sent to address:port within `limit`, once `count` are out.
    std::vector<SentDatagram> HellosTo(uint32_t address, uint16_t port,
                                       size_t count,
                                       std::chrono::milliseconds limit) {
        return h.transport.WaitForSent(
            count, limit, [=](const SentDatagram& d) {
                return d.address == address && d.port == port;
            });
    }
    CoreHarness h;
};

TEST_F(QueryHelloTest, NamedQueryGetsTheFullHelloAtOnce) {
    Deliver(h, Datagram(2, 0, {{34, testwire::Text("dev")}}));
    EXPECT_TRUE(h.transport.Sent().empty())
        << "the receive thread sends nothing";
    EXPECT_TRUE(h.host.Calls().empty());
    h.ReleaseEventThread();
    const auto hellos = HellosTo(Peer, PeerPort, 1, std::chrono::seconds(10));
    ASSERT_EQ(hellos.size(), 1u);
    const PacketView p = ReadPacket(hellos[0].bytes);
    EXPECT_EQ(p.command, 1u);
    EXPECT_EQ(p.Find(34)->value, testwire::Text("eth0"));
}

// With flag 0x40 the hello goes to everyone on port 1069, late (within its
// random delay of at most a second), even for a query that names the device.
TEST_F(QueryHelloTest, QueryForEveryoneIsAnsweredLateToEveryone) {
    Deliver(h, Datagram(2, 0x40, {{34, testwire::Text("DEV")}}),
            OtherSubnetPeer, 6000);
    h.ReleaseEventThread();
    // The first announcement round also goes to interface 0's broadcast
    // address, 192.168.1.255; this one goes to 255.255.255.255.
    const auto hellos = HellosTo(Everyone, 1069, 1, std::chrono::seconds(10));
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(ReadPacket(hellos[0].bytes).command, 1u);
    EXPECT_TRUE(HellosTo(OtherSubnetPeer, 6000, 1, std::chrono::milliseconds(0))
                    .empty());
}

class TwoInterfaceQueryTest : public QueryHelloTest {
protected:
    TwoInterfaceQueryTest() : QueryHelloTest(2) {}  // interface 1: 10.0.1.20/16
};

// The address that KnownDevices must name is that of the interface on the
// sender's subnet, and the hello is that interface's.
TEST_F(TwoInterfaceQueryTest, KnownDevicesComparedWithTheSelectedInterface) {
    const uint32_t peerOnInterface1 = 0x0A000505;  // 10.0.5.5
    const Rec named = {34, testwire::Text("Dev")};
    Deliver(h, Datagram(2, 0, {named, KnownDevices({{0x0A000114, "Dev"}})}),
            peerOnInterface1, PeerPort);
    Deliver(h, Datagram(2, 0, {named, KnownDevices({{OwnIp, "Dev"}})}),
            peerOnInterface1, PeerPort + 1);
    h.ReleaseEventThread();

    const auto hellos = h.transport.WaitForSent(
        1, std::chrono::seconds(10),
        [=](const SentDatagram& d) { return d.address == peerOnInterface1; });
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(hellos[0].port, PeerPort + 1);
    EXPECT_EQ(ReadPacket(hellos[0].bytes).Find(34)->value,
              testwire::Text("eth1"));
}

}  // namespace
