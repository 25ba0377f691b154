// Event: auto-reset, collapsing signals, time-outs, and waking waiters on
// other threads one signal at a time.
#include "win32/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Stopwatch.h"

namespace {

// Wait(0) polls without blocking. The second poll fails because the successful wait itself cleared
// the signal, so no separate reset is needed.
TEST(Event, StartsNotSignalledAndResetsOnASuccessfulWait) {
    rt::Event event;
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));
}

// Wait() without a time-out reports success as 0. Two Sets with no waiter leave a single pending
// signal, so the zero-time poll after the first wait finds nothing.
TEST(Event, SignalsWithoutAWaiterCollapseIntoOne) {
    rt::Event event;
    event.Set();
    event.Set();
    EXPECT_EQ(event.Wait(), 0u);
    EXPECT_FALSE(event.Wait(0));
}

TEST(Event, TimedWaitWithoutSignalReturnsFalseAfterTheTimeOut) {
    rt::Event event;
    Stopwatch watch;
    // The lower bound of 95 rather than 100 leaves a few milliseconds for rounding to whole
    // milliseconds.
    EXPECT_FALSE(event.Wait(100));
    const int64_t elapsed = watch.ElapsedMs();
    EXPECT_GE(elapsed, 95);
    EXPECT_LT(elapsed, 100 + SchedulingSlackMs);
}

// Each way of waiting ends as soon as another thread sets the event.
struct WakeCase {
    const char* name;
    std::function<bool(rt::Event&)> wait;
};

class EventWake : public ::testing::TestWithParam<WakeCase> {};

// The setter sleeps 50 ms so the wait is already blocked when Set arrives. Staying under 50 ms
// plus the slack shows the wait ended on the signal, since the long time-out case would otherwise
// take 20000 ms.
TEST_P(EventWake, SetFromAnotherThreadEndsTheWaitAtOnce) {
    rt::Event event;
    std::thread setter([&event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        event.Set();
    });
    Stopwatch watch;
    const bool woken = GetParam().wait(event);
    const int64_t elapsed = watch.ElapsedMs();
    // Destroying a joinable std::thread calls std::terminate, so the join must come before the
    // scope ends.
    setter.join();
    EXPECT_TRUE(woken);
    EXPECT_LT(elapsed, 50 + SchedulingSlackMs);
    EXPECT_FALSE(event.Wait(0)) << "the wake-up must reset the event";
}

// Wait() reports success as 0 and the timed overloads as true; each lambda turns that into the
// bool the test compares.
const WakeCase wakeCases[] = {
    {"WaitWithoutTimeOut", [](rt::Event& e) { return e.Wait() == 0; }},
    {"WaitForever",
     [](rt::Event& e) { return e.Wait(rt::Event::WaitForever); }},
    {"WaitWithLongTimeOut", [](rt::Event& e) { return e.Wait(20000); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventWake, ::testing::ValuesIn(wakeCases),
                         [](const ::testing::TestParamInfo<WakeCase>& info) {
                             return std::string(info.param.name);
                         });

// The 50 ms sleep lets both threads block before the first Set. The loop waits up to 5000 ms for
// one release, and the extra 100 ms gives a second, wrong release time to show in the count.
TEST(Event, OneSignalReleasesOneOfTwoWaiters) {
    rt::Event event;
    std::atomic<int> released{0};
    auto waiter = [&] {
        event.Wait();
        ++released;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    event.Set();
    Stopwatch watch;
    while (released.load() == 0 && watch.ElapsedMs() < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(released.load(), 1);

    event.Set();
    first.join();
    second.join();
    EXPECT_EQ(released.load(), 2);
}

}  // namespace
