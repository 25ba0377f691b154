// The event thread of a started core: delayed hellos leave within their
// second, and a request equal to a pending one is dropped.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"
#include "win32/Random.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const uint32_t Peer = 0x0A000007;   // 10.0.0.7
const uint32_t Other = 0x0A000008;  // 10.0.0.8
// A delayed hello is due 0..999 ms after its event and the loop looks at
// the slots at least every 100 ms; the rest is room for a loaded machine.
const milliseconds DelayedHelloLimit(999 + 100 + 400);

// Seeds the generator so that the next few delays drawn are at least
// 300 ms: then the first of two equal requests is still pending when the
// second is handled, and the duplicate rule is what decides.
void SeedForLongDelays() {
    for (uint32_t seed = 1;; ++seed) {
        rt::SeedRandom(seed);
        bool allLong = true;
        for (int draw = 0; draw < 6; ++draw)
            allLong = allLong && rt::Random(1000) >= 300;
        if (!allLong) continue;
        rt::SeedRandom(seed);
        return;
    }
}

std::vector<SentDatagram> SentTo(const CoreHarness& h, uint32_t address) {
    std::vector<SentDatagram> out;
    for (const auto& d : h.transport.Sent())
        if (d.address == address) out.push_back(d);
    return out;
}

TEST(EventThread, DelayedHellosLeaveWithinASecondAndDuplicatesAreDropped) {
    CoreHarness h;
    h.Build();
    ASSERT_TRUE(h.Start());
    // Three queries that do not name the device: each posts a delayed hello.
    const testwire::Bytes query = testwire::Datagram(2, 0, {});
    for (uint32_t from : {Peer, Peer, Other})
        h.core->HandlePacket(query.data(), static_cast<uint32_t>(query.size()),
                             from, 5000);

    SeedForLongDelays();
    const Clock::time_point posted = Clock::now();
    h.ReleaseEventThread();

    const auto sent = h.transport.WaitForSent(
        2, DelayedHelloLimit, [](const SentDatagram& d) {
            return d.address == Peer || d.address == Other;
        });
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& d : sent) {
        EXPECT_LE(d.at - posted, DelayedHelloLimit);
        EXPECT_EQ(d.port, 5000);
        EXPECT_EQ(ReadPacket(d.bytes).command, 1u);
    }
    std::this_thread::sleep_for(posted + milliseconds(1300) - Clock::now());
    EXPECT_EQ(SentTo(h, Peer).size(), 1u);
    EXPECT_EQ(SentTo(h, Other).size(), 1u);
    EXPECT_TRUE(h.host.Logs().empty());
}

}  // namespace
