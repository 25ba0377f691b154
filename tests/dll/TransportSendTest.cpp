// What `send` does: every datagram leaves from port 1069, also a reply to a
// datagram that came in on port 51069, and broadcasts are allowed.
#include <cerrno>

#include "tests/dll/TransportFixture.h"

namespace {

using SendTest = TransportFixture;

// The query arrives on port 51069, but the reply sent to the peer's address and port must come
// from port 1069, so one socket does all the sending.
TEST_F(SendTest, ReplyToSecondPortLeavesFromMainPort) {
    UdpPeer peer;
    peer.SendTo(Text("query"), SecondPort);
    Received query = ReceiveNext();
    ASSERT_EQ(query.bytes, Text("query"));

    EXPECT_TRUE(
        transport.send(Text("reply").data(), 5, query.address, query.port));
    Received reply;
    ASSERT_TRUE(peer.Receive(reply.bytes, reply.address, reply.port));
    EXPECT_EQ(reply.bytes, Text("reply"));
    EXPECT_EQ(reply.port, MainPort);
}

TEST_F(SendTest, BroadcastReachesListenersAndLeavesFromMainPort) {
    UdpPeer listener(AnyAddress, 40001);
    ASSERT_EQ(listener.bindError(), 0);
    Bytes hello = Text("hello");
    EXPECT_TRUE(transport.send(hello.data(), 5, LimitedBroadcast, 40001));
    Received r;
    ASSERT_TRUE(listener.Receive(r.bytes, r.address, r.port));
    EXPECT_EQ(r.bytes, hello);
    EXPECT_EQ(r.port, MainPort);
    EXPECT_TRUE(TraceRecorder::Take().empty());
}

// After close, `send` returns false, traces exactly one Send failure with EBADF, and the peer gets
// nothing within 100 ms.
TEST_F(SendTest, SendAfterCloseFailsAndIsTraced) {
    transport.close();
    UdpPeer peer;
    EXPECT_FALSE(transport.send(Text("late").data(), 4, Loopback, peer.Port()));
    EXPECT_EQ(TraceRecorder::Take(),
              (std::vector<TracedFailure>{{SocketFailure::Send, EBADF}}));
    Received r;
    EXPECT_FALSE(peer.Receive(r.bytes, r.address, r.port, 100));
}

}  // namespace
