// NetworkInterface: reading the host's InterfaceInfo at its fixed offsets,
// keeping its texts inside their fields, and handing proposed settings and
// a new name to the host's ApplySettingsFn.
#include "win32/dll/NetworkInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An InterfaceInfo as a host lays it out in memory.
InterfaceInfo InterfaceFromBytes() {
    // The record is written as raw little-endian bytes rather than field by field, so the getters
    // are checked against fixed offsets: autoAddress at 0, address at 4, netmask at 8, gateway at
    // 12, extraAddress at 16. For example, 0A 01 A8 C0 reads back as 0xC0A8010A.
    const unsigned char head[] = {
        0x02, 0x00, 0x00, 0x00,  // autoAddress 2 (any non-zero value)
        0x0A, 0x01, 0xA8, 0xC0,  // address 192.168.1.10
        0x00, 0xFF, 0xFF, 0xFF,  // netmask 255.255.255.0
        0x01, 0x01, 0xA8, 0xC0,  // gateway 192.168.1.1
        0x04, 0x03, 0x02, 0x01,  // extraAddress 1.2.3.4
    };
    // Zero-filled so that every byte not written below is 0, which also leaves both text fields
    // terminated.
    unsigned char bytes[sizeof(InterfaceInfo)] = {};
    std::memcpy(bytes, head, sizeof head);
    const char name[] = "eth0";
    const char settingsText[] = "mode=static;dns=1.1.1.1";
    // The name starts at offset 20 and the settings text at 84, so the name field spans the 64
    // bytes 20..83.
    std::memcpy(bytes + 20, name, sizeof name);
    std::memcpy(bytes + 84, settingsText, sizeof settingsText);
    InterfaceInfo info;
    // The record is built from bytes, not assigned field by field, so a layout that moved a field
    // would show up as a wrong getter value.
    std::memcpy(&info, bytes, sizeof info);
    return info;
}

const uint64_t Mac = 0x001122334455u;

// What the fake ApplySettingsFn saw, and what it answers.  With
// `scribble` it also overwrites the record it was handed, as a host may.
struct ApplySettingsSpy {
    int calls;
    InterfaceInfo seen;
    bool scribble;
    int32_t result;
};
// SpyApplySettings is a plain function pointer with no context argument, so what it sees goes into
// this global, which each SetUp zeroes.
ApplySettingsSpy spy;

int32_t ZIZOVEDI_CALL SpyApplySettings(InterfaceInfo* proposed) {
    ++spy.calls;
    // The record is copied before any scribbling, so `seen` holds what the interface handed over,
    // not the 0xEE bytes.
    spy.seen = *proposed;
    if (spy.scribble) std::memset(proposed, 0xEE, sizeof *proposed);
    return spy.result;
}

class NetworkInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&spy, 0, sizeof spy);
        // 17 differs from the 0 and 2 the interface answers itself, so a 17 can only be the host's
        // status passed through.
        spy.result = 17;
    }

    // host_ is declared before iface_, so it is initialised first and is complete when iface_ is
    // built from it.
    InterfaceInfo host_ = InterfaceFromBytes();
    NetworkInterface iface_{host_, Mac, SpyApplySettings};
};

// DeviceInfo keeps the hardware address at offset 8 in little-endian order: 55 44 33 22 11 00 00
// 00 reads as 0x001122334455, and the two high bytes stay 0.
TEST(HostRecordLayout, MacBytesAtOffsets8To15GiveTheHardwareAddress) {
    unsigned char bytes[sizeof(DeviceInfo)] = {};
    const unsigned char mac[] = {0x55, 0x44, 0x33, 0x22,
                                 0x11, 0x00, 0x00, 0x00};
    std::memcpy(bytes + 8, mac, sizeof mac);
    DeviceInfo device;
    std::memcpy(&device, bytes, sizeof device);

    NetworkInterface iface(InterfaceFromBytes(), device.mac, nullptr);
    EXPECT_EQ(iface.getMac(), 0x001122334455u);
}

TEST(NetworkInterfaceGetters, ReadTheHostRecordAtItsOffsets) {
    NetworkInterface iface(InterfaceFromBytes(), Mac, nullptr);
    EXPECT_EQ(iface.getMac(), Mac);
    EXPECT_TRUE(iface.isAutoAddress());
    EXPECT_EQ(iface.getAddress(), 0xC0A8010Au);
    EXPECT_EQ(iface.getNetmask(), 0xFFFFFF00u);
    EXPECT_EQ(iface.getGateway(), 0xC0A80101u);
    EXPECT_EQ(iface.getExtraAddress(), 0x01020304u);
    EXPECT_STREQ(iface.getName(), "eth0");
    EXPECT_STREQ(iface.getSettingsText(), "mode=static;dns=1.1.1.1");
}

TEST(NetworkInterfaceGetters, KeepTheCopyAfterTheHostReusesItsRecord) {
    InterfaceInfo host = InterfaceFromBytes();
    NetworkInterface iface(host, Mac, nullptr);
    // Overwriting the host's record after construction checks that the interface kept its own copy
    // and holds no pointer to the record.
    std::memset(&host, 0xEE, sizeof host);

    EXPECT_EQ(iface.getAddress(), 0xC0A8010Au);
    EXPECT_STREQ(iface.getName(), "eth0");
    EXPECT_STREQ(iface.getSettingsText(), "mode=static;dns=1.1.1.1");
}

TEST(NetworkInterfaceGetters, CutHostTextsThatFillTheirWholeField) {
    InterfaceInfo host = InterfaceFromBytes();
    // Both fields are filled to the end with no terminator. The getters still return terminated
    // text, cut to field size minus one: 63 of 64 and 255 of 256.
    std::memset(host.name, 'N', sizeof host.name);
    std::memset(host.settingsText, 'S', sizeof host.settingsText);
    NetworkInterface iface(host, Mac, nullptr);

    EXPECT_EQ(std::string(iface.getName()), std::string(63, 'N'));
    EXPECT_EQ(std::string(iface.getSettingsText()), std::string(255, 'S'));
}

struct LinkLocalCase {
    const char* name;
    uint32_t address;
    bool linkLocal;
};

class NetworkInterfaceLinkLocal
    : public ::testing::TestWithParam<LinkLocalCase> {};

// The cases check that every bit of 0xA9FE0000 is set, which is not the same as matching the /16
// exactly. 0xABFF0000 has all those bits and counts, while 0xA8FE0101 lacks bit 24 and 0xA9FC0101
// lacks bit 17.
TEST_P(NetworkInterfaceLinkLocal, TestsEveryBitOf169_254) {
    InterfaceInfo host = InterfaceFromBytes();
    host.address = GetParam().address;
    NetworkInterface iface(host, Mac, nullptr);
    EXPECT_EQ(iface.isLinkLocal(), GetParam().linkLocal);
}

const LinkLocalCase LinkLocalCases[] = {
    {"LinkLocalNet", 0xA9FE0A01u, true},        // 169.254.10.1
    {"LinkLocalBase", 0xA9FE0000u, true},       // 169.254.0.0
    {"AllBitsSet", 0xFFFFFFFFu, true},          // 255.255.255.255
    {"SupersetOfTheBits", 0xABFF0000u, true},   // 171.255.0.0
    {"OneBitMissingHigh", 0xA8FE0101u, false},  // 168.254.1.1
    {"OneBitMissingLow", 0xA9FC0101u, false},   // 169.252.1.1
    {"PrivateNet", 0xC0A8010Au, false},         // 192.168.1.10
    {"Unset", 0x00000000u, false},
};

INSTANTIATE_TEST_SUITE_P(
    Addresses, NetworkInterfaceLinkLocal, ::testing::ValuesIn(LinkLocalCases),
    [](const ::testing::TestParamInfo<LinkLocalCase>& info) {
        return std::string(info.param.name);
    });

TEST(NetworkInterfaceAutoAddress, AnyNonZeroValueMeansAutomatic) {
    InterfaceInfo host = InterfaceFromBytes();
    // 0x100 has a zero low byte, so a true result shows that the whole 32-bit value is tested, not
    // just its first byte.
    host.autoAddress = 0x100;
    EXPECT_TRUE(NetworkInterface(host, Mac, nullptr).isAutoAddress());
    host.autoAddress = 0;
    EXPECT_FALSE(NetworkInterface(host, Mac, nullptr).isAutoAddress());
}

// setName and applySettings with and without the host's ApplySettingsFn.
enum class Operation { SetName, ApplySettings };

struct CallbackCase {
    const char* name;
    Operation operation;
    bool withCallback;
    // The hostCalls field holds the number of calls the spy should record, and nameAfter holds
    // what getName should return afterwards.
    int32_t result;
    int hostCalls;
    const char* nameAfter;
};

class NetworkInterfaceCallback : public ::testing::TestWithParam<CallbackCase> {
protected:
    void SetUp() override {
        std::memset(&spy, 0, sizeof spy);
        spy.result = 17;
    }
};

// In the table below, setName never calls the host and returns 0 when a callback is present.
// Without a callback, both operations return 2 and change nothing. applySettings with a callback
// returns the host's 17, and neither operation changes the address.
TEST_P(NetworkInterfaceCallback, AnswersAsTheHostAllows) {
    const CallbackCase& c = GetParam();
    NetworkInterface iface(InterfaceFromBytes(), Mac,
                           c.withCallback ? SpyApplySettings : nullptr);

    const int32_t result =
        c.operation == Operation::SetName
            ? iface.setName("wlan0")
            : iface.applySettings(0, 0x0A000005u, 0xFF000000u, 0x0A000001u, 0,
                                  "manual");

    EXPECT_EQ(result, c.result);
    EXPECT_EQ(spy.calls, c.hostCalls);
    EXPECT_STREQ(iface.getName(), c.nameAfter);
    EXPECT_EQ(iface.getAddress(), 0xC0A8010Au);
}

const CallbackCase CallbackCases[] = {
    {"SetNameWithout", Operation::SetName, false, 2, 0, "eth0"},
    {"SetNameWith", Operation::SetName, true, 0, 0, "wlan0"},
    {"ApplySettingsWithout", Operation::ApplySettings, false, 2, 0, "eth0"},
    {"ApplySettingsWithReturnsHostStatus", Operation::ApplySettings, true, 17,
     1, "eth0"},
};

INSTANTIATE_TEST_SUITE_P(
    Operations, NetworkInterfaceCallback, ::testing::ValuesIn(CallbackCases),
    [](const ::testing::TestParamInfo<CallbackCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(NetworkInterfaceTest, ApplySettingsPassesTheGivenFieldsAndTheName) {
    ASSERT_EQ(iface_.applySettings(0, 0x0A000005u, 0xFF000000u, 0x0A000001u,
                                   0x0A000002u, "dhcp"),
              17);

    ASSERT_EQ(spy.calls, 1);
    // Before the call, the host record has autoAddress 2. The spy receiving 0 shows that the given
    // value replaces the stored one, while the name "eth0" is still taken from the interface.
    EXPECT_EQ(spy.seen.autoAddress, 0u);  // was 2: set, not merged
    EXPECT_EQ(spy.seen.address, 0x0A000005u);
    EXPECT_EQ(spy.seen.netmask, 0xFF000000u);
    EXPECT_EQ(spy.seen.gateway, 0x0A000001u);
    EXPECT_EQ(spy.seen.extraAddress, 0x0A000002u);
    // The settings field is 256 bytes: "dhcp" plus 252 zero bytes, so no trace of the 23-character
    // old text remains.
    EXPECT_STREQ(spy.seen.name, "eth0");
    // The shorter text leaves nothing of the old one behind its terminator.
    EXPECT_EQ(std::string(spy.seen.settingsText, sizeof spy.seen.settingsText),
              std::string("dhcp") + std::string(252, '\0'));
}

TEST_F(NetworkInterfaceTest, ApplySettingsLeavesTheInterfaceUnchanged) {
    // The spy overwrites the record it was handed, so the getters below pass only if applySettings
    // gave the host a copy and left the interface's own fields untouched.
    spy.scribble = true;
    iface_.applySettings(1, 0, 0, 0, 0, "");

    // The spy still saw the proposed autoAddress 1, but the interface keeps its original non-zero
    // value.
    EXPECT_EQ(spy.seen.autoAddress, 1u);
    EXPECT_STREQ(iface_.getName(), "eth0");
    EXPECT_TRUE(iface_.isAutoAddress());
    EXPECT_EQ(iface_.getAddress(), 0xC0A8010Au);
    EXPECT_EQ(iface_.getNetmask(), 0xFFFFFF00u);
    EXPECT_EQ(iface_.getGateway(), 0xC0A80101u);
    EXPECT_EQ(iface_.getExtraAddress(), 0x01020304u);
    EXPECT_STREQ(iface_.getSettingsText(), "mode=static;dns=1.1.1.1");
}

// A 300-character text is cut to 255 characters plus a terminator, which fills the 256-byte field.
TEST_F(NetworkInterfaceTest, ApplySettingsCutsALongSettingsTextTo255) {
    const std::string text(300, 't');
    iface_.applySettings(0, 1, 1, 0, 0, text.c_str());

    EXPECT_EQ(std::string(spy.seen.settingsText), std::string(255, 't'));
}

// A name set with setName is what the next applySettings hands to the host.
TEST_F(NetworkInterfaceTest, SetNameThenApplySettingsCarriesTheNewName) {
    ASSERT_EQ(iface_.setName("uplink"), 0);
    iface_.applySettings(0, 1, 1, 0, 0, "");

    EXPECT_STREQ(iface_.getName(), "uplink");
    EXPECT_STREQ(spy.seen.name, "uplink");
}

// A 100-character name is cut to 63 characters, leaving room for the terminator in the 64-byte
// field, and setName still returns 0.
TEST_F(NetworkInterfaceTest, SetNameCutsALongNameTo63) {
    const std::string name(100, 'x');
    ASSERT_EQ(iface_.setName(name.c_str()), 0);

    EXPECT_EQ(std::string(iface_.getName()), std::string(63, 'x'));
}

TEST_F(NetworkInterfaceTest, SetNameAcceptsItsOwnName) {
    // Source and destination are the same buffer here, so this checks that copying a name onto
    // itself leaves "eth0" intact.
    ASSERT_EQ(iface_.setName(iface_.getName()), 0);
    EXPECT_STREQ(iface_.getName(), "eth0");
}

}  // namespace
