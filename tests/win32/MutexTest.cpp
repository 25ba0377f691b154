// Mutex: exclusion between threads, and MutexLock holding it for a block.
#include "win32/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Four threads adding 20000 each must reach exactly 80000; an increment that escaped the lock
// could be lost and leave the count short. The lock is taken once per increment, so the threads
// contend on every step.
TEST(Mutex, SerialisesUpdatesFromManyThreads) {
    constexpr int threads = 4;
    constexpr int incrementsEach = 20000;
    rt::Mutex mutex;
    long counter = 0;  // guarded by mutex, deliberately not atomic
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < incrementsEach; ++i) {
                rt::MutexLock guard(mutex);
                ++counter;
            }
        });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(counter, static_cast<long>(threads) * incrementsEach);
}

TEST(Mutex, LockWaitsUntilTheHolderUnlocks) {
    rt::Mutex mutex;
    std::atomic<bool> acquired{false};
    std::thread contender;
    {
        // The contender starts while guard holds the mutex, so its MutexLock must block through
        // the 100 ms sleep; only leaving this block releases the mutex and lets the join finish.
        rt::MutexLock guard(mutex);
        contender = std::thread([&] {
            rt::MutexLock inner(mutex);
            acquired = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(acquired.load());
    }
    contender.join();
    EXPECT_TRUE(acquired.load());
}

}  // namespace
