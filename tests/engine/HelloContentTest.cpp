// What a hello carries: the identity records of its interface, then the
// stored records its variant admits, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"
#include "win32/dll/NetworkInterface.h"

using testwire::Bytes;

namespace {

const uint32_t kPeer = 0x0A000007;  // 10.0.0.7
const uint16_t kPeerPort = 5000;

// Sends one hello of interface `i` to the peer and reads it back.
PacketView SendAndRead(CoreHarness& h, bool shortHello, uint16_t i = 0) {
    h.transport.ClearSent();
    h.core->SendHello(kPeer, kPeerPort, i, shortHello);
    const auto sent = h.transport.Sent();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return PacketView();
    EXPECT_EQ(sent[0].address, kPeer);
    EXPECT_EQ(sent[0].port, kPeerPort);
    return ReadPacket(sent[0].bytes);
}

Bytes Value(const PacketView& p, uint8_t type) {
    const testwire::Rec* r = p.Find(type);
    return r ? r->value : Bytes{0xEE, 0xEE};  // never a valid value here
}

TEST(HelloContent, FullHelloOfTheDefaultInterfaceIsExact) {
    CoreHarness h;
    h.Build(5, 7);
    h.MarkStarted();

    const uint8_t expected[] = {
        0x5A, 0x59, 0x4C, 0x52,              // magic "ZYLR"
        0x04,                                // version 4
        0x00,                                // flags 0
        0x01,                                // command 1 (hello)
        0x00,                                // status 0
        0x49,                                // payload length 73
        0x21, 0x06, 0x00, 0x11, 0x22, 0x33,  // 33 hardware address, 6 bytes:
        0x44, 0x55,                          //    00:11:22:33:44:55
        0x22, 0x04, 0x65, 0x74, 0x68, 0x30,  // 34 name, 4 bytes: "eth0"
        0x23, 0x04, 0x14, 0x01, 0xA8, 0xC0,  // 35 address 192.168.1.20 (LE)
        0x24, 0x0E,                          // 36 network settings, 14 bytes:
        0x00,                                //    auto address off
        0x00, 0xFF, 0xFF, 0xFF,              //    netmask 255.255.255.0
        0x01, 0x01, 0xA8, 0xC0,              //    gateway 192.168.1.1
        0x00, 0x00, 0x00, 0x00,              //    extra address 0.0.0.0
        0x00,                                //    settings text "" (length 0)
        0x20, 0x02, 0x05, 0x07,              // 32 device type 5, subtype 7
        0x25, 0x03, 0x54, 0x33, 0x37,        // 37 "T37"
        0x28, 0x0C, 0x44, 0x65, 0x76, 0x69,  // 40 "Device forty"
        0x63, 0x65, 0x20, 0x66, 0x6F, 0x72,
        0x74, 0x79,
        0x27, 0x07, 0x54, 0x65, 0x78, 0x74,  // 39 "Text 39"
        0x20, 0x33, 0x39,
        0x26, 0x03, 0x54, 0x33, 0x38,        // 38 "T38"
    };

    h.core->SendHello(kPeer, kPeerPort, 0, false);
    h.core->SendHello(kPeer, kPeerPort, 0, true);
    const auto sent = h.transport.Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, Bytes(std::begin(expected), std::end(expected)));
    EXPECT_EQ(sent[1].bytes, sent[0].bytes)
        << "with no visibility-1 record, the short hello equals the full one";
}

// The record order of each variant for several table states.
struct TableCase {
    const char* name;
    std::function<void(NamerCore&)> change;
    bool shortHello;
    std::vector<int> types;
};

const std::vector<int> kBase = {33, 34, 35, 36, 32, 37, 40, 39, 38};
std::vector<int> With43() {
    std::vector<int> t = kBase;
    t.push_back(43);
    return t;
}

void AddWeb(NamerCore& c) { c.AddServiceRecord(ByteString("web"), 80); }
void AddWebFtpRemoveWeb(NamerCore& c) {
    c.AddServiceRecord(ByteString("web"), 80);
    c.AddServiceRecord(ByteString("ftp"), 21);
    c.RemoveServiceRecord(ByteString("web"));
}

class HelloRecords : public ::testing::TestWithParam<TableCase> {};

TEST_P(HelloRecords, CarryIdentityThenAdmittedStoredRecordsInOrder) {
    const TableCase& c = GetParam();
    CoreHarness h;
    NamerCore& core = h.Build();
    h.MarkStarted();
    if (c.change) c.change(core);

    const PacketView p = SendAndRead(h, c.shortHello);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.command, 1u);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.status, 0u);
    EXPECT_EQ(p.Types(), c.types);
    // Stored records go out with the table's own value.
    const RecordList& table = NamerCoreTestAccess::Records(core);
    for (const auto& r : p.records) {
        const NamerRecord* stored = table.Find(r.type);
        if (!stored) continue;
        EXPECT_EQ(r.value, Bytes(stored->Data(), stored->Data() + stored->Length()))
            << "record " << int(r.type);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HelloRecords,
    ::testing::ValuesIn(std::vector<TableCase>{
        {"AsBuilt_Full", nullptr, false, kBase},
        {"AsBuilt_Short", nullptr, true, kBase},
        {"ServiceAdded_Full", AddWeb, false, With43()},
        {"ServiceAdded_Short", AddWeb, true, With43()},
        {"ServiceRemoved_Full", AddWebFtpRemoveWeb, false, With43()},
        {"ServiceRemoved_Short", AddWebFtpRemoveWeb, true, kBase},
    }),
    [](const ::testing::TestParamInfo<TableCase>& i) { return i.param.name; });

// Records 34 and 36 from the interface's settings.
struct IdentityCase {
    const char* name;
    std::string interfaceName;
    bool autoAddress;
    uint32_t extraAddress;
    std::string settingsText;
    size_t settingsLength;  // expected length of record 36
};

class IdentityRecords : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityRecords, NameAndSettingsFollowTheInterface) {
    const IdentityCase& c = GetParam();
    CoreHarness h;
    FakeNetworkInterface& n = *h.interfaces[0];
    n.name = c.interfaceName;
    n.autoAddress = c.autoAddress;
    n.extraAddress = c.extraAddress;
    n.settingsText = c.settingsText;
    h.Build();
    h.MarkStarted();

    const PacketView p = SendAndRead(h, false);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(Value(p, 34), testwire::Text(c.interfaceName));

    Bytes settings = {static_cast<uint8_t>(c.autoAddress ? 1 : 0)};
    testwire::Append(settings, testwire::U32(n.netmask));
    testwire::Append(settings, testwire::U32(n.gateway));
    testwire::Append(settings, testwire::U32(c.extraAddress));
    testwire::Append(settings, testwire::Str(c.settingsText));
    EXPECT_EQ(Value(p, 36), settings);
    EXPECT_EQ(Value(p, 36).size(), c.settingsLength);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, IdentityRecords,
    ::testing::ValuesIn(std::vector<IdentityCase>{
        {"EmptyNameAndText", "", false, 0, "", 14},
        {"Text200Bytes", "eth0", false, 0, std::string(200, 'x'), 215},
        {"AutoAddressAndExtra", "wlan", true, 0x01020304, "dhcp", 18},
        {"Text127Bytes", "eth0", false, 0, std::string(127, 'y'), 141},
        {"Text128Bytes", "eth0", false, 0, std::string(128, 'y'), 143},
    }),
    [](const ::testing::TestParamInfo<IdentityCase>& i) { return i.param.name; });

// The host's InterfaceInfo gives any non-zero autoAddress; the hello says 1.
TEST(HelloContent, NonZeroAutoAddressOfTheHostRecordGoesOutAsOne) {
    InterfaceInfo info = {};
    info.autoAddress = 5;
    info.address = 0xC0A8010A;
    info.netmask = 0xFFFFFF00;
    NetworkInterface n(info, 0x001122334455ULL, nullptr);
    NetworkInterfaceBase* list[] = {&n};
    FakeTransport transport;
    FakeHost host;
    NamerCore core(transport, list, 1, host, 1, 2, "", "", "", "");
    NamerCoreTestAccess::MarkStarted(core);

    core.SendHello(kPeer, kPeerPort, 0, false);
    const auto sent = transport.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes settings = Value(ReadPacket(sent[0].bytes), 36);
    ASSERT_EQ(settings.size(), 14u);
    EXPECT_EQ(settings[0], 0x01);
}

TEST(HelloContent, OneBuildFillsEveryInterfaceWithItsOwnIdentity) {
    CoreHarness h(2);
    h.interfaces[1]->name = "wlan";
    h.interfaces[1]->settingsText = "second";
    h.interfaces[1]->mac = 0x0A0B0C0D0E0FULL;  // record 33 is the device's
    NamerCore& core = h.Build();

    core.BuildHellos();
    EXPECT_TRUE(NamerCoreTestAccess::HelloCacheValid(core));
    for (int i = 0; i < 2; ++i) {
        const FakeNetworkInterface& n = *h.interfaces[i];
        for (const ByteArray* packet : {NamerCoreTestAccess::FullHello(core, i),
                                        NamerCoreTestAccess::ShortHello(core, i)}) {
            ASSERT_NE(packet, nullptr) << "interface " << i;
            const PacketView p =
                ReadPacket(Bytes(packet->Items(), packet->Items() + packet->Count()));
            ASSERT_TRUE(p.valid);
            EXPECT_EQ(p.Types(), kBase);
            EXPECT_EQ(Value(p, 33), testwire::Mac(h.Mac())) << "interface " << i;
            EXPECT_EQ(Value(p, 34), testwire::Text(n.name));
            EXPECT_EQ(Value(p, 35), testwire::U32(n.address));
            const Bytes settings = Value(p, 36);
            EXPECT_EQ(Bytes(settings.begin() + 13, settings.end()),
                      testwire::Str(n.settingsText));
        }
    }
}

}  // namespace
