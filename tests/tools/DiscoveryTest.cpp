// Discovery against scripted devices: the query bytes, rounds that silence
// the devices already found, hellos read after the window and the round
// they add, one row per hardware address, and the size bound of the KnownDevices list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FakeChannel.h"
#include "tests/support/Datagram.h"
#include "tools/namer/peer/Discovery.h"

namespace {

using peertest::FakeChannel;
using testwire::Datagram;
using testwire::Hex;

// All-ones address on port 1069, the port every scripted device here sends from; most tests aim
// their queries at it, so any device may answer.
const peer::Endpoint BroadcastAddress{0xFFFFFFFFu, 1069};

// A scripted device: the hardware address its hello carries in record 33 and the IPv4 address it
// carries in record 35 and sends from.
struct LabDevice {
    uint64_t mac;
    uint32_t address;
};

// Builds a hello: command 1 and flags 0, with record 33 holding the hardware address and record 35
// holding the address. The OneRowPerHardwareAddress test shows that a hello lacking record 33 is
// not listed.
peer::Bytes HelloOf(const LabDevice& device) {
    return Datagram(
        1, 0,
        {{33, testwire::Mac(device.mac)}, {35, testwire::U32(device.address)}});
}

// Addresses named in the query's KnownDevices record (all names empty).
std::vector<uint32_t> KnownIn(const peer::Bytes& query) {
    // The result is dereferenced without a check, so the caller must pass bytes that decode. The
    // queries from Discover and EncodeQuery always do.
    const std::optional<peer::Message> message =
        peer::DecodeMessage(query.data(), query.size());
    // Addresses come back in record order. The list is empty when record 1 is absent, as in a
    // first query or one with nothing known.
    std::vector<uint32_t> known;
    if (const peer::WireRecord* record = message->Find(1))
        for (size_t pos = 0; pos + 5 <= record->value.size(); pos += 5) {
            // Every entry whose name byte is not 0 is reported, and the address is still
            // collected.
            EXPECT_EQ(record->value[pos + 4], 0) << "entry names must be empty";
            known.push_back(*peer::DecodeU32(peer::Bytes(
                record->value.begin() + static_cast<long>(pos),
                record->value.begin() + static_cast<long>(pos) + 4)));
        }
    return known;
}

// Devices that answer every query that does not name them; `late` join
// after the first query.
FakeChannel::Responder Devices(std::vector<LabDevice> early,
                               std::vector<LabDevice> late) {
    // The query counter lives behind a shared_ptr, so every copy of the returned lambda counts the
    // same Send calls.
    auto queries = std::make_shared<int>(0);
    // early and late are captured by value, so they outlive this call to Devices.
    return [=](const peer::Bytes& query, peer::Endpoint, FakeChannel& channel) {
        std::vector<LabDevice> present = early;
        // The counter is post-incremented, so only the early devices answer the first query; late
        // devices join from the second query on. With Devices({a, b}, {c}), query 1 reaches a and
        // b, and query 2 reaches a, b and c, less those it lists.
        if ((*queries)++ > 0)
            present.insert(present.end(), late.begin(), late.end());
        // A device named in the query's KnownDevices stays silent. This is how a later round finds
        // only new devices.
        const std::vector<uint32_t> known = KnownIn(query);
        // The hellos are queued inside Send, so Discover finds them waiting as soon as it reads.
        for (const LabDevice& device : present)
            if (std::find(known.begin(), known.end(), device.address) ==
                known.end())
                channel.Deliver(HelloOf(device),
                                peer::Endpoint{device.address, 1069});
    };
}

// EncodeQuery takes filter records, known addresses and an out-parameter that receives how many
// addresses it listed. The payload of 16 is the 4-byte filter record plus the KnownDevices record:
// 2 header bytes and 2 × 5 entry bytes.
TEST(QueryBytes, FiltersThenKnownDevices) {
    size_t listed = 0;
    const peer::Bytes query =
        peer::EncodeQuery({peer::WireRecord{32, Hex("0500")}},
                          {0x0A4D000Au, 0x0A4D000Bu}, listed);
    // Both addresses fit, so listed equals the input size.
    EXPECT_EQ(listed, 2u);
    EXPECT_EQ(
        query,
        Hex("5A594C52 04 00"
            "02 00 10"     // query, status 0, payload 16
            "20 02 05 00"  // record 32: type 5, any subtype
            "01 0A 0A004D0A 00 0B004D0A 00"));  // KnownDevices: 10.77.0.10 "", 10.77.0.11 ""
    // With nothing to filter or list, no record is written at all and the payload length is 0.
    // listed is reset to 0 rather than kept from the previous call.
    EXPECT_EQ(peer::EncodeQuery({}, {}, listed),
              Hex("5A594C52 04 00 02 00 00"));
    EXPECT_EQ(listed, 0u);
}

// 3000 entries of 5 bytes each are far more than one datagram may carry, so EncodeQuery must stop
// listing early.
TEST(QueryBytes, KnownDevicesStopAtTheDeviceReceiveBuffer) {
    std::vector<uint32_t> many(3000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = 0x0A4D0000u + static_cast<uint32_t>(i);
    size_t listed = 0;
    const peer::Bytes query =
        peer::EncodeQuery({peer::WireRecord{37, Hex("616263")}}, many, listed);
    // The query stays within DeviceReceiveBuffer but is not short of it by more than one entry
    // plus 21 bytes of slack. Listing stops only when the next entry no longer fits.
    EXPECT_LE(query.size(), peer::DeviceReceiveBuffer);
    EXPECT_GT(query.size(),
              peer::DeviceReceiveBuffer - peer::KnownDeviceEntrySize - 21);
    // Truncation keeps a prefix: the first `listed` addresses, in input order.
    EXPECT_EQ(KnownIn(query),
              std::vector<uint32_t>(many.begin(),
                                    many.begin() + static_cast<long>(listed)));
}

// Three fixed rounds. Device c answers only from the second query on, so each round adds something
// different.
TEST(Discover, LaterRoundsNameTheFoundDevicesAndFindOnlyNewOnes) {
    FakeChannel channel;
    const LabDevice a{0x027700000001ull, 0x0A4D000Au},
        b{0x027700000002ull, 0x0A4D000Bu}, c{0x027700000003ull, 0x0A4D000Cu};
    channel.responder = Devices({a, b}, {c});
    peer::DiscoveryOptions options;
    options.target = BroadcastAddress;
    options.rounds = 3;
    std::vector<std::pair<int, uint64_t>> hellos;
    std::vector<std::pair<int, size_t>> queries;
    peer::DiscoveryEvents events;
    // onQuery reports each round and how many addresses its query listed. The expected {1,0},
    // {2,2}, {3,3} show that every round lists all devices found so far.
    events.onQuery = [&](int round, size_t known) {
        queries.emplace_back(round, known);
    };
    // isNew is expected to be true for every hello, because a device answers only while its query
    // does not list it.
    events.onHello = [&](int round, const peer::DeviceDescription& d,
                         bool isNew, bool) {
        EXPECT_TRUE(isNew);
        hellos.emplace_back(round, d.mac);
    };
    bool sendOk = false;
    const std::vector<peer::DeviceDescription> found =
        peer::Discover(channel, options, events, sendOk);
    EXPECT_TRUE(sendOk);
    // Round 1 hears a and b, and round 2 hears c. Round 3 lists all three and hears nothing.
    EXPECT_EQ(hellos, (std::vector<std::pair<int, uint64_t>>{
                          {1, a.mac}, {1, b.mac}, {2, c.mac}}));
    EXPECT_EQ(queries,
              (std::vector<std::pair<int, size_t>>{{1, 0}, {2, 2}, {3, 3}}));
    EXPECT_EQ(found.size(), 3u);
    // Three sends are expected although round 3 finds nothing: the rounds option is run in full.
    ASSERT_EQ(channel.sent.size(), 3u);
    EXPECT_TRUE(KnownIn(channel.sent[0].first).empty());
    EXPECT_EQ(KnownIn(channel.sent[1].first),
              (std::vector<uint32_t>{a.address, b.address}));
    EXPECT_EQ(KnownIn(channel.sent[2].first),
              (std::vector<uint32_t>{a.address, b.address, c.address}));
}

// A busy host runs the tool only after the window: the hellos waiting
// then count, and, devices being found that late, one more round asks the
// devices not found yet (c, which answers only later queries), once.
TEST(Discover, HellosReadAfterTheWindowCountAndAskForOneMoreRound) {
    FakeChannel channel;
    // With readsLate set, Receive fails at once, so hellos can only be read through ReceiveWaiting
    // after the window.
    channel.readsLate = true;
    const LabDevice a{0x027700000001ull, 0x0A4D000Au},
        b{0x027700000002ull, 0x0A4D000Bu}, c{0x027700000003ull, 0x0A4D000Cu};
    channel.responder = Devices({a, b}, {c});
    peer::DiscoveryOptions options;
    options.target = BroadcastAddress;
    // A zero window makes each round's listening time end at once, so every hello is read late.
    options.window = std::chrono::milliseconds(0);
    std::vector<std::pair<int, uint64_t>> hellos;
    peer::DiscoveryEvents events;
    events.onHello = [&](int round, const peer::DeviceDescription& d, bool,
                         bool) { hellos.emplace_back(round, d.mac); };
    bool sendOk = false;
    // rounds keeps its default. The two expected sends are the first query and the one extra round
    // the late hellos cause.
    EXPECT_EQ(peer::Discover(channel, options, events, sendOk).size(), 3u);
    EXPECT_EQ(hellos, (std::vector<std::pair<int, uint64_t>>{
                          {1, a.mac}, {1, b.mac}, {2, c.mac}}));
    ASSERT_EQ(channel.sent.size(), 2u);
    // The extra query lists a and b, which were read late. Only c answers it, and c is reported in
    // round 2.
    EXPECT_EQ(KnownIn(channel.sent[1].first),
              (std::vector<uint32_t>{a.address, b.address}));
}

// Every datagram here comes from BroadcastAddress, and options keeps its defaults, so only the
// content decides what is listed.
TEST(Discover, OneRowPerHardwareAddressAndOnlyHellosCount) {
    FakeChannel channel;
    const LabDevice a{0x027700000001ull, 0x0A4D000Au};
    channel.responder = [&](const peer::Bytes&, peer::Endpoint,
                            FakeChannel& ch) {
        // The repeated hello must merge into one row, and its second arrival is reported with
        // isNew false.
        ch.Deliver(HelloOf(a), BroadcastAddress);
        ch.Deliver(HelloOf(a), BroadcastAddress);  // the same device twice
        ch.Deliver(Datagram(3, 0, {{33, testwire::Mac(0x027700000009ull)}}),
                   BroadcastAddress);  // boot-up probe
        ch.Deliver(Datagram(1, 0x80, {{33, testwire::Mac(0x02770000000Aull)}}),
                   BroadcastAddress);  // a response
        ch.Deliver(Datagram(1, 0, {{35, testwire::U32(1)}}),
                   BroadcastAddress);  // no address
    };
    peer::DiscoveryOptions options;
    int repeats = 0;
    peer::DiscoveryEvents events;
    events.onHello = [&](int, const peer::DeviceDescription&, bool isNew,
                         bool) { repeats += isNew ? 0 : 1; };
    bool sendOk = false;
    const auto found = peer::Discover(channel, options, events, sendOk);
    // The single not-new report is the second hello from a. Of the five datagrams, only a appears
    // in the result.
    EXPECT_EQ(repeats, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].mac, a.mac);
}

// Send returns false for every datagram. Discover then returns nothing and sets sendOk to false,
// overwriting the true set by the caller.
TEST(Discover, ReportsAQueryThatCouldNotBeSent) {
    FakeChannel channel;
    channel.acceptSends = false;
    bool sendOk = true;
    EXPECT_TRUE(peer::Discover(channel, peer::DiscoveryOptions{},
                               peer::DiscoveryEvents{}, sendOk)
                    .empty());
    EXPECT_FALSE(sendOk);
}

// Hellos on port 1069 may answer someone else's query: they count when
// they could answer this one.
struct StrayCase {
    // Test name suffix, also used as the parameter name.
    const char* name;
    // Filter records put into the query; each case compares them with the hello's records 32 and
    // 37.
    std::vector<peer::WireRecord> filters;
    // Address the query is sent to; all-ones means broadcast.
    uint32_t target;
    // Address the stray hello comes from; it also appears in its record 35.
    uint32_t from;
    // Whether Discover is expected to list the hello.
    bool listed;
};

class HelloOnPort1069 : public testing::TestWithParam<StrayCase> {};

// The channel hears port 1069, and the hello arrives on interface 2 with toProtocolPort set. It is
// a hello that may answer some other host's query.
TEST_P(HelloOnPort1069, CountsOnlyWhenItMatchesTheQuery) {
    const StrayCase& c = GetParam();
    FakeChannel channel;
    channel.hearsProtocolPort = true;
    channel.interfaces = {
        {2, "eth0", true, true, {{0xAC1F0505u, 0xFFFFFF00u}}}};
    channel.responder = [&](const peer::Bytes&, peer::Endpoint,
                            FakeChannel& ch) {
        // The hello carries type record 32 "0501" and text 37 "lab-model"; the cases below match
        // filters against these.
        ch.Deliver(Datagram(1, 0,
                            {{33, testwire::Mac(0x027700000001ull)},
                             {35, testwire::U32(c.from)},
                             {32, Hex("0501")},
                             {37, testwire::Text("lab-model")}}),
                   peer::Endpoint{c.from, 1069}, 2, true);
    };
    peer::DiscoveryOptions options;
    options.target = peer::Endpoint{c.target, 1069};
    options.filters = c.filters;
    bool sendOk = false;
    const auto found =
        peer::Discover(channel, options, peer::DiscoveryEvents{}, sendOk);
    // A non-matching stray leaves the result empty, and Discover still returns normally.
    ASSERT_EQ(found.size(), c.listed ? 1u : 0u);
    if (c.listed) {
        // A counted stray is named after the interface it arrived on and is expected to be marked
        // not reachable.
        EXPECT_EQ(found[0].heardOn, "eth0");
        EXPECT_EQ(found[0].reachable, false);
    }
}

// "0500" matches the hello's "0501", as the QueryBytes test notes that subtype 00 means any
// subtype, but "0502" does not. A text filter must equal the whole text, so the prefix "lab"
// fails. A filter on record 38 fails because the hello carries no record 38. With a unicast
// target, only hellos from that address count.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelloOnPort1069,
    testing::ValuesIn(std::vector<StrayCase>{
        {"NoFilter", {}, 0xFFFFFFFFu, 0x0A4D000Bu, true},
        {"TypeMatches", {{32, Hex("0500")}}, 0xFFFFFFFFu, 0x0A4D000Bu, true},
        {"SubtypeDiffers",
         {{32, Hex("0502")}},
         0xFFFFFFFFu,
         0x0A4D000Bu,
         false},
        {"TextMatches",
         {{37, testwire::Text("lab-model")}},
         0xFFFFFFFFu,
         0x0A4D000Bu,
         true},
        {"TextIsAPrefix",
         {{37, testwire::Text("lab")}},
         0xFFFFFFFFu,
         0x0A4D000Bu,
         false},
        {"TypeNotCarried",
         {{38, testwire::Text("fw-1")}},
         0xFFFFFFFFu,
         0x0A4D000Bu,
         false},
        {"FromTheTarget", {}, 0x0A4D000Bu, 0x0A4D000Bu, true},
        {"NotFromTheTarget", {}, 0x0A4D000Cu, 0x0A4D000Bu, false},
    }),
    [](const testing::TestParamInfo<StrayCase>& info) {
        // The name becomes the test's suffix, so it must be unique and a valid identifier.
        return info.param.name;
    });

// Interface 2 has an address and interface 3 has none, and both are up. The query is sent per
// interface rather than once.
TEST(Discover, AsksEveryInterfaceForDirectAndBroadcastAnswers) {
    FakeChannel channel;
    channel.hearsProtocolPort = true;
    channel.interfaces = {{2, "eth0", true, true, {{0xAC1F0505u, 0xFFFFFF00u}}},
                          {3, "eth1", true, true, {}}};
    peer::DiscoveryOptions options;
    options.target = BroadcastAddress;
    bool sendOk = false;
    peer::Discover(channel, options, peer::DiscoveryEvents{}, sendOk);
    ASSERT_EQ(channel.sent.size(), 3u);
    // eth0 gets two queries and eth1 gets one, in interface order.
    EXPECT_EQ(channel.sentVia, (std::vector<unsigned>{2, 2, 3}));
    // Byte 5 is the flags byte, after the 4 magic bytes and the version. eth0's first query has
    // flags 0x00 and its second 0x40. eth1 only gets the 0x40 one.
    EXPECT_EQ(channel.sent[0].first[5], 0x00);
    EXPECT_EQ(channel.sent[1].first[5], 0x40);
    EXPECT_EQ(channel.sent[2].first[5],
              0x40);  // no address there: only broadcast answers can come
}

// One device, heard at a different address on each of two interfaces. Each hello arrives twice.
TEST(Discover, ADeviceOnTwoInterfacesIsOneDeviceWithTwoRows) {
    FakeChannel channel;
    channel.interfaces = {
        {2, "eth0", true, true, {{0x0A4D0001u, 0xFFFF0000u}}},
        {3, "eth1", true, true, {{0xC0A80A01u, 0xFFFFFF00u}}}};
    channel.responder = [](const peer::Bytes&, peer::Endpoint,
                           FakeChannel& ch) {
        const uint64_t mac = 0x027700000001ull;
        // The four hellos per pass must collapse to one row per hardware address and interface: 2
        // rows, not 4.
        for (int copy = 0; copy < 2;
             ++copy) {  // each heard twice: one row per interface
            ch.Deliver(Datagram(1, 0,
                                {{33, testwire::Mac(mac)},
                                 {35, testwire::U32(0x0A4D000Bu)}}),
                       peer::Endpoint{0x0A4D000Bu, 1069}, 2);
            ch.Deliver(Datagram(1, 0,
                                {{33, testwire::Mac(mac)},
                                 {35, testwire::U32(0xC0A80A0Bu)}}),
                       peer::Endpoint{0xC0A80A0Bu, 1069}, 3);
        }
    };
    peer::DiscoveryOptions options;
    options.target = BroadcastAddress;
    bool sendOk = false;
    const auto found =
        peer::Discover(channel, options, peer::DiscoveryEvents{}, sendOk);
    ASSERT_EQ(found.size(), 2u);
    // Rows follow the interfaces the hellos arrived on: eth0 first, then eth1, each with the
    // address heard there.
    EXPECT_EQ(found[0].heardOn, "eth0");
    EXPECT_EQ(found[1].heardOn, "eth1");
    EXPECT_EQ(found[1].address, 0xC0A80A0Bu);
    // SharedAddresses reports nothing, because the two rows belong to one hardware address, not to
    // two devices claiming one address.
    EXPECT_TRUE(peer::SharedAddresses(found)
                    .empty());  // one device, two addresses: no duplicate
}

// What a host on the link can make discovery keep: no datagram longer than
// a device's receive buffer, no more devices than the limit, and a note
// (once) for each.
struct BoundCase {
    // Test name suffix.
    const char* name;
    size_t helloBytes;  // padding of each hello's text 37
    int devices;        // distinct hardware addresses sending one hello each
    // Passed as options.maxDevices.
    size_t maxDevices;
    // Number of rows Discover is expected to return.
    size_t kept;
    std::vector<std::string> notes;  // the start of each note, in order
};

class DiscoverBounds : public testing::TestWithParam<BoundCase> {};

// Device i sends one hello from address 0x0A4D0000 + i. The hellos carry no record 35, and the
// padding alone sets their size.
TEST_P(DiscoverBounds, KeepsWhatADeviceCanSendAndNoMore) {
    const BoundCase& c = GetParam();
    FakeChannel channel;
    channel.responder = [&](const peer::Bytes&, peer::Endpoint,
                            FakeChannel& ch) {
        for (int i = 0; i < c.devices; ++i)
            ch.Deliver(Datagram(1, 0,
                                {{33, testwire::Mac(0x027700000000ull + i)},
                                 {37, peer::Bytes(c.helloBytes, 'x')}}),
                       peer::Endpoint{0x0A4D0000u + uint32_t(i), 1069});
    };
    peer::DiscoveryOptions options;
    options.target = BroadcastAddress;
    options.maxDevices = c.maxDevices;
    std::vector<std::string> notes;
    bool sendOk = false;
    const auto found =
        peer::Discover(channel, options, peer::DiscoveryEvents{}, sendOk,
                       [&](const std::string& line) { notes.push_back(line); });
    EXPECT_EQ(found.size(), c.kept);
    ASSERT_EQ(notes.size(), c.notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(notes[i].rfind(c.notes[i], 0), 0u) << notes[i];
}

// The first two cases bracket DeviceReceiveBuffer: a hello with 8000 padding bytes is kept, and
// one with 8200 is dropped with a note. Three oversize hellos produce one warning and then one
// counting note. Five devices against a limit of 3 keep 3 and produce one warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoverBounds,
    testing::ValuesIn(std::vector<BoundCase>{
        {"HelloFillingTheDeviceBuffer", 8000, 1, 10, 1, {}},
        {"HelloLongerThanTheDeviceBuffer",
         8200,
         1,
         10,
         0,
         {"warning: dropped a datagram of 82"}},
        {"ManyLongHellosNotedOnceThenCounted",
         60000,
         3,
         10,
         0,
         {"warning: dropped a datagram of 600", "3 datagrams longer"}},
        {"DevicesUpToTheLimit", 4, 3, 3, 3, {}},
        {"DevicesPastTheLimitLeftOutNotedOnce",
         4,
         5,
         3,
         3,
         {"warning: 3 devices found, the most kept"}},
    }),
    [](const testing::TestParamInfo<BoundCase>& info) {
        // Test name suffix.
        return info.param.name;
    });

// LookUpDevice queries the target and returns the description whose hardware address matches the
// one asked for, or nothing.
TEST(LookUpDevice, WaitsForTheHelloOfThatDevice) {
    FakeChannel channel;
    channel.responder = Devices(
        {{0x027700000001ull, 0x0A4D000Au}, {0x027700000002ull, 0x0A4D000Bu}},
        {});
    const std::optional<peer::DeviceDescription> device = peer::LookUpDevice(
        channel, BroadcastAddress, 0x027700000002ull, std::chrono::seconds(1));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->address, 0x0A4D000Bu);
    // No device has this hardware address. FakeChannel's Receive returns at once on an empty
    // inbox, so the one-second timeout costs no real time.
    EXPECT_FALSE(peer::LookUpDevice(
        channel, BroadcastAddress, 0x027700000003ull, std::chrono::seconds(1)));
}

}  // namespace
