// ReplySlots on its own, with the tick count passed in: which request a
// pending slot turns away, the 16 slots and the reuse of a freed one, when
// a slot falls due (also across the wrap of the tick count), and that
// taking it frees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "namer/ReplySlots.h"

namespace {

// A pending slot for this address stands for any address on the same port and interface.
const uint32_t All = 0xFFFFFFFF;    // 255.255.255.255
const uint32_t Peer = 0x0A000007;   // 10.0.0.7
const uint32_t Other = 0x0A000008;  // 10.0.0.8
const uint32_t Now = 5000;
// Every slot is due at Now + Later = 65000, well after any tick these scheduling tests pass, so
// nothing falls due by accident.
const uint32_t Later = 60000;  // a delay no test reaches

struct Target {
    uint32_t address;
    uint16_t port;
    uint16_t interfaceIndex;
};

// Schedules at tick Now with delay Later. checkDuplicates defaults to true, so only tests that
// pass false skip the duplicate rule.
bool Schedule(ReplySlots& slots, const Target& t, bool checkDuplicates = true) {
    return slots.Schedule(t.address, t.port, t.interfaceIndex, Now, Later,
                          checkDuplicates);
}

void ExpectSlot(const ReplySlot& slot, const Target& t, const char* what) {
    EXPECT_TRUE(slot.inUse) << what;
    EXPECT_EQ(slot.address, t.address) << what;
    EXPECT_EQ(slot.port, t.port) << what;
    EXPECT_EQ(slot.interfaceIndex, t.interfaceIndex) << what;
    // Slots scheduled through this call come out marked as short-hello replies.
    EXPECT_TRUE(slot.shortHello) << what;
    EXPECT_EQ(slot.dueTime, Now + Later) << what;
}

// ---- which second request a pending slot turns away ----

struct DuplicateCase {
    const char* name;
    Target pending;
    Target request;
    bool checkDuplicates;
    bool accepted;
};

class DuplicateRules : public ::testing::TestWithParam<DuplicateCase> {};

// The cases expect a request to be turned away only when port and interface match and the
// addresses are equal or the pending one is All. A new All request is not covered by a pending
// single address, and checkDuplicates false turns nothing away.
TEST_P(DuplicateRules, PendingSlotCoversOnlyItsOwnPortAndInterface) {
    const DuplicateCase& c = GetParam();
    ReplySlots slots;
    ASSERT_TRUE(Schedule(slots, c.pending));
    EXPECT_EQ(Schedule(slots, c.request, c.checkDuplicates), c.accepted);
    // An accepted request takes slot 1, the first free one, and the pending slot 0 stays as it
    // was.
    ExpectSlot(slots[0], c.pending, "first slot unchanged");
    if (c.accepted) {
        ExpectSlot(slots[1], c.request, "new slot");
    } else {
        EXPECT_FALSE(slots[1].inUse);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DuplicateRules,
    ::testing::ValuesIn(std::vector<DuplicateCase>{
        {"SameAddressPortInterface",
         {Peer, 5000, 0},
         {Peer, 5000, 0},
         true,
         false},
        {"PendingWildcardCoversAnyAddress",
         {All, 1069, 0},
         {Peer, 1069, 0},
         true,
         false},
        {"WildcardOtherPort", {All, 1069, 0}, {Peer, 5000, 0}, true, true},
        {"WildcardOtherInterface", {All, 1069, 0}, {Peer, 1069, 1}, true, true},
        {"NewWildcardNotCoveredByOneAddress",
         {Peer, 1069, 0},
         {All, 1069, 0},
         true,
         true},
        {"OtherAddress", {Peer, 5000, 0}, {Other, 5000, 0}, true, true},
        {"SameButUnchecked", {Peer, 5000, 0}, {Peer, 5000, 0}, false, true},
    }),
    [](const ::testing::TestParamInfo<DuplicateCase>& i) {
        return i.param.name;
    });

TEST(ReplySlotRules, SixteenSlotsAtMostAndAFreedSlotIsReusedAtItsIndex) {
    ReplySlots slots;
    for (uint16_t s = 0; s < 16; ++s)
        ASSERT_TRUE(Schedule(slots, {Peer + s, 5000, 0})) << "slot " << s;
    // Each of the 16 addresses Peer+0..15 differs, so the 17th is refused for room, not as a
    // duplicate. Passing false does not change that.
    EXPECT_FALSE(Schedule(slots, {Other + 100, 5000, 0}));
    EXPECT_FALSE(Schedule(slots, {Other + 100, 5000, 0}, false));

    ReplySlot taken = {};
    // Taking slot 5 exactly at its due time frees that index, and the next Schedule fills the
    // lowest free index, 5.
    ASSERT_TRUE(slots.TakeDue(5, Now + Later, taken));
    EXPECT_EQ(taken.address, Peer + 5);
    EXPECT_FALSE(slots[5].inUse);

    EXPECT_TRUE(Schedule(slots, {Other + 100, 5000, 0}));
    ExpectSlot(slots[5], {Other + 100, 5000, 0}, "reused slot");
}

// ---- when a slot falls due ----

struct DueCase {
    const char* name;
    uint32_t scheduledAt;
    uint32_t delay;
    uint32_t checkedAt;
    bool due;
};

// The cases expect a slot to be due when the unsigned 32-bit difference between the checked tick
// and the due tick is below 65536. For example, 0xFFFFFF00 + 0x200 wraps to due tick 0x100, while
// 0xFFFFFFF0 − 0x100 is far above the limit.
const std::vector<DueCase> DueCases = {
    {"before_the_delay", 1000, 500, 1499, false},
    {"at_the_due_time", 1000, 500, 1500, true},
    {"one_second_late", 1000, 500, 2500, true},
    {"sixty_seconds_late", 1000, 500, 61500, true},
    {"65535_ms_late", 1000, 500, 1500 + 65535, true},
    {"65536_ms_late_counts_as_not_due", 1000, 500, 1500 + 65536, false},
    {"due_time_wraps_round", 0xFFFFFF00u, 0x200, 0x100, true},
    {"before_a_wrapped_due_time", 0xFFFFFF00u, 0x200, 0xFFFFFFF0u, false},
};

class ReplySlotDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(ReplySlotDue, TakenOnlyWhenDue) {
    const DueCase& c = GetParam();
    ReplySlots slots;
    ASSERT_TRUE(slots.Schedule(Peer, 5000, 1, c.scheduledAt, c.delay, true));
    ReplySlot taken = {};
    EXPECT_EQ(slots.TakeDue(0, c.checkedAt, taken), c.due);
    // A slot taken when due is freed at once, and a slot that is not due stays in use.
    EXPECT_EQ(slots[0].inUse, !c.due) << "a taken slot is free";
    if (c.due) {
        EXPECT_EQ(taken.address, Peer);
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
    // An empty slot returns false even at tick 0.
    EXPECT_FALSE(slots.TakeDue(3, 0, taken));
    for (int s = 0; s < ReplySlots::Count; ++s)
        ASSERT_TRUE(slots.Schedule(Peer + s, 5000, 0, 0, 0, true));
    EXPECT_FALSE(slots.Schedule(Peer + 99, 5000, 0, 0, 0, false))
        << "all in use";
    slots.Clear();
    for (int s = 0; s < ReplySlots::Count; ++s) EXPECT_FALSE(slots[s].inUse);
}

}  // namespace
