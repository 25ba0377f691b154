// What `receive` hands back: datagrams on both ports, the sender in host
// order, the size limit, the choice between two waiting sockets, reading a
// socket's queue before waiting again, what waits out an idle pause, and the
// pace of a quiet call.
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/dll/TransportFixture.h"

namespace {

using ReceiveTest = TransportFixture;

struct PortCase {
    const char* name;
    uint16_t port;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class ReceiveOnPortTest : public TransportFixture,
                          public ::testing::WithParamInterface<PortCase> {};

TEST_P(ReceiveOnPortTest, DeliversDatagramWithSender) {
    UdpPeer peer;
    peer.SendTo(Text("query"), GetParam().port);
    Received r = ReceiveNext();
    EXPECT_EQ(r.bytes, Text("query"));
    EXPECT_EQ(r.address, Loopback);
    EXPECT_EQ(r.port, peer.Port());
}

INSTANTIATE_TEST_SUITE_P(BothPorts, ReceiveOnPortTest,
                         ::testing::ValuesIn(std::vector<PortCase>{
                             {"MainPort", MainPort},
                             {"SecondPort", SecondPort}}),
                         [](const ::testing::TestParamInfo<PortCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ReceiveTest, SenderComesBackInHostOrder) {
    UdpPeer peer(TestAddress, 40000);
    ASSERT_EQ(peer.bindError(), 0);
    peer.SendTo(Text("from 10.99.0.1"), MainPort, TestAddress);
    Received r = ReceiveNext();
    EXPECT_EQ(r.bytes, Text("from 10.99.0.1"));
    EXPECT_EQ(r.address, 0x0A630001u);
    EXPECT_EQ(r.port, 40000);
}

// A datagram of `size` bytes followed by a short marker: the transport
// either delivers the datagram whole before the marker, or drops it so that
// the marker comes next.
struct SizeCase {
    const char* name;
    size_t size;
    bool delivered;
    std::vector<TracedFailure> traced;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class DatagramSizeTest : public TransportFixture,
                         public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DatagramSizeTest, DeliversOrDropsBeforeTheNextOne) {
    Bytes datagram(GetParam().size);
    for (size_t i = 0; i < datagram.size(); ++i)
        datagram[i] = static_cast<uint8_t>(i * 7 + 1);
    UdpPeer peer;
    peer.SendTo(datagram, MainPort);
    peer.SendTo(Text("marker"), MainPort);

    if (GetParam().delivered) {
        EXPECT_EQ(ReceiveNext().bytes, datagram);
    }
    EXPECT_EQ(ReceiveNext().bytes, Text("marker"));
    EXPECT_EQ(TraceRecorder::Take(), GetParam().traced);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DatagramSizeTest,
    ::testing::ValuesIn(std::vector<SizeCase>{
        {"FillsBufferExactly", 8192, true, {}},
        {"OneByteTooLong", 8193, false, {{SocketFailure::Receive, EMSGSIZE}}},
        {"Empty", 0, false, {}}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ReceiveTest, EmptyDatagramReturnsZeroWithoutThePause) {
    UdpPeer peer;
    peer.SendTo(Bytes(), MainPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReceiveOnce().bytes.empty());
    EXPECT_LT(MillisecondsSince(start), 400)
        << "the empty datagram was not read";
}

TEST_F(ReceiveTest, DatagramsOnBothPortsComeSecondPortFirst) {
    UdpPeer peer;
    peer.SendTo(Text("to 1069"), MainPort);
    peer.SendTo(Text("to 51069"), SecondPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReceiveOnce().bytes, Text("to 51069"));
    EXPECT_EQ(ReceiveOnce().bytes, Text("to 1069"));
}

// Datagrams queued on port 1069 come before one that reaches port 51069
// while they are read: a socket is read until it is empty, or has given
// DrainLimit datagrams, before the next wait, and only a wait puts port
// 51069 first.
struct DrainCase {
    const char* name;
    uint32_t queued;           // datagrams waiting on port 1069
    uint32_t secondPortAfter;  // how many of them come before port 51069's
};
void PrintTo(const DrainCase& c, std::ostream* os) { *os << c.name; }

class DrainTest : public TransportFixture,
                  public ::testing::WithParamInterface<DrainCase> {
protected:
    static Bytes Numbered(uint32_t i) {
        return Text(("to 1069 #" + std::to_string(i)).c_str());
    }
};

TEST_P(DrainTest, ReadsTheQueueBeforeWaitingAgain) {
    const DrainCase& c = GetParam();
    UdpPeer peer;
    for (uint32_t i = 0; i < c.queued; ++i) peer.SendTo(Numbered(i), MainPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(ReceiveOnce().bytes, Numbered(0));
    peer.SendTo(Text("to 51069"), SecondPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    for (uint32_t i = 1; i < c.secondPortAfter; ++i)
        ASSERT_EQ(ReceiveOnce().bytes, Numbered(i));
    EXPECT_EQ(ReceiveOnce().bytes, Text("to 51069"));
    for (uint32_t i = c.secondPortAfter; i < c.queued; ++i)
        ASSERT_EQ(ReceiveOnce().bytes, Numbered(i));
    EXPECT_TRUE(TraceRecorder::Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Queues, DrainTest,
                         ::testing::ValuesIn(std::vector<DrainCase>{
                             {"ShortQueue", 5, 5},
                             {"LongerThanTheDrainLimit",
                              ZevOrizuDEROvuvir::DrainLimit + 3,
                              ZevOrizuDEROvuvir::DrainLimit}}),
                         [](const ::testing::TestParamInfo<DrainCase>& info) {
                             return std::string(info.param.name);
                         });

// A flood of 5000 small queries a second goes on while the receive loop
// sits out its idle pause: about 2600 datagrams queue up, and a ping sent
// after them is still there to answer when the loop comes back.  With the
// usual default buffer the kernel kept 256 and dropped the rest.
TEST_F(ReceiveTest, APausesWorthOfFloodWaitsInTheBuffer) {
    constexpr uint32_t Queued = 5000 * 510 / 1000 + 50;
    UdpPeer flood;
    for (uint32_t i = 0; i < Queued; ++i) flood.SendTo(Text("query"), MainPort);
    flood.SendTo(Text("ping"), MainPort);

    uint32_t queries = 0;
    Received last;
    for (uint32_t call = 0; call < 2 * Queued; ++call) {
        last = ReceiveOnce();
        if (last.bytes != Text("query")) break;
        ++queries;
    }
    EXPECT_EQ(queries, Queued);
    EXPECT_EQ(last.bytes, Text("ping"));
    EXPECT_TRUE(TraceRecorder::Take().empty());
}

TEST_F(ReceiveTest, QuietCallLastsAbout510Milliseconds) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ReceiveOnce().bytes.empty());
    int64_t elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 505);
    EXPECT_LT(elapsed, 510 + SlackMs);
    EXPECT_TRUE(TraceRecorder::Take().empty());
}

}  // namespace
