// The 16 reply slots, driven step by step without the event thread:
// scheduling with the duplicate rules, the announcement rounds, sending
// due slots, and what each event kind does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "win32/EventQueue.h"
#include "win32/Time.h"

namespace {

// kAll as a pending slot's address is a wildcard: it turns away a request for any other address on
// the same port and interface.
const uint32_t kAll = 0xFFFFFFFF;     // 255.255.255.255
const uint32_t kPeer = 0x0A000007;    // 10.0.0.7
const uint32_t kOther = 0x0A000008;   // 10.0.0.8
const uint32_t kLan0 = 0xC0A801FF;    // broadcast of interface 0, 192.168.1.255
const uint32_t kLanN = 0x0A00FFFF;    // broadcast of interfaces 1.., 10.0.255.255
const uint32_t kLater = 60000;        // a delay no test waits for

// One reply target, keyed by address, port and interface index; the tests compare each field of it
// against a slot.
struct Target {
    uint32_t address;
    uint16_t port;
    uint16_t interfaceIndex;
};

// Counts the slots whose inUse flag is set, across all NamerCore::ReplySlotCount entries, so a
// test can see that a request took no slot or that sending freed it.
int SlotsInUse(const ::ReplySlots& slots) {
    int n = 0;
    for (int s = 0; s < NamerCore::ReplySlotCount; ++s) n += slots[s].inUse ? 1 : 0;
    return n;
}

// Checks that a slot holds the target and asks for a short hello; `what` labels each failure,
// since one test may check many slots.
void ExpectSlot(const ReplySlot& slot, const Target& t, const char* what) {
    EXPECT_TRUE(slot.inUse) << what;
    EXPECT_EQ(slot.address, t.address) << what;
    EXPECT_EQ(slot.port, t.port) << what;
    EXPECT_EQ(slot.interfaceIndex, t.interfaceIndex) << what;
    EXPECT_TRUE(slot.shortHello) << what;
}

class ReplySlots : public ::testing::Test {
protected:
    // The interface count goes to the harness; with the default of 2, interface index 1 exists for
    // the tests that expect "eth1".
    explicit ReplySlots(int interfaces = 2) : h(interfaces) {}
    void SetUp() override {
        // Build only creates the core, so tests that expect a send call h.MarkStarted()
        // themselves.
        h.Build();
    }
    NamerCore& Core() { return *h.core; }
    // The default kLater keeps the slot pending for the whole test unless the test rewrites its
    // dueTime; the return value is ScheduleReply's, true when a slot was taken.
    bool Schedule(const Target& t, uint32_t delay = kLater, bool checkDuplicates = true) {
        return Core().ScheduleReply(t.address, t.port, t.interfaceIndex, delay,
                                    checkDuplicates);
    }

    CoreHarness h;
    ::ReplySlots& Slots() { return NamerCoreTestAccess::Slots(*h.core); }
};

// ---- ScheduleReply: which second request a pending slot turns away ----

struct DuplicateCase {
    const char* name;
    // Scheduled first with duplicate checks on, so it must be accepted and lands in slot 0.
    Target pending;
    Target request;
    // Applies to the second Schedule call only.
    bool checkDuplicates;
    // The expected result of the second call; when true, the new slot must be slot 1, the lowest
    // free index.
    bool accepted;
};

class DuplicateRules : public ReplySlots,
                       public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateRules, PendingSlotCoversOnlyItsOwnPortAndInterface) {
    const DuplicateCase& c = GetParam();
    ASSERT_TRUE(Schedule(c.pending));
    EXPECT_EQ(Schedule(c.request, kLater, c.checkDuplicates), c.accepted);
    ExpectSlot(Slots()[0], c.pending, "first slot unchanged");
    if (c.accepted) {
        ExpectSlot(Slots()[1], c.request, "new slot");
    } else {
        EXPECT_FALSE(Slots()[1].inUse);
    }
}

// A pending kAll slot covers any address on its own port and interface only, a pending single
// address never covers a new kAll request, and with checkDuplicates false even an exact repeat
// takes a second slot.
INSTANTIATE_TEST_SUITE_P(
    Requests, DuplicateRules,
    ::testing::ValuesIn(std::vector<DuplicateCase>{
        {"SameAddressPortInterface", {kPeer, 5000, 0}, {kPeer, 5000, 0}, true, false},
        {"PendingWildcardCoversAnyAddress", {kAll, 1069, 0}, {kPeer, 1069, 0}, true, false},
        {"WildcardOtherPort", {kAll, 1069, 0}, {kPeer, 5000, 0}, true, true},
        {"WildcardOtherInterface", {kAll, 1069, 0}, {kPeer, 1069, 1}, true, true},
        {"NewWildcardNotCoveredByOneAddress", {kPeer, 1069, 0}, {kAll, 1069, 0}, true, true},
        {"OtherAddress", {kPeer, 5000, 0}, {kOther, 5000, 0}, true, true},
        {"SameButUnchecked", {kPeer, 5000, 0}, {kPeer, 5000, 0}, false, true},
    }),
    [](const ::testing::TestParamInfo<DuplicateCase>& i) { return i.param.name; });

TEST_F(ReplySlots, SixteenSlotsAtMostAndAFreedSlotIsReusedAtItsIndex) {
    for (uint16_t s = 0; s < 16; ++s)
        ASSERT_TRUE(Schedule({kPeer + s, 5000, 0})) << "slot " << s;
    // The 17th request fails with or without duplicate checks, so the refusal comes from the slot
    // limit and not from a duplicate rule.
    EXPECT_FALSE(Schedule({kOther + 100, 5000, 0}));
    EXPECT_FALSE(Schedule({kOther + 100, 5000, 0}, kLater, false));
    EXPECT_EQ(SlotsInUse(Slots()), 16);

    h.MarkStarted();
    // Only slot 5 is due; the other fifteen keep their kLater due time, so exactly one datagram
    // goes out.
    Slots()[5].dueTime = rt::TickCount();
    Core().SendDueReplies();
    ASSERT_EQ(h.transport.Sent().size(), 1u);
    EXPECT_EQ(h.transport.Sent()[0].address, kPeer + 5);
    EXPECT_FALSE(Slots()[5].inUse);

    // The freed slot 5 is the lowest free index, so the new request lands there and not at the
    // end.
    EXPECT_TRUE(Schedule({kOther + 100, 5000, 0}));
    ExpectSlot(Slots()[5], {kOther + 100, 5000, 0}, "reused slot");
}

TEST_F(ReplySlots, DueTimeIsTheTickCountPlusTheDelay) {
    const uint32_t before = rt::TickCount();
    ASSERT_TRUE(Schedule({kPeer, 5000, 1}, 750));
    const uint32_t after = rt::TickCount();
    // The due time was read between `before` and `after`; for example, with before = 1000 and
    // after = 1003 it must lie in 1750..1753, and unsigned subtraction keeps this valid across a
    // tick wrap.
    EXPECT_GE(Slots()[0].dueTime - before, 750u);
    EXPECT_LE(Slots()[0].dueTime - before, 750u + (after - before));
}

// ---- the announcement rounds ----

// Checks that slots [first, first + count) hold round `round` for
// interfaces 0.. with one shared due time in the round's window, counted
// from `before` and allowing `slack` ms for the scheduling itself.
void ExpectRound(const ::ReplySlots& slots, int first, int count, uint32_t round,
                 uint32_t before, uint32_t slack) {
    for (int k = 0; k < count; ++k) {
        const ReplySlot& slot = slots[first + k];
        const std::string what = "slot " + std::to_string(first + k);
        // Slot first + k belongs to interface k; only interface 0 has the kLan0 broadcast, and
        // every other interface has kLanN.
        ExpectSlot(slot, {k == 0 ? kLan0 : kLanN, 1069, static_cast<uint16_t>(k)},
                   what.c_str());
        EXPECT_EQ(slot.dueTime, slots[first].dueTime) << what << ": one delay per round";
        // Round r must fall due in [r*1000, r*1000 + 999] ms after `before`, plus slack; for
        // example, round 2 with 3 ms of slack allows 2000..3002.
        const uint32_t delay = slot.dueTime - before;
        EXPECT_GE(delay, round * 1000) << what;
        EXPECT_LE(delay, round * 1000 + 999 + slack) << what;
    }
}

class OneInterfaceAnnouncement : public ReplySlots {
protected:
    OneInterfaceAnnouncement() : ReplySlots(1) {}
};

TEST_F(OneInterfaceAnnouncement, ThreeRoundsFillSlotsZeroToTwo) {
    const uint32_t before = rt::TickCount();
    // A single KindAnnounce event schedules all three rounds; the slack is the time HandleEvent
    // itself took.
    Core().HandleEvent({KindAnnounce, 0, 0, 0});
    const uint32_t slack = rt::TickCount() - before;
    for (uint32_t round = 0; round < 3; ++round)
        ExpectRound(Slots(), static_cast<int>(round), 1, round, before, slack);
    EXPECT_EQ(SlotsInUse(Slots()), 3);

    // The pending rounds cover a request for the same broadcast.
    Core().HandleEvent({KindDelayedHello, kLan0, 1069, 0});
    // The request has the same address, port and interface as the pending rounds, so the duplicate
    // rule turns it away.
    EXPECT_EQ(SlotsInUse(Slots()), 3);
}

TEST_F(OneInterfaceAnnouncement, DueRoundsGoOutAsShortHellosToTheBroadcast) {
    h.MarkStarted();
    Core().AddServiceRecord(ByteString("web"), 80);
    Core().AddServiceRecord(ByteString("ftp"), 21);
    Core().RemoveServiceRecord(ByteString("web"));  // record 43 in full hellos only
    Core().ScheduleAnnouncements();
    // Makes all three rounds due now instead of waiting up to three seconds.
    for (int s = 0; s < 3; ++s) Slots()[s].dueTime = rt::TickCount();

    Core().SendDueReplies();
    const auto sent = h.transport.Sent();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& d : sent) {
        EXPECT_EQ(d.address, kLan0);
        EXPECT_EQ(d.port, 1069);
        const PacketView p = ReadPacket(d.bytes);
        EXPECT_EQ(p.command, 1u);
        // A service record exists, yet the announcement rounds carry no record 43.
        EXPECT_EQ(p.Find(43), nullptr) << "short hello";
    }
    EXPECT_EQ(SlotsInUse(Slots()), 0);
}

class SixInterfaceAnnouncement : public ReplySlots {
protected:
    SixInterfaceAnnouncement() : ReplySlots(6) {}
};

// Six interfaces times three rounds need 18 slots, but only 16 exist: rounds 0 and 1 take slots 0
// to 11, and round 2 fits interfaces 0 to 3 into slots 12 to 15.
TEST_F(SixInterfaceAnnouncement, InterfacesFourAndFiveMissTheThirdRound) {
    const uint32_t before = rt::TickCount();
    Core().HandleEvent({KindAnnounce, 0, 0, 0});
    const uint32_t slack = rt::TickCount() - before;
    ExpectRound(Slots(), 0, 6, 0, before, slack);
    ExpectRound(Slots(), 6, 6, 1, before, slack);
    ExpectRound(Slots(), 12, 4, 2, before, slack);

    // Every slot is taken: a delayed hello is dropped silently.
    Core().HandleEvent({KindDelayedHello, kPeer, 5000, 0});
    EXPECT_EQ(SlotsInUse(Slots()), 16);
    for (int s = 0; s < 16; ++s) EXPECT_NE(Slots()[s].address, kPeer);
    // The full table makes the delayed hello fail without a log entry.
    EXPECT_TRUE(h.host.Logs().empty());
}

// ---- SendDueReplies ----

struct DueCase {
    const char* name;
    int64_t dueFromNow;  // ms; negative: in the past
    bool sent;
};

class DueSlots : public ReplySlots, public ::testing::WithParamInterface<DueCase> {};

// The cast to uint32_t wraps a negative offset into a due time in the past; for example, -1000
// becomes now - 1000 modulo 2^32.
TEST_P(DueSlots, SlotIsSentOnlyInsideItsWindow) {
    const DueCase& c = GetParam();
    h.MarkStarted();
    ASSERT_TRUE(Schedule({kPeer, 5000, 0}));
    Slots()[0].dueTime = rt::TickCount() + static_cast<uint32_t>(c.dueFromNow);

    Core().SendDueReplies();
    EXPECT_EQ(h.transport.Sent().size(), c.sent ? 1u : 0u);
    EXPECT_EQ(Slots()[0].inUse, !c.sent);
}

// A slot late by 60 s is still sent but one late by 70 s is not, and a slot 5 s ahead waits; a
// slot that is not sent stays in use.
INSTANTIATE_TEST_SUITE_P(
    DueTimes, DueSlots,
    ::testing::ValuesIn(std::vector<DueCase>{
        {"DueNow", 0, true},
        {"OneSecondLate", -1000, true},
        {"SixtySecondsLate", -60000, true},
        {"MoreThan65535msLate", -70000, false},
        {"NotYetDue", 5000, false},
    }),
    [](const ::testing::TestParamInfo<DueCase>& i) { return i.param.name; });

TEST_F(ReplySlots, DueTimeWrapsModulo2To32) {
    h.MarkStarted();
    // TickCount() + delay carries past 2^32 - 1: due 100 ms ago.
    ASSERT_TRUE(Schedule({kPeer, 5000, 0}, 0xFFFFFFFFu - 99));
    Core().SendDueReplies();
    EXPECT_EQ(h.transport.Sent().size(), 1u);
}

TEST_F(ReplySlots, EveryDueSlotIsSentInIndexOrderAndFreed) {
    h.MarkStarted();
    // The interfaces alternate 0, 1, 0, 1, so slot 3 is on interface 1; slot 1 keeps kLater and is
    // the one left in use.
    for (uint16_t s = 0; s < 4; ++s) ASSERT_TRUE(Schedule({kPeer + s, 5000, static_cast<uint16_t>(s % 2)}));
    const uint32_t now = rt::TickCount();
    Slots()[0].dueTime = now;
    Slots()[2].dueTime = now - 10;
    Slots()[3].dueTime = now;

    Core().SendDueReplies();
    const auto sent = h.transport.Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].address, kPeer + 0);
    EXPECT_EQ(sent[1].address, kPeer + 2);
    EXPECT_EQ(sent[2].address, kPeer + 3);
    // Each reply is built for its own slot's interface: slot 3 is on interface 1, so its reply
    // names eth1.
    EXPECT_EQ(ReadPacket(sent[2].bytes).Find(34)->value, testwire::Text("eth1"));
    EXPECT_EQ(SlotsInUse(Slots()), 1);
    EXPECT_TRUE(Slots()[1].inUse);
}

TEST_F(ReplySlots, FailedSendStillFreesTheSlot) {
    h.MarkStarted();
    h.transport.RefuseSends(-1);
    // A delay of 0 makes the slot due on the first SendDueReplies call.
    ASSERT_TRUE(Schedule({kPeer, 5000, 0}, 0));
    Core().SendDueReplies();
    EXPECT_FALSE(Slots()[0].inUse);
    EXPECT_EQ(h.host.Logs(), (std::vector<std::pair<int32_t, std::string>>{
                                 {3, "Unable to send hello message"}}));
    // The slot was freed on the failed send, so the second pass finds nothing to send and the
    // refusal count stays at one.
    Core().SendDueReplies();
    EXPECT_EQ(h.transport.Refused(), 1) << "no retry";
}

// ---- the other event kinds ----

TEST_F(ReplySlots, HelloEventSendsTheFullHelloAtOnce) {
    h.MarkStarted();
    Core().AddServiceRecord(ByteString("web"), 80);
    Core().RemoveServiceRecord(ByteString("web"));  // record 43 in full hellos only
    // Only the low 16 bits of port and interface index count.
    Core().HandleEvent({KindHello, kPeer, 0x10000u | 5000u, 0x10001u});
    const auto sent = h.transport.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kPeer);
    EXPECT_EQ(sent[0].port, 5000);
    const PacketView p = ReadPacket(sent[0].bytes);
    EXPECT_NE(p.Find(43), nullptr) << "full hello";
    EXPECT_EQ(p.Find(34)->value, testwire::Text("eth1"));
    // KindHello sends straight away and never takes a slot.
    EXPECT_EQ(SlotsInUse(Slots()), 0);
}

TEST_F(ReplySlots, DelayedHelloEventTakesASlotDueWithinASecond) {
    const uint32_t before = rt::TickCount();
    // The event carries no delay; the core picks one below a second on its own.
    Core().HandleEvent({KindDelayedHello, kPeer, 5000, 1});
    const uint32_t slack = rt::TickCount() - before;
    ExpectSlot(Slots()[0], {kPeer, 5000, 1}, "delayed hello");
    EXPECT_LE(Slots()[0].dueTime - before, 999 + slack);
    Core().HandleEvent({KindDelayedHello, kPeer, 5000, 1});
    EXPECT_EQ(SlotsInUse(Slots()), 1) << "the second request is a duplicate";
    // Nothing is sent, since the slot is not yet due and the core was never marked started.
    EXPECT_TRUE(h.transport.Sent().empty());
}

TEST_F(ReplySlots, NoneEventDoesNothingAndUnknownKindIsLogged) {
    h.MarkStarted();
    Core().HandleEvent({KindNone, kPeer, 5000, 0});
    EXPECT_TRUE(h.host.Logs().empty());
    // Each unknown kind, here 7 and -1, adds one log line, while KindNone adds none.
    Core().HandleEvent({7, kPeer, 5000, 0});
    Core().HandleEvent({-1, kPeer, 5000, 0});
    EXPECT_EQ(h.host.Logs(), (std::vector<std::pair<int32_t, std::string>>{
                                 {3, "Invalid message in event thread"},
                                 {3, "Invalid message in event thread"}}));
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(SlotsInUse(Slots()), 0);
}

}  // namespace
