// The event loop on a real thread of its own (without the boot-up probe
// that Start would queue first): delayed hellos leave within their second,
// duplicates are dropped, unknown events are logged and passed over.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "win32/Random.h"
#include "win32/Time.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const uint32_t kPeer = 0x0A000007;   // 10.0.0.7
const uint32_t kOther = 0x0A000008;  // 10.0.0.8
// A delayed hello is due 0..999 ms after its event and the loop looks at
// the slots at least every 100 ms; the rest is room for a loaded machine.
const milliseconds kDelayedHelloLimit(999 + 100 + 400);

class EventThread : public ::testing::Test {
protected:
    void SetUp() override {
        h.Build();
        h.MarkStarted();
    }
    void TearDown() override {
        if (!loop.joinable()) return;
        NamerCoreTestAccess::SetRunning(*h.core, false);
        Post(KindNone, 0, 0);
        loop.join();
    }

    void RunLoop() {
        NamerCoreTestAccess::SetRunning(*h.core, true);
        loop = std::thread([this] { h.core->EventLoop(); });
    }
    void Post(int32_t kind, uint32_t address, uint32_t port, uint32_t i = 0) {
        ASSERT_TRUE(NamerCoreTestAccess::PostEvent(*h.core, kind, address, port, i));
    }
    std::vector<SentDatagram> SentTo(uint32_t address) const {
        std::vector<SentDatagram> out;
        for (const auto& d : h.transport.Sent())
            if (d.address == address) out.push_back(d);
        return out;
    }

    CoreHarness h;
    std::thread loop;
};

// Seeds the generator so that the first delay drawn is at least 300 ms:
// then the first of two equal requests is still pending when the second
// is handled, and the duplicate rule is what decides.
void SeedForALongFirstDelay() {
    for (uint32_t seed = 1;; ++seed) {
        rt::SeedRandom(seed);
        if (rt::Random(1000) < 300) continue;
        rt::SeedRandom(seed);
        return;
    }
}

TEST_F(EventThread, DelayedHellosLeaveWithinASecondAndDuplicatesAreDropped) {
    SeedForALongFirstDelay();
    RunLoop();
    const Clock::time_point posted = Clock::now();
    Post(KindDelayedHello, kPeer, 5000);
    Post(KindDelayedHello, kPeer, 5000);
    Post(KindDelayedHello, kOther, 5000);

    const auto sent = h.transport.WaitForSent(2, kDelayedHelloLimit);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& d : sent) {
        EXPECT_LE(d.at - posted, kDelayedHelloLimit);
        EXPECT_EQ(d.port, 5000);
        EXPECT_EQ(ReadPacket(d.bytes).command, 1u);
    }
    std::this_thread::sleep_for(posted + milliseconds(1300) - Clock::now());
    EXPECT_EQ(SentTo(kPeer).size(), 1u);
    EXPECT_EQ(SentTo(kOther).size(), 1u);
    EXPECT_TRUE(h.host.Logs().empty());
}

TEST_F(EventThread, UnknownKindIsLoggedAndTheNextEventIsServed) {
    RunLoop();
    const Clock::time_point posted = Clock::now();
    Post(7, kOther, 5000);
    Post(KindHello, kPeer, 5000);

    const auto sent = h.transport.WaitForSent(1, milliseconds(2000));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kPeer);
    EXPECT_LE(sent[0].at - posted, milliseconds(500)) << "a hello event is served at once";
    EXPECT_EQ(h.host.Logs(), (std::vector<std::pair<int32_t, std::string>>{
                                 {3, "Invalid message in event thread"}}));
}

TEST_F(EventThread, LoopStartsWithEverySlotFree) {
    ReplySlot& stale = NamerCoreTestAccess::Slots(*h.core)[0];
    stale.inUse = true;
    stale.address = kOther;
    stale.port = 5000;
    stale.dueTime = rt::TickCount();

    RunLoop();
    Post(KindHello, kPeer, 5000);
    ASSERT_EQ(h.transport.WaitForSent(1, milliseconds(2000)).size(), 1u);
    // Let the loop pass its slot check a few times.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(SentTo(kOther).empty());
}

}  // namespace
