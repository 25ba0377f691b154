// What a hello carries: the identity records of its interface, then the
// stored records its variant admits, byte for byte.  The hellos are built
// by the cache on its own (HelloCache::Rebuild), from fake interfaces and a
// table; one test checks that a started core sends exactly those bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "namer/HelloCache.h"
#include "namer/RecordTable.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/CoreRecordAccess.h"
#include "tests/support/Datagram.h"
#include "win32/dll/NetworkInterface.h"

using testwire::Bytes;

namespace {

// Record 33 always carries this device-wide address, even for an interface whose own mac differs.
const uint64_t DeviceMac = 0x001122334455ULL;

// A missing packet becomes an empty byte vector, so an absent short hello compares unequal to any
// real one.
Bytes BytesOf(const ByteArray* packet) {
    return packet ? Bytes(packet->Items(), packet->Items() + packet->Count())
                  : Bytes();
}

// Both hellos of every interface, built once.
struct Built {
    std::vector<Bytes> full, shortHello;
};

// Builds a cache sized to the interface list and runs one Rebuild from the table's record list.
// After that the cache must report fresh, and both variants of each interface are copied out by
// index.
Built Build(const std::vector<NetworkInterfaceBase*>& interfaces,
            const RecordTable& table) {
    HelloCache cache(static_cast<int32_t>(interfaces.size()));
    cache.Rebuild(interfaces.data(), static_cast<int32_t>(interfaces.size()),
                  DeviceMac, table.List());
    EXPECT_TRUE(cache.IsFresh());
    Built out;
    for (size_t i = 0; i < interfaces.size(); ++i) {
        out.full.push_back(BytesOf(cache.Full(static_cast<int32_t>(i))));
        out.shortHello.push_back(BytesOf(cache.Short(static_cast<int32_t>(i))));
    }
    return out;
}

Bytes Value(const PacketView& p, uint8_t type) {
    const testwire::Rec* r = p.Find(type);
    // A non-empty placeholder can never equal an empty expected value, such as the empty name in
    // EmptyNameAndText.
    return r ? r->value : Bytes{0xEE, 0xEE};  // never a valid value here
}

// Each record is a type byte, a varint length, then the value. The payload sums to
// 8+6+6+16+4+5+14+9+5 = 73, and the 9-byte header brings the total to 82. Record 36 is 1+4+4+4+1 =
// 14 bytes.
const uint8_t ExpectedFullHello[] = {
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
    0x63, 0x65, 0x20, 0x66, 0x6F, 0x72, 0x74, 0x79,
    0x27, 0x07, 0x54, 0x65, 0x78, 0x74,              // 39 "Text 39"
    0x20, 0x33, 0x39, 0x26, 0x03, 0x54, 0x33, 0x38,  // 38 "T38"
};

TEST(HelloContent, FullHelloOfTheDefaultInterfaceIsExact) {
    FakeNetworkInterface eth0;
    const Built b = Build({&eth0}, HarnessTable());
    EXPECT_EQ(b.full[0], Bytes(std::begin(ExpectedFullHello),
                               std::end(ExpectedFullHello)));
    // With no visibility-1 record in the harness table, the two variants are built from the same
    // records.
    EXPECT_EQ(b.shortHello[0], b.full[0])
        << "with no visibility-1 record, the short hello equals the full one";
}

// The hello that answers a query naming the device (a name no hello
// carries: visibility 2) leaves a started core with exactly these bytes.
TEST(HelloContent, CoreSendsTheFullHelloExactly) {
    CoreHarness h;
    // The 5 and 7 given here come out as record 32's value 05 07 in the expected bytes.
    h.Build(5, 7);
    CoreRecordAccess::SetTextRecord(*h.core, 34, "Dev", 2);
    ASSERT_TRUE(h.Start());
    const Bytes query = testwire::Datagram(2, 0, {{34, testwire::Text("Dev")}});
    h.core->HandlePacket(query.data(), static_cast<uint32_t>(query.size()),
                         0x0A000007, 5000);
    h.ReleaseEventThread();
    const auto sent = h.transport.WaitForSent(
        1, std::chrono::seconds(10), [](const SentDatagram& d) {
            return d.address == 0x0A000007 && d.port == 5000;
        });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, Bytes(std::begin(ExpectedFullHello),
                                   std::end(ExpectedFullHello)));
}

// The record order of each variant for several table states.
struct TableCase {
    const char* name;
    int32_t serviceVisibility;  // of record 43; -1: none stored
    bool shortHello;
    std::vector<int> types;
};

// Identity records 33 to 36 come first, then the stored records in the table's list order. Record
// 43, when a case admits it, comes last.
const std::vector<int> Base = {33, 34, 35, 36, 32, 37, 40, 39, 38};
std::vector<int> With43() {
    std::vector<int> t = Base;
    t.push_back(43);
    return t;
}

class HelloRecords : public ::testing::TestWithParam<TableCase> {};

TEST_P(HelloRecords, CarryIdentityThenAdmittedStoredRecordsInOrder) {
    const TableCase& c = GetParam();
    RecordTable table = HarnessTable();
    // The value is stored and compared as raw bytes. The check below requires it to appear
    // unchanged in the hello.
    const Bytes services = testwire::Hex("03 667470 1500");  // "ftp" = 21
    // The visibilities the cases expect are 0 for both variants, 1 for the full hello only, and 2
    // for neither. A value of -1 leaves record 43 out of the table.
    if (c.serviceVisibility >= 0)
        table.Set(43, static_cast<uint32_t>(services.size()), services.data(),
                  c.serviceVisibility);
    FakeNetworkInterface eth0;
    const Built b = Build({&eth0}, table);

    const PacketView p = ReadPacket(c.shortHello ? b.shortHello[0] : b.full[0]);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.command, 1u);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.status, 0u);
    EXPECT_EQ(p.Types(), c.types);
    // Stored records go out with the table's own value.
    for (const auto& r : p.records) {
        const NamerRecord* stored = table.Find(r.type);
        // Records with no table entry are skipped, so only values copied from the table are
        // compared here.
        if (!stored) continue;
        EXPECT_EQ(r.value,
                  Bytes(stored->Data(), stored->Data() + stored->Length()))
            << "record " << int(r.type);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HelloRecords,
    ::testing::ValuesIn(std::vector<TableCase>{
        {"AsBuilt_Full", -1, false, Base},
        {"AsBuilt_Short", -1, true, Base},
        {"ServiceInEveryHello_Full", 0, false, With43()},
        {"ServiceInEveryHello_Short", 0, true, With43()},
        {"ServiceInFullHelloOnly_Full", 1, false, With43()},
        {"ServiceInFullHelloOnly_Short", 1, true, Base},
        {"ServiceInNoHello_Full", 2, false, Base},
    }),
    [](const ::testing::TestParamInfo<TableCase>& i) { return i.param.name; });

// Records 34 and 36 from the interface's settings.
struct IdentityCase {
    const char* name;
    std::string interfaceName;
    bool autoAddress;
    uint32_t extraAddress;
    std::string settingsText;
    // This is 13 fixed bytes plus the length-prefixed text. The prefix grows to two bytes at 128:
    // 127 gives 13+1+127 = 141, 128 gives 13+2+128 = 143, and 200 gives 215.
    size_t settingsLength;  // expected length of record 36
};

class IdentityRecords : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityRecords, NameAndSettingsFollowTheInterface) {
    const IdentityCase& c = GetParam();
    FakeNetworkInterface n;
    n.name = c.interfaceName;
    n.autoAddress = c.autoAddress;
    n.extraAddress = c.extraAddress;
    n.settingsText = c.settingsText;

    const PacketView p = ReadPacket(Build({&n}, HarnessTable()).full[0]);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(Value(p, 34), testwire::Text(c.interfaceName));

    // Record 36 holds one auto-address byte (0 or 1), then netmask, gateway and extra address as
    // 32-bit values, then the length-prefixed settings text.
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
    [](const ::testing::TestParamInfo<IdentityCase>& i) {
        return i.param.name;
    });

// The host's InterfaceInfo gives any non-zero autoAddress; the hello says 1.
TEST(HelloContent, NonZeroAutoAddressOfTheHostRecordGoesOutAsOne) {
    InterfaceInfo info = {};
    // The value 5 goes through a real NetworkInterface from a host record. A size of 14 means an
    // empty text, and its first byte must be exactly 1, not 5.
    info.autoAddress = 5;
    info.address = 0xC0A8010A;
    info.netmask = 0xFFFFFF00;
    NetworkInterface n(info, DeviceMac, nullptr);

    const Bytes settings =
        Value(ReadPacket(Build({&n}, HarnessTable()).full[0]), 36);
    ASSERT_EQ(settings.size(), 14u);
    EXPECT_EQ(settings[0], 0x01);
}

TEST(HelloContent, OneBuildFillsEveryInterfaceWithItsOwnIdentity) {
    FakeNetworkInterface eth0, wlan;
    wlan.name = "wlan";
    wlan.address = 0x0A000114;
    wlan.settingsText = "second";
    // wlan's own mac differs from DeviceMac, so matching record 33 below shows the hello uses the
    // device address.
    wlan.mac = 0x0A0B0C0D0E0FULL;  // record 33 is the device's
    const std::vector<FakeNetworkInterface*> list = {&eth0, &wlan};
    const Built b = Build({&eth0, &wlan}, HarnessTable());

    for (int i = 0; i < 2; ++i) {
        const FakeNetworkInterface& n = *list[i];
        for (const Bytes& packet : {b.full[i], b.shortHello[i]}) {
            const PacketView p = ReadPacket(packet);
            ASSERT_TRUE(p.valid) << "interface " << i;
            EXPECT_EQ(p.Types(), Base);
            EXPECT_EQ(Value(p, 33), testwire::Mac(DeviceMac))
                << "interface " << i;
            EXPECT_EQ(Value(p, 34), testwire::Text(n.name));
            EXPECT_EQ(Value(p, 35), testwire::U32(n.address));
            const Bytes settings = Value(p, 36);
            // Skipping the 13 fixed bytes leaves just the length-prefixed settings text of each
            // interface.
            EXPECT_EQ(Bytes(settings.begin() + 13, settings.end()),
                      testwire::Str(n.settingsText));
        }
    }
}

}  // namespace
