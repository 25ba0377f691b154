// How often peers can make namerd work: the pause after failed credential
// checks and the gate in front of the hooks, on a fake clock.
#include <gtest/gtest.h>

#include "tests/namerd/FakeClock.h"
#include "tools/namerd/CredentialBackoff.h"
#include "tools/namerd/CredentialChecker.h"
#include "tools/namerd/HookGate.h"
#include "tools/namerd/PasswordHash.h"

namespace namerd {
namespace {

using std::chrono::milliseconds;

struct PauseCase {
    const char* name;
    int failuresInARow;
    milliseconds pause;  // begun by the last of them
};

class CredentialPauseTest : public ::testing::TestWithParam<PauseCase> {};

TEST_P(CredentialPauseTest, GrowsWithFailuresInARow) {
    FakeClock clock;
    CredentialBackoff backoff(clock.Now());
    milliseconds pause{0};
    for (int i = 0; i < GetParam().failuresInARow; ++i) {
        clock.Advance(backoff.PauseLeft());
        ASSERT_EQ(backoff.PauseLeft(), milliseconds(0));
        pause = backoff.Record(false);
    }
    EXPECT_EQ(pause, GetParam().pause);
    EXPECT_EQ(backoff.PauseLeft(), GetParam().pause);
}

INSTANTIATE_TEST_SUITE_P(Failures, CredentialPauseTest,
                         ::testing::ValuesIn(std::vector<PauseCase>{
                             {"Two", 2, milliseconds(0)},
                             {"Three", 3, milliseconds(1000)},
                             {"Four", 4, milliseconds(2000)},
                             {"Seven", 7, milliseconds(16000)},
                             {"Eight", 8, milliseconds(30000)},
                             {"Forty", 40, milliseconds(30000)},
                         }),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

TEST(CredentialBackoffTest, PauseEndsOnTime) {
    FakeClock clock;
    CredentialBackoff backoff(clock.Now());
    for (int i = 0; i < 3; ++i) backoff.Record(false);
    clock.Advance(milliseconds(999));
    EXPECT_EQ(backoff.PauseLeft(), milliseconds(1));
    clock.Advance(milliseconds(1));
    EXPECT_EQ(backoff.PauseLeft(), milliseconds(0));
}

TEST(CredentialBackoffTest, AcceptedCheckOrAQuarterHourEndsTheCount) {
    FakeClock clock;
    CredentialBackoff backoff(clock.Now());
    backoff.Record(false);
    backoff.Record(false);
    backoff.Record(true);
    EXPECT_EQ(backoff.Record(false), milliseconds(0));
    backoff.Record(false);
    clock.Advance(FailuresForgottenAfter);
    EXPECT_EQ(backoff.Record(false), milliseconds(0));
    EXPECT_EQ(backoff.Record(false), milliseconds(0));
    EXPECT_EQ(backoff.Record(false), milliseconds(1000));
}

// During the pause even the right password is answered "busy", and without
// hashing: a whole series of answers takes less time than one check of
// this deliberately slow hash.
TEST(CredentialBackoffTest, NoHashingWhileThePauseLasts) {
    const std::optional<std::string> slow =
        HashWithSetting("s3cret", "$6$rounds=200000$abcdefgh$");
    ASSERT_TRUE(slow);
    FakeClock clock;
    CredentialChecker checker(UserHashes{{"admin", *slow}}, clock.Now());
    const auto firstStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(checker.Check("admin", "guess"), CredentialsRefused);
    const auto oneCheck = (std::chrono::steady_clock::now() - firstStart) / 3;

    const auto pausedStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(checker.Check("admin", "s3cret"), Busy);
    EXPECT_LT(std::chrono::steady_clock::now() - pausedStart, oneCheck);

    clock.Advance(milliseconds(1000));
    EXPECT_EQ(checker.Check("admin", "s3cret"), 0);
}

TEST(HookGateTest, OneRunAtATime) {
    FakeClock clock;
    HookGate gate(clock.Now());
    ASSERT_TRUE(gate.TryStart("settings"));
    EXPECT_FALSE(gate.TryStart("host 1099"));
    gate.Finish("settings");
    EXPECT_TRUE(gate.TryStart("host 1099"));
}

struct HookPauseCase {
    const char* name;
    milliseconds runTook;
    milliseconds
        pause;  // from the end of the run to the next start of its kind
};

class HookPauseTest : public ::testing::TestWithParam<HookPauseCase> {};

TEST_P(HookPauseTest, SameKindWaitsOthersDoNot) {
    FakeClock clock;
    HookGate gate(clock.Now());
    ASSERT_TRUE(gate.TryStart("host 1100"));
    clock.Advance(GetParam().runTook);
    gate.Finish("host 1100");

    clock.Advance(GetParam().pause - milliseconds(1));
    EXPECT_FALSE(gate.TryStart("host 1100"));
    ASSERT_TRUE(gate.TryStart("host 1099"));
    gate.Finish("host 1099");
    clock.Advance(milliseconds(1));
    EXPECT_TRUE(gate.TryStart("host 1100"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, HookPauseTest,
    ::testing::ValuesIn(std::vector<HookPauseCase>{
        {"QuickRunPausesTheShortestTime", milliseconds(20), ShortestHookPause},
        {"SlowRunPausesAsLongAsItTook", milliseconds(2500), milliseconds(2500)},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace namerd
