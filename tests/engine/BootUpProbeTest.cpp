// The boot-up probe run directly on the test's thread: how it ends when
// nothing can be sent (the boot-up signal still comes), and that it never
// runs twice at once.  Probes that
// send (three datagrams 500 ms apart) are timed in StartupTimingTest.
#include <gtest/gtest.h>

#include <chrono>

#include "namer/NamerCore.h"
#include "tests/support/CoreHarness.h"

namespace {

using Clock = std::chrono::steady_clock;

struct UnsentCase {
    const char* name;
    bool started;    // false: SendPacket refuses before the transport
    int refusals;    // sends the transport refuses
    int attempts;    // sends that reach the transport
};

class ProbeWithoutSends : public ::testing::TestWithParam<UnsentCase> {};

TEST_P(ProbeWithoutSends, EndsAtTheFirstFailureSilentlyAndStillSignals) {
    const UnsentCase& c = GetParam();
    CoreHarness h;
    NamerCore& core = h.Build();
    if (c.started) h.MarkStarted();
    h.transport.RefuseSends(c.refusals);

    const Clock::time_point begin = Clock::now();
    core.HandleEvent(rt::NamerEvent{KindBootUp, 0, 0, 0});
    // Only the random wait of 0..499 ms: no 500 ms pause after a failure.
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(1000));

    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), c.attempts);
    EXPECT_TRUE(h.host.Logs().empty());
    EXPECT_FALSE(NamerCoreTestAccess::BootProbeActive(core));
    EXPECT_TRUE(NamerCoreTestAccess::WaitBootDone(core, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ProbeWithoutSends,
    ::testing::ValuesIn(std::vector<UnsentCase>{
        {"FirstSendRefused", true, 1, 1},
        {"NotStarted", false, 0, 0},
    }),
    [](const ::testing::TestParamInfo<UnsentCase>& i) { return i.param.name; });

TEST(BootUpProbe, ProbeAlreadyRunningReturnsAtOnceWithoutSignal) {
    CoreHarness h;
    NamerCore& core = h.Build();
    h.MarkStarted();
    NamerCoreTestAccess::SetBootProbeActive(core, true);

    const Clock::time_point begin = Clock::now();
    core.BootUpProbe(0);
    EXPECT_LT(Clock::now() - begin, std::chrono::milliseconds(100));

    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), 0);
    EXPECT_TRUE(NamerCoreTestAccess::BootProbeActive(core));
    EXPECT_FALSE(NamerCoreTestAccess::WaitBootDone(core, 0));
}

}  // namespace
