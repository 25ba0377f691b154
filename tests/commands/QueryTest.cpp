// Discovery queries: which queries the device answers, how (a full hello
// at once or a short hello later, through the event queue) and to whom, and
// the KnownDevices entries that silence it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/commands/CommandTestSupport.h"

namespace {

using namespace cmdtest;
using cmdtest::Render;
using testwire::Append;
using testwire::Datagram;
using testwire::Rec;
using testwire::Str;
using testwire::U32;

const uint32_t OwnIp = 0xC0A80114;    // 192.168.1.20, interface 0
const uint32_t OtherIp = 0xC0A80115;  // 192.168.1.21
const uint32_t OtherSubnetPeer = 0x0A000007;  // 10.0.0.7

Rec KnownDevices(const std::vector<std::pair<uint32_t, std::string>>& entries) {
    Rec r{1, {}};
    for (const auto& e : entries) {
        Append(r.value, U32(e.first));
        Append(r.value, Str(e.second));
    }
    return r;
}

struct Posted {
    int32_t kind;
    uint32_t address;
    uint32_t port;
    uint32_t interfaceIndex;
};

std::vector<std::string> Render(const std::vector<Posted>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        char text[64];
        std::snprintf(text, sizeof text, "kind %d -> %08X:%u if %u", e.kind,
                      e.address, e.port, e.interfaceIndex);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> Render(const std::vector<rt::NamerEvent>& events) {
    std::vector<Posted> posted;
    for (const auto& e : events)
        posted.push_back({e.kind, e.address, e.port, e.interfaceIndex});
    return Render(posted);
}

const Posted LateToPeer = {KindDelayedHello, Peer, PeerPort, 0};
const Posted NowToPeer = {KindHello, Peer, PeerPort, 0};

struct QueryCase {
    const char* name;
    std::vector<Rec> records;
    std::vector<Posted> posted;
    std::string storedName = "";  // stored as record 34 when not empty
    uint8_t flags = 0;
    uint32_t from = Peer;
    uint16_t port = PeerPort;
};

const std::vector<QueryCase> Cases = {
    {"empty_query_answered_late", {}, {LateToPeer}},
    {"flag_40_answered_late_to_everyone", {}, {{KindDelayedHello, Everyone, 1069, 0}},
     "", 0x40, OtherSubnetPeer, 6000},

    // ---- record 32 ----
    {"device_type_with_any_subtype", {{32, Hex("05 00")}}, {LateToPeer}},
    {"device_type_with_own_subtype", {{32, Hex("05 07")}}, {LateToPeer}},
    {"device_type_with_other_subtype", {{32, Hex("05 08")}}, {}},
    {"other_device_type", {{32, Hex("06 07")}}, {}},
    {"device_type_of_one_byte", {{32, Hex("05")}}, {}},

    // ---- other stored records ----
    {"record_37_equal", {{37, testwire::Text("T37")}}, {LateToPeer}},
    {"record_37_differs_in_a_byte", {{37, testwire::Text("T38")}}, {}},
    {"record_37_differs_in_length", {{37, testwire::Text("T370")}}, {}},
    {"record_37_case_matters", {{37, testwire::Text("t37")}}, {}},
    {"all_stored_records_equal",
     {{32, Hex("05 07")}, {37, testwire::Text("T37")},
      {40, testwire::Text("Device forty")}, {39, testwire::Text("Text 39")},
      {38, testwire::Text("T38")}},
     {LateToPeer}},
    {"later_mismatch_fails_query",
     {{32, Hex("05 07")}, {38, testwire::Text("T39")}}, {}},
    {"service_list_not_held", {{43, {}}}, {}},
    {"address_record_never_held", {{33, {}}}, {}},
    {"name_record_never_held", {{34, {}}}, {}},
    {"address_record_35_never_held", {{35, U32(OwnIp)}}, {}},
    {"settings_record_36_never_held", {{36, {}}}, {}},
    {"unassigned_type_127_not_held", {{127, {}}}, {}},
    {"types_outside_32_to_127_ignored",
     {{0, Hex("01")}, {2, Hex("00 00")}, {31, {}}, {128, Hex("FF")},
      {255, {}}},
     {LateToPeer}},

    // ---- KnownDevices ----
    {"known_devices_own_address_empty_name_silences",
     {KnownDevices({{OwnIp, ""}})}, {}},
    {"known_devices_other_address_answered",
     {KnownDevices({{OtherIp, ""}})}, {LateToPeer}},
    {"known_devices_second_entry_silences",
     {KnownDevices({{OtherIp, "x"}, {OwnIp, ""}})}, {}},
    {"known_devices_interface_name_is_not_the_table_name",
     {KnownDevices({{OwnIp, "eth0"}})}, {LateToPeer}},
    {"known_devices_empty_record_answered", {{1, {}}}, {LateToPeer}},

    // ---- a stored name (record 34): the full hello at once ----
    {"name_matches_regardless_of_case", {{34, testwire::Text("dEV")}},
     {NowToPeer}, "Dev"},
    {"name_match_with_flag_40_answered_late", {{34, testwire::Text("DEV")}},
     {{KindDelayedHello, Everyone, 1069, 0}}, "Dev", 0x40, OtherSubnetPeer,
     6000},
    {"name_differs", {{34, testwire::Text("Dew")}}, {}, "Dev"},
    {"name_case_folding_spares_other_bytes", {{34, testwire::Text("DEV`{")}},
     {}, "Dev@["},
    {"name_with_other_bytes_equal", {{34, testwire::Text("dEV@[")}},
     {NowToPeer}, "Dev@["},
    {"non_ascii_name_compared_exactly", {{34, testwire::Text("d\xC9v")}}, {},
     "D\xC9v"},
    {"non_ascii_name_equal", {{34, testwire::Text("D\xC9v")}}, {NowToPeer},
     "D\xC9v"},
    {"known_devices_with_stored_name_silences",
     {KnownDevices({{OwnIp, "DEV"}})}, {}, "Dev"},
    {"unnamed_query_with_stored_name_answered_late", {}, {LateToPeer}, "Dev"},
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, PostsTheExpectedHello) {
    const QueryCase& c = GetParam();
    CoreHarness h;
    h.Build();
    h.MarkStarted();
    if (!c.storedName.empty())
        h.core->SetTextRecord(34, c.storedName.c_str(), 0);

    Deliver(h, Datagram(2, c.flags, c.records), c.from, c.port);

    EXPECT_EQ(Render(NamerCoreTestAccess::DrainEvents(*h.core)),
              Render(c.posted));
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_TRUE(h.host.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<QueryCase>& info) {
        return std::string(info.param.name);
    });

// The address that KnownDevices must name is that of the interface on the
// sender's subnet, and the posted hello is that interface's.
TEST(QueryInterfaceTest, KnownDevicesComparedWithTheSelectedInterface) {
    CoreHarness h(2);  // interface 1: 10.0.1.20/16
    h.Build();
    h.MarkStarted();
    const uint32_t peerOnInterface1 = 0x0A000505;  // 10.0.5.5

    Deliver(h, Datagram(2, 0, {KnownDevices({{0x0A000114, ""}})}),
            peerOnInterface1, PeerPort);
    Deliver(h, Datagram(2, 0, {KnownDevices({{OwnIp, ""}})}),
            peerOnInterface1, PeerPort);

    const std::vector<Posted> expected = {
        {KindDelayedHello, peerOnInterface1, PeerPort, 1}};
    EXPECT_EQ(Render(NamerCoreTestAccess::DrainEvents(*h.core)),
              Render(expected));
}

}  // namespace
