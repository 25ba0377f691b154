// ReplySlots on its own, with the tick count passed in: when a slot falls
// due (also across the wrap of the tick count), and that taking it frees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "namer/ReplySlots.h"

namespace {

const uint32_t kPeer = 0x0A000007;  // 10.0.0.7

struct DueCase {
    const char* name;
    uint32_t scheduledAt;
    uint32_t delay;
    uint32_t checkedAt;
    bool due;
};

const std::vector<DueCase> DueCases = {
    {"before_the_delay", 1000, 500, 1499, false},
    {"at_the_due_time", 1000, 500, 1500, true},
    {"65535_ms_late", 1000, 500, 1500 + 65535, true},
    {"65536_ms_late_counts_as_not_due", 1000, 500, 1500 + 65536, false},
    {"due_time_wraps_round", 0xFFFFFF00u, 0x200, 0x100, true},
    {"before_a_wrapped_due_time", 0xFFFFFF00u, 0x200, 0xFFFFFFF0u, false},
};

class ReplySlotDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(ReplySlotDue, TakenOnlyWhenDue) {
    const DueCase& c = GetParam();
    ReplySlots slots;
    ASSERT_TRUE(slots.Schedule(kPeer, 5000, 1, c.scheduledAt, c.delay, true));
    ReplySlot taken = {};
    EXPECT_EQ(slots.TakeDue(0, c.checkedAt, taken), c.due);
    EXPECT_EQ(slots[0].inUse, !c.due) << "a taken slot is free";
    if (c.due) {
        EXPECT_EQ(taken.address, kPeer);
        EXPECT_EQ(taken.port, 5000);
        EXPECT_EQ(taken.interfaceIndex, 1);
        EXPECT_TRUE(taken.shortHello);
        EXPECT_FALSE(slots.TakeDue(0, c.checkedAt, taken)) << "taken once";
    }
}

INSTANTIATE_TEST_SUITE_P(Times, ReplySlotDue, ::testing::ValuesIn(DueCases),
                         [](const ::testing::TestParamInfo<DueCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReplySlotRules, FreeSlotIsNeverDueAndClearFreesAll) {
    ReplySlots slots;
    ReplySlot taken = {};
    EXPECT_FALSE(slots.TakeDue(3, 0, taken));
    for (int s = 0; s < ReplySlots::Count; ++s)
        ASSERT_TRUE(slots.Schedule(kPeer + s, 5000, 0, 0, 0, true));
    EXPECT_FALSE(slots.Schedule(kPeer + 99, 5000, 0, 0, 0, false)) << "all in use";
    slots.Clear();
    for (int s = 0; s < ReplySlots::Count; ++s) EXPECT_FALSE(slots[s].inUse);
}

}  // namespace
