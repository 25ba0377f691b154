// What namerd makes of the machine's interface settings after the kernel's
// notices of a change: which changes restart the library and what the log
// says, and how a burst of notices settles into one check.
#include <gtest/gtest.h>

#include "tests/namerd/FakeClock.h"
#include "tools/namerd/NetworkFollower.h"

namespace namerd {
namespace {

using std::chrono::milliseconds;

constexpr uint32_t Address5 = 0x0A000005;  // 10.0.0.5
constexpr uint32_t Address9 = 0x0A000009;  // 10.0.0.9
constexpr uint32_t Mask24 = 0xFFFFFF00;
constexpr uint32_t Mask16 = 0xFFFF0000;

const std::string RouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
    "\tWindow\tIRTT\n";

// A default route line as /proc/net/route shows it; `gateway` is the
// address's network-order bytes read as one little-endian number.
std::string DefaultRoute(const char* name, const char* gateway) {
    return std::string(name) + "\t00000000\t" + gateway +
           "\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
}

const std::string Gateway1 = DefaultRoute("eth0", "0100000A");    // 10.0.0.1
const std::string Gateway254 = DefaultRoute("eth0", "FE00000A");  // .254

// eth0 as namerd announced it at the start.
const Announced Eth0 = {{"eth0", Address5, Mask24, 0x0A000001}};

HostInterface Up(const char* name, uint32_t address, uint32_t netmask) {
    return {name, address, netmask, true, false};
}

struct Case {
    const char* name;
    Announced before;
    std::vector<HostInterface> present;  // after the change
    std::string routes;                  // after the change
    std::string changes;                 // empty: no restart
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ChangeTest : public ::testing::TestWithParam<Case> {};

// namerd was told --interface eth0; eth1 is on the machine too.
TEST_P(ChangeTest, RestartsOnlyForNewSettingsOfAnAnnouncedInterface) {
    const Case& c = GetParam();
    FakeClock clock;
    int reads = 0;
    NetworkFollower follower(
        c.before,
        [&] {
            ++reads;
            return AnnouncedNow(c.present, RouteHeader + c.routes, {"eth0"});
        },
        clock.Now());
    follower.Notice();
    clock.Advance(SettleTime);
    EXPECT_EQ(follower.CheckIfDue(), c.changes);
    EXPECT_EQ(reads, 1);
    // What was read is announced now: the same reading again is no change.
    follower.Notice();
    clock.Advance(SettleTime);
    EXPECT_EQ(follower.CheckIfDue(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"NothingChanged", Eth0, {Up("eth0", Address5, Mask24)}, Gateway1, ""},
        {"AddressChanged",
         Eth0,
         {Up("eth0", Address9, Mask24)},
         Gateway1,
         "interface eth0 changed: 10.0.0.5/24 gateway 10.0.0.1 -> "
         "10.0.0.9/24 gateway 10.0.0.1"},
        {"NetmaskChanged",
         Eth0,
         {Up("eth0", Address5, Mask16)},
         Gateway1,
         "interface eth0 changed: 10.0.0.5/24 gateway 10.0.0.1 -> "
         "10.0.0.5/16 gateway 10.0.0.1"},
        {"GatewayChanged",
         Eth0,
         {Up("eth0", Address5, Mask24)},
         Gateway254,
         "interface eth0 changed: 10.0.0.5/24 gateway 10.0.0.1 -> "
         "10.0.0.5/24 gateway 10.0.0.254"},
        {"GatewayRemoved",
         Eth0,
         {Up("eth0", Address5, Mask24)},
         "",
         "interface eth0 changed: 10.0.0.5/24 gateway 10.0.0.1 -> "
         "10.0.0.5/24 no gateway"},
        {"UnrelatedInterfaceChanged",
         Eth0,
         {Up("eth0", Address5, Mask24), Up("eth1", Address9, Mask16)},
         Gateway1 + DefaultRoute("eth1", "FE00000A"),
         ""},
        {"AddressLost",
         Eth0,
         {Up("eth1", Address9, Mask16)},
         "",
         "interface eth0 lost its IPv4 address (was 10.0.0.5/24 gateway "
         "10.0.0.1)"},
        {"AddressGained",
         {},
         {Up("eth0", Address9, 0xFF00FF00)},
         Gateway1,
         "interface eth0 has 10.0.0.9 netmask 255.0.255.0 gateway "
         "10.0.0.1"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnnouncedNowTest, DownInterfaceIsLeftOutAndTheNamedOrderKept) {
    HostInterface down = Up("eth2", Address5, Mask24);
    down.up = false;
    const Announced announced = AnnouncedNow(
        {Up("eth0", Address5, Mask24), down, Up("eth1", Address9, Mask24)},
        RouteHeader, {"eth1", "eth2", "eth0"});
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].name, "eth1");
    EXPECT_EQ(announced[1].name, "eth0");
    EXPECT_EQ(StatusText(announced, {}),
              "announcing on eth1 10.0.0.9/24, eth0 10.0.0.5/24");
    EXPECT_EQ(StatusText({}, {"eth1", "eth2"}),
              "waiting for an IPv4 address on eth1, eth2");
}

// A follower whose reads count and always find eth0 at 10.0.0.9.
class SettleTest : public ::testing::Test {
protected:
    FakeClock clock;
    int reads = 0;
    NetworkFollower follower{
        Eth0,
        [this] {
            ++reads;
            return Announced{{"eth0", Address9, Mask24, 0x0A000001}};
        },
        clock.Now()};

    // Checks every 10 ms for `span`; the number of restarts asked for.
    int RestartsWithin(milliseconds span) {
        int restarts = 0;
        for (milliseconds t{0}; t < span; t += milliseconds(10)) {
            if (!follower.CheckIfDue().empty()) ++restarts;
            clock.Advance(milliseconds(10));
        }
        return restarts;
    }
};

TEST_F(SettleTest, NoNoticeNoCheck) {
    EXPECT_FALSE(follower.UntilCheck());
    EXPECT_EQ(RestartsWithin(milliseconds(3000)), 0);
    EXPECT_EQ(reads, 0);
}

TEST_F(SettleTest, BurstGivesOneRestartOnceQuiet) {
    for (int i = 0; i < 5; ++i) {  // a DHCP renewal: del, add, routes
        follower.Notice();
        clock.Advance(milliseconds(20));
    }
    EXPECT_EQ(follower.UntilCheck(), SettleTime - milliseconds(20));
    EXPECT_EQ(RestartsWithin(SettleTime - milliseconds(30)), 0);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(RestartsWithin(milliseconds(3000)), 1);
    EXPECT_EQ(reads, 1);
}

TEST_F(SettleTest, NoticesThatKeepComingAreCheckedAfterTheLongestDelay) {
    int restarts = 0;
    milliseconds firstCheck{-1};
    for (milliseconds t{0}; t < milliseconds(2500); t += milliseconds(50)) {
        follower.Notice();
        if (!follower.CheckIfDue().empty()) ++restarts;
        if (reads == 1 && firstCheck.count() < 0) firstCheck = t;
        clock.Advance(milliseconds(50));
    }
    EXPECT_EQ(firstCheck, LongestDelay);
    EXPECT_EQ(restarts, 1);  // the second finds eth0 as announced
    EXPECT_EQ(reads, 2);     // one a second while notices keep coming
}

}  // namespace
}  // namespace namerd
