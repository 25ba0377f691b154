// Reaching a device whatever its subnet: which interfaces a request leaves
// by, with which flags, where it is addressed, and which answers on port
// 1069 count.
#include <gtest/gtest.h>

#include "FakeChannel.h"
#include "tests/support/Datagram.h"
#include "tools/namer/peer/Exchange.h"
#include "tools/namer/peer/Route.h"

namespace {

using peertest::FakeChannel;
using testwire::Datagram;
using testwire::Mac;

// The one device every request here is addressed to; the stray in the Exchange test carries a MAC
// differing only in its last byte, so matching has to compare the whole value.
constexpr uint64_t DeviceMac = 0x027700000001ull;
// All ones, the limited broadcast address; every request in both SendToEveryInterface tests goes
// here on port 1069, whichever interface it leaves by.
constexpr uint32_t BroadcastAddress = 0xFFFFFFFFu;

// The bench: eth0 10.77.0.1/16, wlan0 192.168.1.5/24, usb0 without an
// IPv4 address, and docker0 (not selected).
std::vector<peer::LocalInterface> Bench() {
    // Indexes 2 to 5 are the numbers that sentVia, heardOn, via and arrivedOn are compared
    // against; the fourth field is the selection, which docker0 alone lacks here.
    std::vector<peer::LocalInterface> list(4);
    list[0] = {2, "eth0", true, true, {{0x0A4D0001u, 0xFFFF0000u}}};
    list[1] = {3, "wlan0", true, true, {{0xC0A80105u, 0xFFFFFF00u}}};
    list[2] = {4, "usb0", true, true, {}};
    list[3] = {5, "docker0", true, false, {{0xAC110001u, 0xFFFF0000u}}};
    return list;
}

// Only the MAC is set; every other field of the request keeps its default.
peer::AddressedRequest Ping() {
    peer::AddressedRequest request;
    request.mac = DeviceMac;
    return request;
}

// Byte 5 of an encoded request is read as its flags; 0x40 is the bit these tests expect wherever a
// broadcast answer is asked for.
uint8_t FlagsOf(const peer::Bytes& bytes) { return bytes[5]; }

TEST(SendToEveryInterface,
     OneRequestPerSelectedInterfaceAndFlag40WhereNoAddress) {
    FakeChannel channel;
    channel.interfaces = Bench();
    // The channel can hear port 1069, so a broadcast answer could be received, and the retry may
    // ask for one everywhere.
    channel.hearsProtocolPort = true;
    peer::ExchangeOptions options;
    // One retry means two rounds, each sending once by eth0, wlan0 and usb0 (2, 3, 4), six sends
    // in all; docker0 is never used because it is not selected.
    options.retries = 1;
    options.route.escalate = true;
    // No responder is set, so nothing answers and Exchange comes back empty after both rounds.
    EXPECT_FALSE(peer::Exchange(channel, Ping(), options));
    // First attempt: direct answers asked for where the interface has an
    // address; the retry asks every device for a broadcast answer.
    const std::vector<std::pair<unsigned, uint8_t>> expected{
        {2, 0x00}, {3, 0x00}, {4, 0x40}, {2, 0x40}, {3, 0x40}, {4, 0x40}};
    // Asserted before the loop so the indexed reads below stay inside both vectors.
    ASSERT_EQ(channel.sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(channel.sentVia[i], expected[i].first) << i;
        EXPECT_EQ(FlagsOf(channel.sent[i].first), expected[i].second) << i;
        EXPECT_EQ(channel.sent[i].second.address, BroadcastAddress);
        EXPECT_EQ(channel.sent[i].second.port, 1069);
    }
}

TEST(SendToEveryInterface, WithoutPort1069NoAnswerIsAskedThere) {
    FakeChannel channel;
    channel.interfaces = Bench();
    peer::ExchangeOptions options;
    options.retries = 1;
    options.route.escalate = true;
    // broadcastReply is asked for, but this channel does not hear port 1069, so only usb0, where
    // the host has no address to be answered at, still carries 0x40.
    options.route.broadcastReply = true;
    EXPECT_FALSE(peer::Exchange(channel, Ping(), options));
    for (size_t i = 0; i < channel.sent.size(); ++i)
        EXPECT_EQ(FlagsOf(channel.sent[i].first),
                  channel.sentVia[i] == 4 ? 0x40 : 0x00)
            << i;
}

TEST(Exchange, AnswerOnPort1069CountsAndStraysThereDoNot) {
    FakeChannel channel;
    channel.hearsProtocolPort = true;
    // Each datagram arrives on interface 3 as a broadcast; the first three each differ from a
    // match in one point (MAC record 33, command, flags), so only the last may become the reply.
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        const peer::Endpoint other{0xC0A80120u, 1069};
        ch.Deliver(Datagram(0, 0x80, {{33, Mac(0x027700000002ull)}}), other, 3,
                   true);  // another device
        ch.Deliver(Datagram(10, 0x80, {{33, Mac(DeviceMac)}}), other, 3,
                   true);  // another command
        ch.Deliver(Datagram(0, 0xA0, {{33, Mac(DeviceMac)}}), other, 3,
                   true);  // a support answer
        ch.Deliver(Datagram(0, 0x80, {{33, Mac(DeviceMac)}}),
                   peer::Endpoint{0xC0A80121u, 1069}, 3, true);
    };
    const std::optional<peer::Reply> reply =
        peer::Exchange(channel, Ping(), peer::ExchangeOptions{});
    ASSERT_TRUE(reply);
    // The source address singles out the fourth datagram, since the three strays all came from
    // 0xC0A80120.
    EXPECT_EQ(reply->from.address, 0xC0A80121u);
    // broadcast and arrivedOn reflect the last two arguments given to Deliver.
    EXPECT_TRUE(reply->broadcast);
    EXPECT_EQ(reply->arrivedOn, 3u);
}

// Where a request goes for a device heard on `heardOn` at `address`/`netmask`.
struct RouteCase {
    const char* name;
    std::vector<std::string> extra;  // besides: ping MAC
    // False leaves the device description empty, as for a device not heard from yet.
    bool known;
    // Interface index handed to PlaceDevice; unused when known is false.
    unsigned heardOn;
    uint32_t address;
    uint32_t netmask;
    // Expected target address of the route; BroadcastAddress means a broadcast.
    uint32_t target;
    // Expected interface index of the route; 0 where no single interface is expected.
    unsigned via;
    bool broadcastReply;
};

class PlanRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(PlanRoute, ReachesTheDeviceWhereverItIs) {
    const RouteCase& c = GetParam();
    // Starts as broadcast on port 1069; only the two option strings below change it, and any other
    // string is ignored.
    peer::Addressing run;
    run.target = peer::Endpoint{BroadcastAddress, 1069};
    for (size_t i = 0; i < c.extra.size(); ++i) {
        if (c.extra[i] == "--broadcast-reply") run.broadcastReply = true;
        if (c.extra[i] == "--target") run.target.address = 0x0A4D0063u;
    }
    std::optional<peer::DeviceDescription> device;
    if (c.known) {
        device.emplace();
        device->address = c.address;
        device->settings = peer::NetworkSettings{};
        device->settings->netmask = c.netmask;
        // The device is placed against the same bench that PlanRoute is given.
        peer::PlaceDevice(*device, c.heardOn, Bench());
    }
    const peer::Route route = peer::PlanRoute(run, device, Bench());
    EXPECT_EQ(route.target.address, c.target);
    EXPECT_EQ(route.via, c.via);
    EXPECT_EQ(route.broadcastReply, c.broadcastReply);
    // Escalation is expected exactly when the device is unknown and the target stayed broadcast,
    // which among these cases means the two NotHeardYet ones.
    EXPECT_EQ(route.escalate, !c.known && c.target == BroadcastAddress);
}

// CannotAnswerBack: 0xC0A80120 under 0xFFFFFFF8 spans 0xC0A80120 to 0xC0A80127, leaving out
// wlan0's 0xC0A80105, so the route is unicast by wlan0 but asks for a broadcast answer.
// OnAnotherInterfacesSubnet: 0x0A4D0020 under 0xFFFF0000 gives 0x0A4D0000, eth0's network, so it
// goes by 2 although heard on 3. ForeignSubnet: 0xAC1F0514 is in neither bench subnet, so the
// request is broadcast where the device was heard.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRoute,
    testing::ValuesIn(std::vector<RouteCase>{
        {"NotHeardYet", {}, false, 0, 0, 0, BroadcastAddress, 0, false},
        {"NotHeardYetBroadcastReply",
         {"--broadcast-reply"},
         false,
         0,
         0,
         0,
         BroadcastAddress,
         0,
         true},
        {"TargetGiven",
         {"--target"},
         true,
         3,
         0xC0A80120u,
         0xFFFFFF00u,
         0x0A4D0063u,
         0,
         false},
        {"OnTheSubnet",
         {},
         true,
         3,
         0xC0A80120u,
         0xFFFFFF00u,
         0xC0A80120u,
         3,
         false},
        {"OnTheSubnetBroadcastReply",
         {"--broadcast-reply"},
         true,
         3,
         0xC0A80120u,
         0xFFFFFF00u,
         0xC0A80120u,
         3,
         true},
        // In the host's subnet, but its own /29 leaves the host out.
        {"CannotAnswerBack",
         {},
         true,
         3,
         0xC0A80120u,
         0xFFFFFFF8u,
         0xC0A80120u,
         3,
         true},
        {"ForeignSubnet",
         {},
         true,
         2,
         0xAC1F0514u,
         0xFFFFFF00u,
         BroadcastAddress,
         2,
         true},
        {"HeardWhereNoAddressIs",
         {},
         true,
         4,
         0x0A000002u,
         0xFF000000u,
         BroadcastAddress,
         4,
         true},
        // Heard on wlan0 but at home on eth0's subnet: unicast by eth0.
        {"OnAnotherInterfacesSubnet",
         {},
         true,
         3,
         0x0A4D0020u,
         0xFFFF0000u,
         0x0A4D0020u,
         2,
         false},
    }),
    [](const testing::TestParamInfo<RouteCase>& info) {
        // The case name becomes the test's name suffix, so each must be unique and made of
        // letters, digits and underscores.
        return info.param.name;
    });

}  // namespace

// --interface: a name (on Windows an adapter's friendly name) first, then
// an index; nothing named selects every broadcast-capable interface.
struct SelectCase {
    const char* name;
    std::vector<std::string> asked;
    std::vector<std::string> selected;  // empty with `error`
    // Exact message expected; an empty string means success.
    const char* error;
};

class SelectInterfaces : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectInterfaces, NamesOrIndexes) {
    std::vector<peer::LocalInterface> list = Bench();
    // Without broadcast capability docker0 is left out when nothing is named, yet ByIndex shows
    // that naming it still selects it.
    list[3].broadcastCapable = false;
    list.push_back({7, "2", true, false, {}});  // named like eth0's index
    std::string error;
    const bool ok = peer::SelectInterfaces(list, GetParam().asked, error);
    EXPECT_EQ(error, GetParam().error);
    // Success and an empty error must go together.
    EXPECT_EQ(ok, error.empty());
    std::vector<std::string> selected;
    // Names are collected in list order, so the expected lists follow the bench, not the order
    // asked.
    for (const peer::LocalInterface& local : list)
        if (local.selected) selected.push_back(local.name);
    EXPECT_EQ(selected, GetParam().selected);
}

// eth0, wlan0 and usb0 start out selected, yet ByName expects only wlan0 and the Unknown cases
// expect nothing, so selection starts afresh and a failure leaves no interface selected. In
// NameBeforeIndex the interface named 2 wins over eth0's index 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectInterfaces,
    ::testing::Values(
        SelectCase{"None", {}, {"eth0", "wlan0", "usb0", "2"}, ""},
        SelectCase{"ByName", {"wlan0"}, {"wlan0"}, ""},
        SelectCase{"ByIndex", {"5"}, {"docker0"}, ""},
        SelectCase{"NameBeforeIndex", {"2"}, {"2"}, ""},
        SelectCase{"NameAndIndex", {"eth0", "4"}, {"eth0", "usb0"}, ""},
        SelectCase{"Unknown",
                   {"Ethernet 9"},
                   {},
                   "no interface Ethernet 9 is up on this host"},
        SelectCase{
            "UnknownIndex", {"9"}, {}, "no interface 9 is up on this host"}),
    [](const ::testing::TestParamInfo<SelectCase>& info) {
        return std::string(info.param.name);
    });
