// Time: the wrap-safe deadline test, and the tick count against sleeping.
#include "win32/Time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Stopwatch.h"

namespace {

struct DeadlineCase {
    const char* name;
    uint32_t now;
    uint32_t due;
    bool reached;
};

class DeadlineReachedTable : public ::testing::TestWithParam<DeadlineCase> {};

// Each row's now and due go to DeadlineReached unchanged. The rows show a deadline counts as
// reached from due through due + 65535 and as not reached from due + 65536 on.
TEST_P(DeadlineReachedTable, Holds) {
    EXPECT_EQ(rt::DeadlineReached(GetParam().now, GetParam().due),
              GetParam().reached);
}

const uint32_t d = 5000000;
const uint32_t nearWrap = 0xFFFFFF00u;  // 256 ms before the tick count wraps

// PastTheWrap272MsLate: the wrap is 256 ms after nearWrap, plus 16 gives 272 ms late, inside the
// window. DueAfterTheWrapCheckedBeforeIt: now is 16 ms before the wrap and due 10 ms after it, so
// 26 ms early.
const DeadlineCase deadlineCases[] = {
    {"AtTheDueTime", d, d, true},
    {"OneMsEarly", d - 1, d, false},
    {"LastMsOfTheWindow", d + 65535, d, true},
    {"FirstMsAfterTheWindow", d + 65536, d, false},
    {"FarEarly", d - 1000000, d, false},
    {"DueAtZero", 0, 0, true},
    {"PastTheWrap272MsLate", 16, nearWrap, true},
    {"BeforeTheWrapNotYetDue", nearWrap - 1, nearWrap, false},
    {"DueAfterTheWrapCheckedBeforeIt", 0xFFFFFFF0u, 10, false},
    {"DueAfterTheWrapReached", 10, 10, true},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadlineReachedTable, ::testing::ValuesIn(deadlineCases),
    [](const ::testing::TestParamInfo<DeadlineCase>& info) {
        return std::string(info.param.name);
    });

// The stopwatch gives a reference apart from the tick count. The unsigned subtraction still gives
// the right difference if the tick count wraps between the two readings.
TEST(TickCount, AdvancesWithSleep) {
    const uint32_t before = rt::TickCount();
    Stopwatch watch;
    rt::Sleep(60);
    const uint32_t ticks = rt::TickCount() - before;
    const int64_t elapsed = watch.ElapsedMs();

    EXPECT_GE(elapsed, 60);
    // Both readings are truncated to whole milliseconds.
    EXPECT_GE(ticks, 59u);
    // The 2 ms margin allows the two truncated readings to round in different directions.
    EXPECT_LE(ticks, static_cast<uint32_t>(elapsed) + 2);
}

// Sleep(0) must return rather than block; only a generous upper bound is checked.
TEST(TickCount, ZeroSleepReturns) {
    Stopwatch watch;
    rt::Sleep(0);
    EXPECT_LT(watch.ElapsedMs(), SchedulingSlackMs);
}

}  // namespace
