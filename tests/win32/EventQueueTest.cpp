// EventQueue: capacity, order across wraps, the waits of WaitAndPop, and
// many posters against one popping thread.
#include "win32/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Stopwatch.h"

namespace {

// All four fields must match, so an entry cannot pass for another.
bool SameEvent(const rt::NamerEvent& a, const rt::NamerEvent& b) {
    return a.kind == b.kind && a.address == b.address && a.port == b.port &&
           a.interfaceIndex == b.interfaceIndex;
}

// A distinct entry for each sequence number, all four words in use.
rt::NamerEvent Numbered(uint32_t n) {
    // For n = 3: kind -97, address 0xC0A80003, port 1072, interface 3. The first three fields
    // differ for every n; interface repeats every 7.
    return rt::NamerEvent{static_cast<int32_t>(n) - 100, 0xC0A80000u + n,
                          1069u + n, n % 7};
}

bool PostEvent(rt::EventQueue& queue, const rt::NamerEvent& e) {
    return queue.Post(e.kind, e.address, e.port, e.interfaceIndex);
}

// With capacity 32, the 33rd post is refused. A single pop frees exactly one slot, so 33 fits and
// 34 does not.
TEST(EventQueue, HoldsExactlyItsCapacityAndOnePopFreesRoom) {
    rt::EventQueue queue(32);
    for (uint32_t i = 0; i < 32; ++i) {
        ASSERT_TRUE(PostEvent(queue, Numbered(i))) << "post " << i;
    }
    EXPECT_FALSE(PostEvent(queue, Numbered(32)));

    rt::NamerEvent out{};
    ASSERT_TRUE(queue.WaitAndPop(0, out));
    EXPECT_TRUE(SameEvent(out, Numbered(0)));
    EXPECT_TRUE(PostEvent(queue, Numbered(33)));
    EXPECT_FALSE(PostEvent(queue, Numbered(34)));

    // The refused entries were dropped: 1..31 then 33 come out.
    for (uint32_t i = 1; i < 32; ++i) {
        ASSERT_TRUE(queue.WaitAndPop(0, out));
        EXPECT_TRUE(SameEvent(out, Numbered(i))) << "entry " << i;
    }
    ASSERT_TRUE(queue.WaitAndPop(0, out));
    EXPECT_TRUE(SameEvent(out, Numbered(33)));
    // With a zero wait, an empty queue returns false at once.
    EXPECT_FALSE(queue.WaitAndPop(0, out));
}

TEST(EventQueue, KeepsPostingOrderAcrossManyWraps) {
    // Batches cycle 1, 2, 3, 4, and the backlog never exceeds 4, below the capacity of 5. Ten
    // cycles give 100 posts, about sixteen times round six slots, which the final check requires
    // to exceed 60.
    rt::EventQueue queue(5);  // six entries of storage
    uint32_t posted = 0;
    uint32_t popped = 0;
    // Batches of 1 to 4 entries move both positions round the ring at
    // changing offsets; with at most one left behind the ring never fills.
    for (uint32_t round = 0; round < 40; ++round) {
        const uint32_t batch = 1 + round % 4;
        for (uint32_t i = 0; i < batch; ++i) {
            ASSERT_TRUE(PostEvent(queue, Numbered(posted++)));
        }
        // Leave one entry behind on odd rounds so the ring is rarely empty.
        const uint32_t take = round % 2 ? batch - 1 : posted - popped;
        for (uint32_t i = 0; i < take; ++i) {
            rt::NamerEvent out{};
            ASSERT_TRUE(queue.WaitAndPop(0, out));
            ASSERT_TRUE(SameEvent(out, Numbered(popped))) << "entry " << popped;
            ++popped;
        }
    }
    EXPECT_GT(posted, 6u * 10);
}

TEST(EventQueue, ThreePostsOnePopThenNextPopDoesNotWait) {
    rt::EventQueue queue(32);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(PostEvent(queue, Numbered(i)));
    rt::NamerEvent out{};
    ASSERT_TRUE(queue.WaitAndPop(0, out));  // takes the collapsed signal

    // Entries remain after the signal was taken, so both pops must return within SchedulingSlackMs
    // rather than waiting up to 10 s each.
    Stopwatch watch;
    ASSERT_TRUE(queue.WaitAndPop(10000, out));
    EXPECT_TRUE(SameEvent(out, Numbered(1)));
    ASSERT_TRUE(queue.WaitAndPop(10000, out));
    EXPECT_TRUE(SameEvent(out, Numbered(2)));
    EXPECT_LT(watch.ElapsedMs(), SchedulingSlackMs);
}

// An empty queue makes WaitAndPop wait its whole time-out, also when earlier
// posts left the event signalled.
struct EmptyWaitCase {
    const char* name;
    uint32_t postsBefore;  // posted and popped before the timed wait
};

class EventQueueEmptyWait : public ::testing::TestWithParam<EmptyWaitCase> {};

// Posts are drained first, so a left-over signal must not end the wait early. 95 allows 5 ms of
// timer granularity, and a false return must leave out as it was.
TEST_P(EventQueueEmptyWait, ReturnsFalseAfterTheTimeOut) {
    rt::EventQueue queue(32);
    for (uint32_t i = 0; i < GetParam().postsBefore; ++i) {
        ASSERT_TRUE(PostEvent(queue, Numbered(i)));
    }
    rt::NamerEvent out{};
    for (uint32_t i = 0; i < GetParam().postsBefore; ++i) {
        ASSERT_TRUE(queue.WaitAndPop(0, out));
    }

    const rt::NamerEvent untouched = Numbered(999);
    out = untouched;
    Stopwatch watch;
    EXPECT_FALSE(queue.WaitAndPop(100, out));
    const int64_t elapsed = watch.ElapsedMs();
    EXPECT_GE(elapsed, 95);
    EXPECT_LT(elapsed, 100 + SchedulingSlackMs);
    EXPECT_TRUE(SameEvent(out, untouched));
}

const EmptyWaitCase emptyWaitCases[] = {
    {"FreshQueue", 0},
    {"AfterPostsWereDrained", 3},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, EventQueueEmptyWait, ::testing::ValuesIn(emptyWaitCases),
    [](const ::testing::TestParamInfo<EmptyWaitCase>& info) {
        return std::string(info.param.name);
    });

TEST(EventQueue, PostFromAnotherThreadEndsTheWaitAtOnce) {
    rt::EventQueue queue(32);
    // The post comes 50 ms in; the 20 s wait must end within 50 ms plus slack.
    std::thread poster([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostEvent(queue, Numbered(7));
    });
    rt::NamerEvent out{};
    Stopwatch watch;
    const bool popped = queue.WaitAndPop(20000, out);
    const int64_t elapsed = watch.ElapsedMs();
    poster.join();
    ASSERT_TRUE(popped);
    EXPECT_TRUE(SameEvent(out, Numbered(7)));
    EXPECT_LT(elapsed, 50 + SchedulingSlackMs);
}

// Capacities for which no entry can ever wait.
struct NoRoomCase {
    const char* name;
    uint32_t capacity;
};

class EventQueueWithoutRoom : public ::testing::TestWithParam<NoRoomCase> {};

// Capacity 0 gives no room at all. With UINT32_MAX, capacity + 1 overflows, so nothing is
// allocated. In both cases every post is refused and a wait finds nothing.
TEST_P(EventQueueWithoutRoom, RefusesEveryPost) {
    rt::EventQueue queue(GetParam().capacity);
    EXPECT_FALSE(PostEvent(queue, Numbered(1)));
    EXPECT_FALSE(PostEvent(queue, Numbered(2)));
    rt::NamerEvent out{};
    EXPECT_FALSE(queue.WaitAndPop(10, out));
}

const NoRoomCase noRoomCases[] = {
    {"CapacityZero", 0},
    // capacity + 1 entries cannot be counted: no storage is allocated.
    {"StorageNotAllocatable", UINT32_MAX},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventQueueWithoutRoom,
                         ::testing::ValuesIn(noRoomCases),
                         [](const ::testing::TestParamInfo<NoRoomCase>& info) {
                             return std::string(info.param.name);
                         });

// Four threads post 2000 entries each into 32 slots, spinning with yield while the queue is full.
// kind carries the poster's index and address its sequence, so only each poster's own order is
// checked.
TEST(EventQueue, ManyPostersOnePopperLoseNothingAndKeepEachPostersOrder) {
    constexpr uint32_t posterCount = 4;
    constexpr uint32_t postsEach = 2000;
    rt::EventQueue queue(32);
    std::atomic<bool> popperGaveUp{false};

    std::vector<std::thread> posters;
    for (uint32_t p = 0; p < posterCount; ++p) {
        posters.emplace_back([&queue, &popperGaveUp, p] {
            for (uint32_t seq = 0; seq < postsEach; ++seq) {
                while (!queue.Post(static_cast<int32_t>(p), seq, 0, 0)) {
                    if (popperGaveUp) return;
                    std::this_thread::yield();
                }
            }
        });
    }

    std::vector<uint32_t> nextSeq(posterCount, 0);
    uint32_t received = 0;
    bool inOrder = true;
    while (received < posterCount * postsEach) {
        rt::NamerEvent out{};
        if (!queue.WaitAndPop(5000, out)) {
            // After 5 s with no entry the popper stops, and the flag lets spinning posters return,
            // so the joins below cannot hang.
            popperGaveUp = true;
            break;
        }
        const uint32_t p = static_cast<uint32_t>(out.kind);
        // An index out of range also counts as out of order and leaves nextSeq untouched.
        if (p >= posterCount || out.address != nextSeq[p]) inOrder = false;
        if (p < posterCount) nextSeq[p] = out.address + 1;
        ++received;
    }
    for (std::thread& t : posters) t.join();

    EXPECT_EQ(received, posterCount * postsEach);
    EXPECT_TRUE(inOrder);
    rt::NamerEvent out{};
    // Every entry was received, so nothing is left to pop.
    EXPECT_FALSE(queue.WaitAndPop(0, out));
}

}  // namespace
