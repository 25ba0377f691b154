// How a boot-up probe ends when nothing can be sent: at its first failed
// send, silently, without the pause that follows a sent probe, and the
// boot-up signal still comes.  Probes that send (three datagrams 500 ms
// apart) are timed in StartupTimingTest.
#include <gtest/gtest.h>

#include <chrono>

#include "namer/NamerCore.h"
#include "tests/support/CoreHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

// CoreHarness::Start has each interface's first probe send refused and the
// random wait before it drawn as 0.
TEST(BootUpProbe, EndsAtTheFirstRefusedSendSilentlyAndStillSignals) {
    for (int interfaces : {1, 2}) {
        CoreHarness h(interfaces);
        h.Build();
        const Clock::time_point begin = Clock::now();
        ASSERT_TRUE(h.Start()) << "the host's boot-up wait returns 0";
        EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(400))
            << "no 500 ms pause after a refused send";
        EXPECT_EQ(h.BootRefusals(), interfaces) << "one attempt per interface";
        EXPECT_TRUE(h.transport.Sent().empty());
        EXPECT_TRUE(h.host.Logs().empty());
    }
}

}  // namespace
