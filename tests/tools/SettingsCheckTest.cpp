// Static settings that set-ip refuses to send, and those it lets through.
#include <gtest/gtest.h>

#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/SettingsCheck.h"

namespace {

// One set-ip input as text, paired with the message the check is expected to give.
struct SettingsCase {
    const char* name;
    const char* address;
    const char* netmask;
    const char* gateway;
    // Lets a gateway outside the device's subnet through; GatewayOutsideForced shows it lifts
    // exactly that refusal.
    bool force;
    const char* problem;  // null: accepted
};

class StaticSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(StaticSettings, RefusesWhatCannotWork) {
    const SettingsCase& c = GetParam();
    // Every address text in the cases parses, so each result is dereferenced directly.
    const std::optional<std::string> problem = peer::StaticSettingsProblem(
        *peer::ParseIpv4(c.address), *peer::ParseIpv4(c.netmask),
        *peer::ParseIpv4(c.gateway), c.force);
    if (c.problem) {
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, c.problem);
    } else {
        // The streamed message is built only when the expectation fails, that is when a problem
        // was returned, so the dereference always has a value.
        EXPECT_FALSE(problem) << *problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaticSettings,
    testing::ValuesIn(std::vector<SettingsCase>{
        {"Plain", "172.31.5.20", "255.255.255.0", "0.0.0.0", false, nullptr},
        {"WithGateway", "172.31.5.20", "255.255.255.0", "172.31.5.1", false,
         nullptr},
        {"HoleInNetmask", "172.31.5.20", "255.0.255.0", "0.0.0.0", false,
         "netmask 255.0.255.0 is not a run of one bits from the top"},
        {"NetmaskZero", "172.31.5.20", "0.0.0.0", "0.0.0.0", false,
         "netmask 0.0.0.0 is not a run of one bits from the top"},
        {"NetworkAddress", "172.31.5.0", "255.255.255.0", "0.0.0.0", false,
         "172.31.5.0 is the network address of its subnet"},
        {"BroadcastAddress", "172.31.5.255", "255.255.255.0", "0.0.0.0", false,
         "172.31.5.255 is the broadcast address of its subnet"},
        {"EdgeOfAWiderSubnetIsAHost", "172.31.5.255", "255.255.0.0", "0.0.0.0",
         false, nullptr},
        {"PointToPointHasNoEdges", "172.31.5.0", "255.255.255.254", "0.0.0.0",
         false, nullptr},
        {"SingleHost", "172.31.5.7", "255.255.255.255", "0.0.0.0", false,
         nullptr},
        {"Loopback", "127.0.0.5", "255.0.0.0", "0.0.0.0", false,
         "127.0.0.5 is not a host address"},
        {"Multicast", "224.0.0.9", "255.255.255.0", "0.0.0.0", false,
         "224.0.0.9 is not a host address"},
        {"Unspecified", "0.0.0.0", "255.255.255.0", "0.0.0.0", false,
         "0.0.0.0 is not a host address"},
        {"GatewayOutside", "172.31.5.20", "255.255.255.0", "10.77.0.1", false,
         "gateway 10.77.0.1 is not another host of 172.31.5.0/255.255.255.0 "
         "(--force sends it anyway)"},
        {"GatewayOutsideForced", "172.31.5.20", "255.255.255.0", "10.77.0.1",
         true, nullptr},
        {"GatewayIsTheBroadcast", "172.31.5.20", "255.255.255.0",
         "172.31.5.255", false,
         "gateway 172.31.5.255 is not another host of 172.31.5.0/255.255.255.0 "
         "(--force sends it anyway)"},
        {"GatewayIsTheDevice", "172.31.5.20", "255.255.255.0", "172.31.5.20",
         false,
         "gateway 172.31.5.20 is not another host of 172.31.5.0/255.255.255.0 "
         "(--force sends it anyway)"},
    }),
    [](const testing::TestParamInfo<SettingsCase>& info) {
        return info.param.name;
    });

}  // namespace
