// The load loop against a fake device with a fixed latency: the window of
// pings, each on its own socket; matching of answers (and of echoes) to
// pings; loss and the fresh port after it; warm-up; the query flood; and
// that every run ends on time.  Timings use wide margins: the loop runs in
// real time on a possibly loaded machine.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/perf/FakeDevicePool.h"
#include "tools/namer/load/LoadRun.h"

namespace perftest {
namespace {

using namespace std::chrono_literals;
using peer::LoadPlan;
using peer::LoadResult;
using peer::RunLoad;

// The timeout is generous: a ping that counts as lost only because this
// machine was busy would fail the tests that count on every answer.  Tests of
// loss itself shorten it.
LoadPlan Plan(size_t window, Clock::duration duration,
              Clock::duration timeout = 1s) {
    LoadPlan plan;
    plan.mac = FakeMac;
    plan.target = Endpoint{0x0A4D000B, NamerPort};
    plan.window = window;
    plan.duration = duration;
    plan.timeout = timeout;
    return plan;
}

TEST(LoadRun, KeepsTheWindowInFlightOneSocketPerPing) {
    FakeDevicePool pool(4, Answer::Device, 2ms);
    const LoadResult result = RunLoad(pool, Plan(4, 300ms));

    EXPECT_EQ(pool.pingSockets, (std::set<size_t>{0, 1, 2, 3}));
    EXPECT_EQ(pool.pingsOnBusySocket, 0u)
        << "a socket sent a ping while its last one was unanswered";
    EXPECT_GT(result.sent, 20u);
    EXPECT_EQ(result.answered, result.sent);
    EXPECT_EQ(result.lost, 0u);
    EXPECT_EQ(result.unmatched, 0u);
    // The first window wakes the device up: no latency samples of their own.
    ASSERT_EQ(result.latencies.size() + result.wakeUpPings, result.answered);
    EXPECT_GE(
        *std::min_element(result.latencies.begin(), result.latencies.end()),
        2ms);
    // Four pings in flight, each answered after 2 ms: at most 2000 per
    // second; a busy machine may stretch the fake's 2 ms a good deal.
    EXPECT_LE(result.ResponsesPerSecond(), 2000 * 1.05);
    EXPECT_GE(result.ResponsesPerSecond(), 2000 * 0.05);
}

TEST(LoadRun, LateAnswerAfterATimeoutIsNotTakenForTheNextPing) {
    FakeDevicePool pool(2, Answer::Device, 1ms);
    pool.drop = [](uint64_t ping) { return ping % 5 == 0; };
    pool.lateBy =
        70ms;  // after the 50 ms timeout, while the slot's next ping is in flight
    const LoadResult result = RunLoad(pool, Plan(2, 300ms, 50ms));

    EXPECT_GT(result.lost, 0u);
    EXPECT_EQ(result.answered + result.lost, result.sent);
    EXPECT_EQ(pool.renewals, result.lost)
        << "each lost ping's socket needs a fresh port";
    EXPECT_EQ(result.unmatched, 0u);
    // Matching is by socket alone, so a late answer that reached a port still
    // in use would be taken for that port's next ping.
    EXPECT_EQ(pool.lateAnswersDelivered, 0u)
        << "a late answer reached a port in use";
}

// Answers that match the device's first one byte for byte are taken
// without decoding; anything else is still decoded and checked.
TEST(LoadRun, AnswersUnlikeTheFirstAreStillChecked) {
    FakeDevicePool pool(2, Answer::Device, 1ms);
    pool.changeAfter = 20;
    pool.laterAnswer = Answer::OtherDevice;
    const LoadResult result = RunLoad(pool, Plan(2, 200ms, 50ms));

    EXPECT_EQ(result.answered, 20u);
    EXPECT_GT(result.unmatched, 0u);
    EXPECT_EQ(result.answered + result.lost, result.sent);
}

struct MatchCase {
    const char* name;
    bool echo;
    Answer answer;
    bool accepted;
};

class AnswerMatching : public testing::TestWithParam<MatchCase> {};

TEST_P(AnswerMatching, AcceptsOnlyTheAnswerOfItsMode) {
    const MatchCase& c = GetParam();
    FakeDevicePool pool(2, c.answer, 1ms);
    LoadPlan plan = Plan(2, 100ms);
    plan.echo = c.echo;
    const LoadResult result = RunLoad(pool, plan);

    ASSERT_GT(result.sent, 0u);
    if (c.accepted) {
        EXPECT_EQ(result.answered, result.sent);
        EXPECT_EQ(result.unmatched, 0u);
    } else {
        EXPECT_EQ(result.answered, 0u);
        EXPECT_EQ(result.lost, result.sent);
        EXPECT_GT(result.unmatched, 0u);
    }
}

const MatchCase MatchCases[] = {
    {"device_answer_for_device", false, Answer::Device, true},
    {"other_device_answer_for_device", false, Answer::OtherDevice, false},
    {"reflection_for_device", false, Answer::Reflect, false},
    {"reflection_for_echo", true, Answer::Reflect, true},
    {"device_answer_for_echo", true, Answer::Device, false},
};

INSTANTIATE_TEST_SUITE_P(Modes, AnswerMatching, testing::ValuesIn(MatchCases),
                         [](const testing::TestParamInfo<MatchCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LoadRun, PingsOfTheWarmUpAreNotCounted) {
    FakeDevicePool pool(1, Answer::Device, 1ms);
    LoadPlan plan = Plan(1, 100ms);
    plan.warmup = 100ms;
    const LoadResult result = RunLoad(pool, plan);

    EXPECT_GT(result.sent, 10u);
    EXPECT_LT(result.sent, pool.pingsSent * 3 / 4)
        << "warm-up pings were counted";
    EXPECT_EQ(result.answered, result.sent);
    EXPECT_LE(result.span, 150ms);
}

TEST(LoadRun, PingsThatMeetAnIdlePauseGiveNoLatencySample) {
    FakeDevicePool pool(4, Answer::Device, 1ms);
    pool.idlePause = 300ms;
    LoadPlan plan = Plan(4, 1s);
    plan.warmup = 50ms;
    pool.stallAt = Clock::now() + 200ms;  // after the warm-up
    pool.stall = 30ms;                    // the device pauses meanwhile
    LoadResult result = RunLoad(pool, plan);

    EXPECT_GE(result.wakeUpPings, 4u)
        << "the window sent after the stall met the pause";
    EXPECT_GE(result.wakeUpMax, 200ms);
    ASSERT_FALSE(result.latencies.empty());
    EXPECT_LT(
        *std::max_element(result.latencies.begin(), result.latencies.end()),
        200ms)
        << "a ping that waited out the pause was sampled";
    EXPECT_EQ(result.latencies.size() + result.wakeUpPings, result.answered);
    EXPECT_GT(result.latencies.size(), 20u)
        << "sampling did not resume after the wake-up";
    // The stall and the pause it cost are the burst's time, counted once:
    // the sends that resume after the pause find a gap as long as it, and
    // counting that again would make the bursts outlast the run.  The rate
    // awake leaves them out.
    EXPECT_GE(result.wakeUpTime, 300ms);
    EXPECT_LT(result.wakeUpTime, result.span);
    EXPECT_GT(result.AwakeResponsesPerSecond(),
              result.ResponsesPerSecond() * 1.2);
}

struct SilenceCase {
    const char* name;
    Answer answer;
    bool refuseSends;
};

class SilentTarget : public testing::TestWithParam<SilenceCase> {};

TEST_P(SilentTarget, EveryPingIsLostAndTheRunEndsOnTime) {
    const SilenceCase& c = GetParam();
    FakeDevicePool pool(3, c.answer, 1ms);
    pool.refuseSends = c.refuseSends;
    LoadPlan plan = Plan(3, 100ms, 50ms);
    plan.warmup = 50ms;
    const Clock::time_point start = Clock::now();
    const LoadResult result = RunLoad(pool, plan);
    const Clock::duration took = Clock::now() - start;

    // Warm-up, sending, and one last timeout for the pings still in flight.
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 150ms + 50ms + 500ms);
    EXPECT_GT(result.sent, 0u);
    EXPECT_EQ(result.answered, 0u);
    EXPECT_EQ(result.lost, result.sent);
    EXPECT_EQ(result.ResponsesPerSecond(), 0.0);
    EXPECT_EQ(result.sendFailures > 0, c.refuseSends);
}

const SilenceCase SilenceCases[] = {
    {"no_answer", Answer::None, false},
    {"sends_refused", Answer::Device, true},
};

INSTANTIATE_TEST_SUITE_P(Targets, SilentTarget, testing::ValuesIn(SilenceCases),
                         [](const testing::TestParamInfo<SilenceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LoadRun, QueryFloodKeepsItsRateAndTakesTurnsOverItsPorts) {
    FakeDevicePool pool(1 + 5, Answer::Device, 1ms);
    LoadPlan plan = Plan(1, 200ms);
    plan.queriesPerSecond = 500;
    plan.queryPorts = 5;
    const LoadResult result = RunLoad(pool, plan);

    // 100 queries are due in 200 ms; a stalled loop skips some, never adds.
    EXPECT_LE(result.queriesSent, 101u);
    EXPECT_GE(result.queriesSent, 20u);
    uint64_t total = 0, fewest = UINT64_MAX, most = 0;
    for (size_t socket = 1; socket <= 5; ++socket) {
        const uint64_t n = pool.queriesBySocket[socket];
        total += n;
        fewest = std::min(fewest, n);
        most = std::max(most, n);
    }
    EXPECT_EQ(total, result.queriesSent) << "a query left from a ping socket";
    EXPECT_LE(most - fewest, 1u);
    EXPECT_EQ(pool.malformedQueries, 0u) << "a query carried filter records";
    // Each query got a hello 1 ms later; the last ones may come after the
    // end, the more of them the busier the machine.
    EXPECT_LE(result.hellosReceived, result.queriesSent);
    EXPECT_GE(result.hellosReceived * 2, result.queriesSent);
    EXPECT_EQ(result.answered, result.sent)
        << "hellos were taken for ping answers";
}

TEST(LoadRun, FailedSocketsEndTheRunAtOnce) {
    FakeDevicePool pool(2, Answer::Device, 1ms);
    pool.failReceive = true;
    const Clock::time_point start = Clock::now();
    const LoadResult result = RunLoad(pool, Plan(2, 10s));

    EXPECT_TRUE(result.poolFailed);
    EXPECT_LT(Clock::now() - start, 1s);
}

}  // namespace
}  // namespace perftest
