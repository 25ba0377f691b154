// Start with the real threads on the fake transport: the boot-up probes of
// every interface, the end of the host's boot-up wait after the last of
// them, then the three announcement rounds.  Each test runs for several
// seconds, since the probe's pauses and the rounds' windows are fixed; the
// bounds leave room for a loaded machine.  Whether a probe runs shows in a
// boot action (command 11) that the host serves: the library serves it only
// during a probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const uint32_t All = 0xFFFFFFFF;   // 255.255.255.255
const uint32_t Lan0 = 0xC0A801FF;  // 192.168.1.255, broadcast of interface 0
const milliseconds Slack(400);     // scheduling delays on a loaded machine
const milliseconds ProbePause(500);
const uint32_t LanN = 0x0A00FFFF;  // 10.0.255.255, broadcast of interfaces 1..
const std::vector<int> ShortTypes = {33, 34, 35, 36, 32, 37, 40, 39, 38};

bool IsProbe(const SentDatagram& d) { return ReadPacket(d.bytes).command == 3; }
bool IsHello(const SentDatagram& d) { return ReadPacket(d.bytes).command == 1; }

std::vector<SentDatagram> Probes(const FakeTransport& t) {
    std::vector<SentDatagram> out;
    for (const auto& d : t.Sent())
        if (IsProbe(d)) out.push_back(d);
    return out;
}

// The host's wait, run on another thread so that a missing signal fails
// the test instead of hanging it.
bool HostWaitReturns(NamerCore& core, milliseconds limit) {
    auto wait = std::async(std::launch::async,
                           [&core] { return core.WaitForBootupComplete(); });
    if (wait.wait_for(limit) == std::future_status::ready)
        return wait.get() == 0;
    // Release the abandoned wait: halting the core ends it.
    core.Halt();
    wait.get();
    return false;
}

// Whether a boot-up probe runs: a boot action, which the host serves
// (support 0, set by the test), is then forwarded to the host ("100").
bool ProbeRunning(CoreHarness& h) {
    const auto forwarded = [&h] {
        const auto calls = h.host.Calls();
        return std::count(calls.begin(), calls.end(), std::string("100"));
    };
    const auto before = forwarded();
    const testwire::Bytes bootAction =
        testwire::Datagram(11, 0, {{33, testwire::Mac(h.Mac())}});
    h.core->HandlePacket(bootAction.data(),
                         static_cast<uint32_t>(bootAction.size()), 0xC0A80132,
                         5000);
    return forwarded() > before;
}

void ExpectProbeOf(const SentDatagram& d, const std::string& interfaceName) {
    EXPECT_EQ(d.address, All);
    EXPECT_EQ(d.port, 1069);
    const PacketView p = ReadPacket(d.bytes);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(p.command, 3u);
    EXPECT_EQ(p.flags, 0);
    EXPECT_EQ(p.status, 0u);
    EXPECT_EQ(p.Types(), ShortTypes) << "identity, then visibility 0 only";
    EXPECT_EQ(p.Find(34)->value, testwire::Text(interfaceName));
}

TEST(Startup, OneInterfaceProbesThreeTimesThenAnnouncesInThreeRounds) {
    CoreHarness h;
    NamerCore& core = h.Build();
    h.host.support[11] = 0;
    core.AddServiceRecord(ByteString("web"), 80);
    core.AddServiceRecord(ByteString("ftp"), 21);
    core.RemoveServiceRecord(
        ByteString("web"));  // record 43 in full hellos only

    const Clock::time_point started = Clock::now();
    core.Start();

    // Between its sends the probe is still running.
    ASSERT_EQ(
        h.transport.WaitForSent(1, milliseconds(499) + Slack, IsProbe).size(),
        1u);
    EXPECT_TRUE(ProbeRunning(h));

    ASSERT_TRUE(HostWaitReturns(core, milliseconds(3 * 500) + Slack));
    const Clock::time_point bootDone = Clock::now();
    EXPECT_FALSE(ProbeRunning(h));

    const auto probes = Probes(h.transport);
    ASSERT_EQ(probes.size(), 3u);
    for (const auto& d : probes) ExpectProbeOf(d, "eth0");
    EXPECT_LE(probes[0].at - started, milliseconds(499) + Slack);
    for (int k = 1; k < 3; ++k) {
        EXPECT_GE(probes[k].at - probes[k - 1].at,
                  ProbePause - milliseconds(5));
        EXPECT_LE(probes[k].at - probes[k - 1].at, ProbePause + Slack);
    }
    EXPECT_GE(bootDone - probes[2].at, ProbePause - milliseconds(5))
        << "the pause also follows the third send";
    EXPECT_TRUE(HostWaitReturns(core, milliseconds(100)))
        << "a second wait after boot-up returns at once";

    const auto hellos =
        h.transport.WaitForSent(3, milliseconds(3000) + Slack, IsHello);
    ASSERT_EQ(hellos.size(), 3u);
    for (int round = 0; round < 3; ++round) {
        const SentDatagram& d = hellos[round];
        EXPECT_EQ(d.address, Lan0);
        EXPECT_EQ(d.port, 1069);
        EXPECT_EQ(ReadPacket(d.bytes).Types(), ShortTypes) << "short hello";
        const auto after =
            std::chrono::duration_cast<milliseconds>(d.at - bootDone);
        EXPECT_GE(after.count(), round * 1000 - 100) << "round " << round;
        EXPECT_LE(after, milliseconds(round * 1000 + 999 + 100) + Slack)
            << "round " << round;
    }
    EXPECT_TRUE(h.host.Logs().empty());
}

TEST(Startup, ThreeInterfacesProbeInTurnAndTheWaitEndsAfterTheLast) {
    CoreHarness h(3);
    NamerCore& core = h.Build();
    h.host.support[11] = 0;
    core.Start();

    // Each probe takes 0..499 ms plus three pauses of 500 ms.
    ASSERT_TRUE(HostWaitReturns(core, 3 * milliseconds(499 + 3 * 500) + Slack));
    const Clock::time_point bootDone = Clock::now();
    const auto probes = Probes(h.transport);
    ASSERT_EQ(probes.size(), 9u) << "the wait ended before the last probe";
    for (size_t j = 0; j < 9; ++j)
        ExpectProbeOf(probes[j], "eth" + std::to_string(j / 3));
    EXPECT_GE(bootDone - probes[8].at, ProbePause - milliseconds(5))
        << "the wait ends after the pause that follows the last send";
    EXPECT_FALSE(ProbeRunning(h));
    EXPECT_TRUE(HostWaitReturns(core, milliseconds(100)))
        << "a second wait after boot-up returns at once";
}

// Six interfaces need 18 slots for three rounds: the third round finds
// room for interfaces 0 to 3 only.  Each round goes to every interface's
// broadcast address in index order, the first at once (CoreHarness).
TEST(Startup, SixInterfacesAnnounceInSixteenSlots) {
    CoreHarness h(6);
    h.Build();
    ASSERT_TRUE(h.Start());
    const Clock::time_point released = Clock::now();
    h.ReleaseEventThread();

    const milliseconds allRounds =
        milliseconds(2999) + milliseconds(100) + Slack;
    const auto hellos = h.transport.WaitForSent(16, allRounds, IsHello);
    ASSERT_EQ(hellos.size(), 16u) << "the 17th and 18th hello find no slot";
    for (size_t k = 0; k < hellos.size(); ++k) {
        const int round = static_cast<int>(k / 6);
        const int i = static_cast<int>(k % 6);
        const SentDatagram& d = hellos[k];
        EXPECT_EQ(d.address, i == 0 ? Lan0 : LanN) << "hello " << k;
        EXPECT_EQ(d.port, 1069);
        const PacketView p = ReadPacket(d.bytes);
        EXPECT_EQ(p.Types(), ShortTypes) << "short hello";
        EXPECT_EQ(p.Find(34)->value, testwire::Text("eth" + std::to_string(i)));
        const auto after =
            std::chrono::duration_cast<milliseconds>(d.at - released);
        EXPECT_GE(after.count(), round * 1000) << "hello " << k;
        EXPECT_LE(after, milliseconds(round * 1000 + 999 + 100) + Slack)
            << "hello " << k;
    }
    EXPECT_TRUE(h.host.Logs().empty());
}

}  // namespace
