// Default gateways from the text of /proc/net/route.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "tools/namerd/RouteTable.h"

namespace namerd {
namespace {

// The kernel's title line, with its space after "Gateway" and two tabs before MTU; DefaultGateway
// must skip it rather than read it as a route.
const std::string Header =
    "Iface\tDestination\tGateway "
    "\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// An address as the kernel prints it: its network-order bytes read as one
// native number, in hex.
std::string Hex(uint32_t hostOrder) {
    // Eight hex digits plus the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", htonl(hostOrder));
    return text;
}

// Columns in the kernel's order: Iface, Destination, Gateway, Flags, RefCnt, Use, Metric, Mask,
// MTU, Window, IRTT, with the unused counters left at 0.
std::string Route(const char* name, uint32_t destination, uint32_t gateway,
                  const char* flags, int metric, uint32_t mask) {
    return std::string(name) + "\t" + Hex(destination) + "\t" + Hex(gateway) +
           "\t" + flags + "\t0\t0\t" + std::to_string(metric) + "\t" +
           Hex(mask) + "\t0\t0\t0\n";
}

constexpr uint32_t Gateway1 = 0xC0A80001;  // 192.168.0.1
constexpr uint32_t Gateway2 = 0xC0A800FE;  // 192.168.0.254
constexpr uint32_t Subnet = 0xC0A80000;
constexpr uint32_t SubnetMask = 0xFFFFFF00;

struct Case {
    const char* name;
    std::string table;
    uint32_t expected;  // the gateway of eth0
};

class DefaultGatewayTest : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultGatewayTest, FindsTheGatewayOfTheInterface) {
    // An expected 0 means no default gateway was found for eth0.
    EXPECT_EQ(DefaultGateway(GetParam().table, "eth0"), GetParam().expected);
}

// Flags 0003 is up (1) plus gateway (2), and only such a route, to destination 0, counts. Metric
// 100 beats 600 whichever line comes first. "eth00" shows that names must match exactly, not by
// prefix. A destination of "zzzzzzzz" and a line cut short after its destination are skipped, and
// the later good line still gives Gateway2.
INSTANTIATE_TEST_SUITE_P(
    Tables, DefaultGatewayTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"OneDefaultRoute",
         Header + Route("eth0", Subnet, 0, "0001", 0, SubnetMask) +
             Route("eth0", 0, Gateway1, "0003", 100, 0),
         Gateway1},
        {"LowestMetricWins",
         Header + Route("eth0", 0, Gateway2, "0003", 600, 0) +
             Route("eth0", 0, Gateway1, "0003", 100, 0),
         Gateway1},
        {"OtherInterfacesIgnored",
         Header + Route("eth1", 0, Gateway2, "0003", 0, 0) +
             Route("eth00", 0, Gateway2, "0003", 0, 0),
         0},
        {"SubnetRouteIsNoDefault",
         Header + Route("eth0", Subnet, Gateway1, "0003", 0, SubnetMask), 0},
        {"RouteWithoutGatewayFlag",
         Header + Route("eth0", 0, Gateway1, "0001", 0, 0), 0},
        {"RouteNotUp", Header + Route("eth0", 0, Gateway1, "0002", 0, 0), 0},
        {"MalformedLinesSkipped",
         Header + "eth0\tzzzzzzzz\t0100A8C0\t0003\t0\t0\t0\t00000000\n" +
             "eth0\t00000000\n" + Route("eth0", 0, Gateway2, "0003", 0, 0),
         Gateway2},
        {"HeaderOnly", Header, 0},
        {"Empty", "", 0},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultGatewayTest, ReadsTheKernelsLittleEndianText) {
    // As an x86 kernel prints 192.168.0.1.
    const std::string table =
        Header + "eth0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // htonl(1) == 1 only on a big-endian host, where "0100A8C0" would not mean 192.168.0.1.
    if (htonl(1) == 1) GTEST_SKIP() << "the kernel's text is big-endian here";
    EXPECT_EQ(DefaultGateway(table, "eth0"), Gateway1);
}

}  // namespace
}  // namespace namerd
