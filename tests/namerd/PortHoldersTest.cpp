// Reading the kernel's UDP socket tables for the sockets on namerd's ports.
#include "tools/namerd/PortHolders.h"

#include <gtest/gtest.h>

namespace namerd {

// Found by argument lookup, so beside BoundSocket.
bool operator==(const BoundSocket& a, const BoundSocket& b) {
    // Compares every field, so EXPECT_EQ on two vectors of BoundSocket fails on any differing
    // port, inode or uid, and on a different order.
    return a.port == b.port && a.inode == b.inode && a.uid == b.uid;
}

// Lets gtest print each socket of a failing vector as {port, inode, uid} instead of raw bytes.
void PrintTo(const BoundSocket& s, std::ostream* out) {
    *out << "{" << s.port << ", " << s.inode << ", " << s.uid << "}";
}

namespace {

// The kernel's title line, put before each case's rows, so SocketsOnPorts must skip it rather than
// read it as a socket.
const char* const Titles =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when "
    "retrnsmt   uid  timeout inode ref pointer drops\n";

struct Case {
    const char* name;
    std::string rows;
    std::vector<BoundSocket> expected;
};

class SocketsOnPortsTest : public ::testing::TestWithParam<Case> {};

// The port is the hex after the colon of local_address: 042D is 1069 and C77D is 51069 (199 * 256
// + 125).
TEST_P(SocketsOnPortsTest, FindsTheSocketsBoundToThePorts) {
    EXPECT_EQ(SocketsOnPorts(Titles + GetParam().rows, {1069, 51069}),
              GetParam().expected);
}

// Row 5 writes 1069 as the hex digits "1069" (port 4201) and puts 042D in the address, while row 6
// has 042D only in rem_address; neither matches. Row 7 ends before the uid and inode columns, and
// row 8 has inode 0, so both are skipped. The IPv6 row shows that the port is still read after a
// 32-digit address.
INSTANTIATE_TEST_SUITE_P(
    Tables, SocketsOnPortsTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"Ipv4BothPorts",
         "  1: 00000000:042D 00000000:0000 07 00000000:00000000 00:00000000 "
         "00000000  1000        0 4711 2 0000000000000000 0\n"
         "  2: 0100007F:C77D 00000000:0000 07 00000000:00000000 00:00000000 "
         "00000000     0        0 4712 2 0000000000000000 0\n",
         {{1069, 4711, 1000}, {51069, 4712, 0}}},
        {"Ipv6Address",
         "  3: 00000000000000000000000000000000:042D "
         "00000000000000000000000000000000:0000 07 00000000:00000000 "
         "00:00000000 00000000   108        0 99 2 0000000000000000 0\n",
         {{1069, 99, 108}}},
        {"OtherPortsAndPortsThatOnlyLookAlike",
         "  4: 00000000:0035 00000000:0000 07 00000000:00000000 00:00000000 "
         "00000000     0        0 5 2 0000000000000000 0\n"
         "  5: 0000042D:1069 00000000:0000 07 00000000:00000000 00:00000000 "
         "00000000     0        0 6 2 0000000000000000 0\n"
         "  6: 00000000:0035 0000042D:042D 07 00000000:00000000 00:00000000 "
         "00000000     0        0 7 2 0000000000000000 0\n",
         {}},
        {"CutShortOrWithoutInodeIsSkipped",
         "  7: 00000000:042D 00000000:0000 07\n"
         "  8: 00000000:042D 00000000:0000 07 00000000:00000000 00:00000000 "
         "00000000     0        0 0 2 0000000000000000 0\n",
         {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace namerd
