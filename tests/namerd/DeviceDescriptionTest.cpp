// The records handed to the library: field placement as zizovedi.h fixes it.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/namerd/DeviceDescription.h"

namespace namerd {
namespace {

// DeviceInfo's raw bytes are read here, so a change to field order or width fails in this test and
// not only inside the library.
TEST(DeviceDescriptionTest, DeviceInfoCarriesTypeMacAndTexts) {
    DaemonOptions options;
    options.deviceType = 7;
    options.deviceSubtype = 200;
    // Fifteen characters are expected back whole, with the terminator at index 15.
    options.text37 = std::string(15, 'a');
    options.text40 = "shelf";
    const DeviceInfo device = MakeDeviceInfo(options, 0x001122334455u, "host");
    const unsigned char* bytes =
        reinterpret_cast<const unsigned char*>(&device);
    // deviceType and deviceSubtype, little-endian u32 at 0 and 4.
    EXPECT_EQ(0, std::memcmp(bytes, "\x07\0\0\0\xC8\0\0\0", 8));
    // 00:11:22:33:44:55 as the u64 at offset 8.
    EXPECT_EQ(0, std::memcmp(bytes + 8, "\x55\x44\x33\x22\x11\x00\x00\x00", 8));
    EXPECT_EQ(std::string(device.record37Text), std::string(15, 'a'));
    EXPECT_EQ(device.record37Text[15], '\0');
    // record38Text holds NAMERD_VERSION, not a value taken from options.
    EXPECT_STREQ(device.record38Text, NAMERD_VERSION);
    // The third argument of MakeDeviceInfo becomes record39Text.
    EXPECT_STREQ(device.record39Text, "host");
    EXPECT_STREQ(device.record40Text, "shelf");
}

// Addresses are host-order u32 values. The gateway comes from the second argument, and
// autoAddress, extraAddress and settingsText stay zero or empty.
TEST(DeviceDescriptionTest, InterfaceInfoCarriesAddressesAndName) {
    const HostInterface eth0{"eth0", 0x0A000002, 0xFFFFFF00, true, false};
    const InterfaceInfo info = MakeInterfaceInfo(eth0, 0x0A000001);
    EXPECT_EQ(info.autoAddress, 0u);
    EXPECT_EQ(info.address, 0x0A000002u);
    EXPECT_EQ(info.netmask, 0xFFFFFF00u);
    EXPECT_EQ(info.gateway, 0x0A000001u);
    EXPECT_EQ(info.extraAddress, 0u);
    EXPECT_STREQ(info.name, "eth0");
    EXPECT_STREQ(info.settingsText, "");
}

// HostNameText is bounded by Text39Max, the limit for the record that receives MakeDeviceInfo's
// host text.
TEST(DeviceDescriptionTest, HostNameFitsText39) {
    EXPECT_LE(HostNameText().size(), Text39Max);
}

}  // namespace
}  // namespace namerd
