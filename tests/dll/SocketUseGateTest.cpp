// The gate between `close` and the uses of the sockets on other threads.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "win32/dll/SocketUseGate.h"

namespace {

TEST(SocketUseGate, AdmitsOnlyWhileOpen) {
    SocketUseGate gate;
    EXPECT_FALSE(SocketUse(gate).Admitted());
    gate.Open();
    EXPECT_TRUE(SocketUse(gate).Admitted());
    gate.ShutAndDrain();
    EXPECT_FALSE(SocketUse(gate).Admitted());
    gate.Open();
    EXPECT_TRUE(SocketUse(gate).Admitted());
}

// The user thread holds its SocketUse for 150 ms after setting `inside`, so `left` is true on
// return only if ShutAndDrain waited for that use to be destroyed.
TEST(SocketUseGate, ShutWaitsForTheUseInside) {
    SocketUseGate gate;
    gate.Open();
    std::atomic<bool> inside(false);
    std::atomic<bool> left(false);
    std::thread user([&] {
        SocketUse use(gate);
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        left = true;
    });
    while (!inside) std::this_thread::yield();
    gate.ShutAndDrain();
    EXPECT_TRUE(left);
    user.join();
}

}  // namespace
