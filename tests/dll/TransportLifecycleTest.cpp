// Opening and closing the transport: a taken port, a port that no other
// socket may share, the second port switched off, receiving after close,
// closing twice, opening again, and closing while other threads receive
// and send.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/dll/TransportFixture.h"

namespace {

// True when nobody holds `port` on any address: a socket without
// SO_REUSEADDR can bind it.
bool PortIsFree(uint16_t port) {
    return UdpPeer(AnyAddress, port).bindError() == 0;
}

struct TakenPortCase {
    const char* name;
    uint16_t takenPort;
    bool mainPortWorks;
    std::vector<int> holderSharing;  // options the holder asks to share with
};
void PrintTo(const TakenPortCase& c, std::ostream* os) { *os << c.name; }

class TakenPortTest : public ::testing::TestWithParam<TakenPortCase> {
protected:
    TraceRecorder trace;
};

TEST_P(TakenPortTest, OpenFailsAtTheBindAndKeepsWhatOpened) {
    const TakenPortCase& c = GetParam();
    UdpPeer holder(AnyAddress, c.takenPort, c.holderSharing);
    ASSERT_EQ(holder.bindError(), 0);
    ZevOrizuDEROvuvir transport(true);

    EXPECT_FALSE(transport.open());
    EXPECT_EQ(TraceRecorder::Take(),
              (std::vector<TracedFailure>{{SocketFailure::Bind, EADDRINUSE}}));
    if (c.takenPort == MainPort) {
        EXPECT_TRUE(PortIsFree(SecondPort))
            << "slot 1 was tried after slot 0 failed";
    }

    UdpPeer peer;
    peer.SendTo(Text("ping"), MainPort);
    uint8_t buffer[16];
    uint32_t address = 0;
    uint16_t port = 0;
    uint32_t n = 0;
    for (int call = 0; call < 3 && n == 0; ++call)
        n = transport.receive(buffer, sizeof buffer, address, port);
    EXPECT_EQ(n != 0, c.mainPortWorks);

    transport.close();
    for (uint16_t own : {MainPort, SecondPort}) {
        if (own != c.takenPort) {
            EXPECT_TRUE(PortIsFree(own))
                << "port " << own << " still held after close";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, TakenPortTest,
    ::testing::ValuesIn(std::vector<TakenPortCase>{
        {"MainPortTaken", MainPort, false, {}},
        {"SecondPortTaken", SecondPort, true, {}},
        // A holder that asks to share does not let the device in beside it.
        {"MainPortTakenBySharingSocket",
         MainPort,
         false,
         {SO_REUSEADDR, SO_REUSEPORT}}}),
    [](const ::testing::TestParamInfo<TakenPortCase>& info) {
        return std::string(info.param.name);
    });

// While the transport is open no other socket can bind its ports, whatever
// sharing it asks for and whichever local address it names, so nobody else
// receives the unicast datagrams meant for the device.
struct IntruderCase {
    const char* name;
    uint32_t address;
    uint16_t port;
    std::vector<int> sharing;
};
void PrintTo(const IntruderCase& c, std::ostream* os) { *os << c.name; }

class ExclusiveBindTest : public TransportFixture,
                          public ::testing::WithParamInterface<IntruderCase> {};

TEST_P(ExclusiveBindTest, NoOtherSocketBindsTheDevicePort) {
    const IntruderCase& c = GetParam();
    UdpPeer intruder(c.address, c.port, c.sharing);
    EXPECT_EQ(intruder.bindError(), EADDRINUSE);

    UdpPeer peer;
    peer.SendTo(Text("for the device"), c.port);
    EXPECT_EQ(ReceiveNext().bytes, Text("for the device"));
}

INSTANTIATE_TEST_SUITE_P(
    Intruders, ExclusiveBindTest,
    ::testing::ValuesIn(std::vector<IntruderCase>{
        {"AnyAddressReuseAddress", AnyAddress, MainPort, {SO_REUSEADDR}},
        {"AnyAddressReusePort", AnyAddress, MainPort, {SO_REUSEPORT}},
        {"AnyAddressBoth", AnyAddress, MainPort, {SO_REUSEADDR, SO_REUSEPORT}},
        {"OwnAddressReuseAddress", TestAddress, MainPort, {SO_REUSEADDR}},
        {"LoopbackBothOnSecondPort",
         Loopback,
         SecondPort,
         {SO_REUSEADDR, SO_REUSEPORT}}}),
    [](const ::testing::TestParamInfo<IntruderCase>& info) {
        return std::string(info.param.name);
    });

TEST(SinglePortTransport, LeavesSecondPortAlone) {
    ZevOrizuDEROvuvir transport(false);
    ASSERT_TRUE(transport.open());
    EXPECT_FALSE(PortIsFree(MainPort));
    EXPECT_TRUE(PortIsFree(SecondPort));
}

using LifecycleTest = TransportFixture;

TEST_F(LifecycleTest, CloseReleasesBothPortsAndTwiceIsHarmless) {
    EXPECT_TRUE(transport.close());
    EXPECT_TRUE(transport.close());
    EXPECT_TRUE(PortIsFree(MainPort));
    EXPECT_TRUE(PortIsFree(SecondPort));
}

TEST_F(LifecycleTest, ReceiveAfterClosePausesEachCall) {
    transport.close();
    auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < 3; ++call)
        EXPECT_TRUE(ReceiveOnce().bytes.empty());
    int64_t elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 3 * 500);
    EXPECT_LT(elapsed, 3 * 510 + SlackMs);
}

// A stopping core closes the transport while its receive thread sits in
// the idle pause: the close ends that pause instead of letting it run out.
TEST_F(LifecycleTest, CloseEndsTheIdlePauseOfAReceiveInProgress) {
    std::atomic<int64_t> receiveMs{-1};
    std::thread receiver([&] {
        auto start = std::chrono::steady_clock::now();
        ReceiveOnce();
        receiveMs = MillisecondsSince(start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    transport.close();
    receiver.join();
    // The receive began a little after the main thread's 100 ms started.
    EXPECT_GE(receiveMs.load(), 50);
    EXPECT_LT(receiveMs.load(), 480) << "a full pause lasts at least 510 ms";
}

TEST_F(LifecycleTest, ReopenWatchesOnlyTheNewSockets) {
    transport.close();
    ASSERT_TRUE(transport.open());
    UdpPeer peer;
    peer.SendTo(Text("to 1069"), MainPort);
    peer.SendTo(Text("to 51069"), SecondPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReceiveOnce().bytes, Text("to 51069"));
    EXPECT_EQ(ReceiveOnce().bytes, Text("to 1069"));
    EXPECT_TRUE(TraceRecorder::Take().empty());
}

TEST_F(LifecycleTest, OpenAgainWithoutCloseLeaksNoSocket) {
    ASSERT_TRUE(transport.open());
    transport.close();
    EXPECT_TRUE(PortIsFree(MainPort));
    EXPECT_TRUE(PortIsFree(SecondPort));
}

// The host's thread closes while the receive thread is inside `receive` and
// another thread sends: close waits only for the uses in progress, both
// threads then see a closed transport, and sockets created right after the
// close (which take the freed descriptor numbers) are left alone.
TEST_F(LifecycleTest, CloseWhileOtherThreadsReceiveAndSend) {
    UdpPeer peer;
    std::atomic<bool> stop(false);
    std::atomic<int> receivedAfterClose(0);
    std::atomic<bool> closed(false);
    std::thread receiver([&] {
        uint8_t buffer[8192];
        uint32_t address;
        uint16_t port;
        while (!stop) {
            uint32_t n =
                transport.receive(buffer, sizeof buffer, address, port);
            if (closed && n != 0) ++receivedAfterClose;
        }
    });
    std::thread sender([&] {
        Bytes ping = Text("ping");
        while (!stop) {
            transport.send(ping.data(), 4, Loopback, MainPort);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(transport.close());
    EXPECT_LT(MillisecondsSince(start), 10 + SlackMs);
    closed = true;

    UdpPeer newcomer;
    peer.SendTo(Text("for the newcomer"), newcomer.Port());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    receiver.join();
    sender.join();

    Received r;
    EXPECT_TRUE(newcomer.Receive(r.bytes, r.address, r.port, 100));
    EXPECT_EQ(r.bytes, Text("for the newcomer"));
    EXPECT_EQ(receivedAfterClose, 0);
}

}  // namespace
