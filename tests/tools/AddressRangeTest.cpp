// `apply --range`: which devices get which addresses, what is skipped, and
// what a second run keeps.
#include <gtest/gtest.h>

#include "tools/namer/peer/AddressRange.h"
#include "tools/namer/peer/AddressText.h"

namespace {

peer::DeviceDescription Device(uint64_t mac, uint32_t address, uint8_t subtype,
                               const char* heardOn = "eth0") {
    peer::DeviceDescription device;
    device.mac = mac;
    device.address = address;
    device.kind = peer::DeviceKind{5, subtype};
    if (heardOn) device.heardOn = heardOn;
    return device;
}

uint32_t Ip(const char* text) { return *peer::ParseIpv4(text); }

struct RangeCase {
    const char* name;
    const char* range;
    std::optional<peer::DeviceKind> match;
    std::vector<uint32_t> answeringArp;
    bool probeFails;
    bool heardNowhere;  // 0x0202 was heard on no known interface
    std::vector<std::string>
        expected;  // per matching device by MAC: address or "invalid: ..."
};

class Ranges : public testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, AssignsFreeAddressesByHardwareAddress) {
    const RangeCase& c = GetParam();
    // Listed out of order; 10.1.2.51 is held by a device that does not match.
    const std::vector<peer::DeviceDescription> devices = {
        Device(0x0203, Ip("192.168.0.3"), 1),
        Device(0x0201, Ip("192.168.0.1"), 1),
        Device(0x0299, Ip("10.1.2.51"), 2),
        Device(0x0202, Ip("192.168.0.2"), 1, c.heardNowhere ? nullptr : "eth0"),
        Device(0x0204, Ip("10.1.2.55"), 1),  // already in the range: keeps it
    };
    peer::RangeRequest request;
    request.range = *peer::ParseAddressRange(c.range);
    request.netmask = Ip("255.255.255.0");
    request.match = c.match;
    std::vector<uint32_t> probed;
    const peer::AddressProbe probe = [&](const std::string& interfaceName,
                                         uint32_t address, std::string& why) {
        EXPECT_EQ(interfaceName, "eth0");
        probed.push_back(address);
        if (c.probeFails) {
            why = "no arping";
            return peer::ProbeAnswer::Unknown;
        }
        return std::count(c.answeringArp.begin(), c.answeringArp.end(), address)
                   ? peer::ProbeAnswer::Taken
                   : peer::ProbeAnswer::Free;
    };
    const std::vector<peer::PlanRow> rows =
        peer::PlanRange(request, devices, probe);
    std::vector<std::string> got;
    for (const peer::PlanRow& row : rows)
        got.push_back(row.invalid ? "invalid: " + *row.invalid
                                  : peer::FormatIpv4(*row.address));
    EXPECT_EQ(got, c.expected);
    for (uint32_t address : probed)
        EXPECT_NE(address, Ip("10.1.2.51"));  // held: never probed
}

const std::optional<peer::DeviceKind> Type5Sub1 = peer::DeviceKind{5, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, Ranges,
    testing::ValuesIn(std::vector<RangeCase>{
        {"SkipsHeldAndAnsweringAddresses",
         "10.1.2.50-10.1.2.60",
         Type5Sub1,
         {Ip("10.1.2.52")},
         false,
         false,
         {"10.1.2.50", "10.1.2.53", "10.1.2.54", "10.1.2.55"}},
        {"InterfaceNotKnown",
         "10.1.2.50-10.1.2.60",
         Type5Sub1,
         {},
         false,
         true,
         {"10.1.2.50",
          "invalid: 10.1.2.52 could not be probed: the interface the device "
          "was heard on is not known",
          "invalid: not assigned: an earlier address could not be probed",
          "10.1.2.55"}},
        {"HeldByTheMatchingDeviceItself",
         "10.1.2.50-10.1.2.51",
         peer::DeviceKind{5, 2},
         {},
         false,
         false,
         {"10.1.2.51"}},
        {"NoFreeAddressLeft",
         "10.1.2.50-10.1.2.50",
         std::nullopt,
         {Ip("10.1.2.50")},
         false,
         false,
         {"invalid: no free address left in the range",
          "invalid: no free address left in the range",
          "invalid: no free address left in the range",
          "invalid: no free address left in the range",
          "invalid: no free address left in the range"}},
        {"ProbeCannotRun",
         "10.1.2.60-10.1.2.70",
         Type5Sub1,
         {},
         true,
         false,
         {"invalid: 10.1.2.60 could not be probed: no arping",
          "invalid: not assigned: an earlier address could not be probed",
          "invalid: not assigned: an earlier address could not be probed",
          "invalid: not assigned: an earlier address could not be probed"}},
    }),
    [](const testing::TestParamInfo<RangeCase>& info) {
        return info.param.name;
    });

// The three forms of a range and their refusals, each of which names the
// text and says what was wrong.
struct RangeTextCase {
    const char* name;
    const char* text;
    const char* first;  // null: refused
    const char* last;
    const char* problem;  // part of the refusal
};

class RangeTexts : public testing::TestWithParam<RangeTextCase> {};

TEST_P(RangeTexts, ParsedOrRefusedWithAReason) {
    const RangeTextCase& c = GetParam();
    std::string problem;
    const std::optional<peer::AddressRange> range =
        peer::ParseAddressRange(c.text, &problem);
    if (c.first) {
        ASSERT_TRUE(range) << problem;
        EXPECT_EQ(range->first, Ip(c.first));
        EXPECT_EQ(range->last, Ip(c.last));
        return;
    }
    EXPECT_FALSE(range);
    EXPECT_EQ(problem.rfind(c.text, 0), 0u) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
}

const char* const Forms = "give FIRST-LAST (172.31.5.100-172.31.5.109)";

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTexts,
    testing::ValuesIn(std::vector<RangeTextCase>{
        {"Full", "10.1.2.50-10.1.2.99", "10.1.2.50", "10.1.2.99", nullptr},
        {"OneAddress", "10.1.2.50-10.1.2.50", "10.1.2.50", "10.1.2.50",
         nullptr},
        {"AcrossOctets", "10.1.2.250-10.1.3.5", "10.1.2.250", "10.1.3.5",
         nullptr},
        {"LastOctet", "172.31.5.100-109", "172.31.5.100", "172.31.5.109",
         nullptr},
        {"Subnet", "172.31.5.96/28", "172.31.5.97", "172.31.5.110", nullptr},
        {"SubnetOf30", "172.31.5.96/30", "172.31.5.97", "172.31.5.98", nullptr},
        {"LargestSubnet", "10.1.0.0/16", "10.1.0.1", "10.1.255.254", nullptr},
        {"Reversed", "10.1.2.99-10.1.2.50", nullptr, nullptr,
         "the last address comes before the first"},
        {"LastOctetBelowFirst", "172.31.5.100-99", nullptr, nullptr,
         "the last address comes before the first"},
        {"LastOctetAbove255", "172.31.5.100-256", nullptr, nullptr, Forms},
        {"OneAddressAlone", "10.1.2.50", nullptr, nullptr, Forms},
        {"TooMany", "10.0.0.0-10.1.0.0", nullptr, nullptr,
         "holds 65537 addresses; a range takes at most 65536"},
        {"SubnetTooLarge", "10.0.0.0/15", nullptr, nullptr,
         "holds 131070 addresses"},
        {"SubnetNotAtItsStart", "172.31.5.100/28", nullptr, nullptr,
         "172.31.5.100 is not where a /28 starts; that subnet is "
         "172.31.5.96/28"},
        {"SubnetWithoutHosts", "172.31.5.96/31", nullptr, nullptr,
         "holds no host addresses"},
        {"SubnetBadLength", "172.31.5.96/33", nullptr, nullptr, Forms},
        {"Words", "first-last", nullptr, nullptr, Forms},
    }),
    [](const testing::TestParamInfo<RangeTextCase>& info) {
        return info.param.name;
    });

}  // namespace
