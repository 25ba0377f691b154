// Core lifecycle and services: broadcast addresses, the log threshold,
// start and stop against the fake transport.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"

namespace {

struct BroadcastCase {
    const char* name;
    uint32_t address;
    uint32_t netmask;
    uint32_t expected;
};

class BroadcastAddressTest : public ::testing::TestWithParam<BroadcastCase> {};

TEST_P(BroadcastAddressTest, DirectedOrLimited) {
    const BroadcastCase& c = GetParam();
    CoreHarness h;
    h.interfaces[0]->address = c.address;
    h.interfaces[0]->netmask = c.netmask;
    EXPECT_EQ(h.Build().BroadcastAddress(0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BroadcastAddressTest,
    ::testing::ValuesIn(std::vector<BroadcastCase>{
        {"LinkLocalSlash16", 0xA9FE0709, 0xFFFF0000, 0xFFFFFFFF},
        {"LinkLocalSlash24", 0xA9FE0709, 0xFFFFFF00, 0xA9FE07FF},
        {"Private24", 0xC0A80114, 0xFFFFFF00, 0xC0A801FF},
        {"Private16", 0x0A010105, 0xFFFF0000, 0x0A01FFFF},
        {"NoMask", 0x0A010105, 0x00000000, 0xFFFFFFFF},
    }),
    [](const ::testing::TestParamInfo<BroadcastCase>& info) {
        return info.param.name;
    });

TEST(Log, BelowThresholdNeverReachesTheHost) {
    CoreHarness h;
    NamerCore& core = h.Build();
    core.Log(0, "trace %d", 1);
    core.Log(1, "refused %d", 2);
    EXPECT_TRUE(h.host.Logs().empty());
    core.Log(2, "HandlePacket - %s", "x");
    core.Log(3, "ip=%x", 0xC0A80114u);
    auto logs = h.host.Logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], std::make_pair(2, std::string("HandlePacket - x")));
    EXPECT_EQ(logs[1], std::make_pair(3, std::string("ip=c0a80114")));
}

TEST(Log, LongMessagesAreCutTo255Characters) {
    CoreHarness h;
    NamerCore& core = h.Build();
    const std::string longText(1000, 'x');
    core.Log(3, "%s", longText.c_str());
    ASSERT_EQ(h.host.Logs().size(), 1u);
    EXPECT_EQ(h.host.Logs()[0].second, std::string(255, 'x'));
}

TEST(Lifecycle, StopWithoutStartTouchesNoTransport) {
    CoreHarness h;
    h.Build();
    h.core.reset();
    EXPECT_EQ(h.transport.Opens(), 0);
    EXPECT_EQ(h.transport.Closes(), 0);
}

TEST(Lifecycle, SendsAreRefusedUntilStarted) {
    CoreHarness h;
    NamerCore& core = h.Build();
    ByteArray packet(3);
    EXPECT_FALSE(core.SendPacket(&packet, 0x0A000001, 1069));
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), 0);
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(core.SendPacket(&packet, 0x0A000001, 1069));
    EXPECT_FALSE(core.SendPacket(nullptr, 0x0A000001, 1069));
    ASSERT_EQ(h.transport.Sent().size(), 1u);
    EXPECT_EQ(h.transport.Sent()[0].address, 0x0A000001u);
    EXPECT_EQ(h.transport.Sent()[0].port, 1069);
}

TEST(Lifecycle, StartOpensOnceWaitReturnsAndStopCloses) {
    CoreHarness h;
    NamerCore& core = h.Build();
    EXPECT_TRUE(h.Start());
    EXPECT_EQ(core.Start(), 1) << "a second start is ignored";
    EXPECT_EQ(core.WaitForBootupComplete(), 0);
    EXPECT_EQ(h.transport.Opens(), 1);
    h.core.reset();
    EXPECT_EQ(h.transport.Closes(), 1);
}

// The host's boot-up wait, on another thread: true when it returns
// `result` within 100 ms.  A wait that does not is released by halting the
// core, so that the test fails instead of hanging.
bool WaitEndsAtOnceWith(NamerCore& core, int32_t result) {
    auto wait = std::async(std::launch::async, [&core] {
        return static_cast<int32_t>(core.WaitForBootupComplete());
    });
    if (wait.wait_for(std::chrono::milliseconds(100)) ==
        std::future_status::ready)
        return wait.get() == result;
    core.Halt();
    wait.get();
    return false;
}

// A device whose port another program holds must say so, not run half-way
// (sending from wherever the system puts it and answering nothing).
TEST(Lifecycle, StartFailsWhenTheTransportCannotOpenAndNothingRuns) {
    CoreHarness h;
    h.transport.SetOpenResult(false);
    NamerCore& core = h.Build();
    EXPECT_TRUE(WaitEndsAtOnceWith(core, -1)) << "not started yet";

    EXPECT_EQ(core.Start(), 0);
    EXPECT_EQ(h.transport.Closes(), 1) << "what did open is closed again";
    const auto logs = h.host.Logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(
        logs[0],
        std::make_pair(3, std::string("Start - Unable to open the sockets")));
    EXPECT_TRUE(WaitEndsAtOnceWith(core, -1));
    // A probe would leave within 0..499 ms of a start.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), 0);

    // Once the port is free the same core starts.
    h.transport.SetOpenResult(true);
    EXPECT_EQ(core.Start(), 1);
    EXPECT_EQ(core.WaitForBootupComplete(), 0);
    h.core.reset();
}

// The first half of a stop, as a callback on the receive thread asks for
// it, ends a host's boot-up wait at once and sends nothing more.
TEST(Lifecycle, HaltEndsABootUpWaitAndTheSends) {
    CoreHarness h;
    NamerCore& core = h.Build();
    ASSERT_EQ(core.Start(), 1);
    auto wait = std::async(std::launch::async,
                           [&core] { return core.WaitForBootupComplete(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    core.Halt();
    ASSERT_EQ(wait.wait_for(std::chrono::seconds(2)),
              std::future_status::ready);
    EXPECT_EQ(wait.get(), -1);
    const size_t sent = h.transport.Sent().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(h.transport.Sent().size(), sent);
    EXPECT_EQ(core.Start(), 0) << "a halted core does not start again";
    h.core.reset();
}

TEST(Lifecycle, RepeatedStartStopCyclesEndPromptly) {
    const auto begin = std::chrono::steady_clock::now();
    for (int cycle = 0; cycle < 200; ++cycle) {
        CoreHarness h;
        h.Build().Start();
    }
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(elapsed, std::chrono::seconds(60));
}

// The host's thread edits the service list while the receive thread
// answers queries and record requests and the event thread rebuilds and
// sends hellos: run under ThreadSanitizer, this shows the table guarding.
TEST(Lifecycle, ServiceEditsRaceNoReaderOfTheRecordTable) {
    using namespace testwire;
    CoreHarness h;
    NamerCore& core = h.Build();
    h.host.support[10] = 0;
    core.Start();
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        const std::string name = "svc" + std::to_string(i % 5);
        core.AddServiceRecord(ByteString(name.c_str()),
                              static_cast<uint16_t>(i));
        if (i % 3 == 0) core.RemoveServiceRecord(ByteString(name.c_str()));
        if (i % 10 == 0) {
            h.transport.Inject(Datagram(2, 0, {}), 0xC0A80107, 5000 + i % 7);
            h.transport.Inject(Datagram(10, 0, {{33, Mac(h.Mac())}, {43, {}}}),
                               0xC0A80107, 5000);
        }
    }
    auto answers = h.transport.WaitForSent(
        1, std::chrono::seconds(3), [](const SentDatagram& d) {
            return d.bytes.size() > 6 && d.bytes[6] == 10;
        });
    EXPECT_FALSE(answers.empty());
    h.core.reset();
}

}  // namespace
