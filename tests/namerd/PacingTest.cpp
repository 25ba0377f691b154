// How often peers can make namerd work: the admission of credential
// checks after failed ones and the gate in front of the hooks, on a fake clock.
#include <gtest/gtest.h>

#include <random>

#include "tests/namerd/FakeClock.h"
#include "tools/namerd/CredentialAdmission.h"
#include "tools/namerd/CredentialChecker.h"
#include "tools/namerd/HookGate.h"
#include "tools/namerd/PasswordHash.h"

namespace namerd {
namespace {

using std::chrono::milliseconds;

constexpr std::uint_fast32_t Seed = 20261213;

// Puts `admission` in its limited state: checks made and failed in a row.
void FailEnough(CredentialAdmission& admission) {
    for (int i = 0; i < FailuresBeforeLimit; ++i) {
        ASSERT_TRUE(admission.Admit()) << "failure " << i;
        admission.Record(false);
    }
}

struct RateCase {
    const char* name;
    int perWindow;                // requests, evenly spread over each window
    double fewestMade, mostMade;  // per window, on average
};

class AdmissionRateTest : public ::testing::TestWithParam<RateCase> {};

// However many requests arrive, about one check a second is made and
// never more than two in a window.
TEST_P(AdmissionRateTest, MakesAboutOneCheckPerWindow) {
    FakeClock clock;
    CredentialAdmission admission(clock.Now(), Seed);
    FailEnough(admission);
    clock.Advance(2 * AdmissionWindow);  // a window without requests between
    const int windows = 600;
    const milliseconds step = AdmissionWindow / GetParam().perWindow;
    int made = 0;
    for (int w = 0; w < windows; ++w) {
        int madeInWindow = 0;
        for (int i = 0; i < GetParam().perWindow; ++i) {
            if (admission.Admit()) {
                ++madeInWindow;
                admission.Record(false);
            }
            clock.Advance(step);
        }
        clock.Advance(AdmissionWindow - step * GetParam().perWindow);
        ASSERT_LE(madeInWindow, MostChecksPerWindow) << "window " << w;
        made += madeInWindow;
    }
    EXPECT_GE(made, GetParam().fewestMade * windows);
    EXPECT_LE(made, GetParam().mostMade * windows);
    EXPECT_EQ(admission.TakeRefused(),
              uint64_t(windows * GetParam().perWindow - made));
    EXPECT_EQ(admission.TakeRefused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, AdmissionRateTest,
                         ::testing::ValuesIn(std::vector<RateCase>{
                             {"OneASecondIsAlwaysChecked", 1, 1.0, 1.0},
                             {"FiveASecond", 5, 0.8, 1.2},
                             {"FiftyASecond", 50, 0.8, 1.2},
                             {"BurstOfAThousand", 1000, 0.8, 1.2},
                         }),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

// A guesser sending five a second, an administrator retrying once a second
// at a moment of its own: the administrator gets in within 30 s in at
// least 95 % of trials, and gets about a sixth of the checks.
TEST(CredentialAdmissionTest, GuesserCannotKeepTheAdministratorOut) {
    FakeClock clock;
    CredentialAdmission admission(clock.Now(), Seed);
    std::mt19937 moments(Seed + 1);
    FailEnough(admission);
    const int trials = 200, triesPerTrial = 30;
    int inWithin30s = 0, tries = 0, admitted = 0;
    for (int t = 0; t < trials; ++t) {
        bool in = false;
        for (int w = 0; w < triesPerTrial && !in; ++w) {
            const int adminAt =
                std::uniform_int_distribution<int>(0, 5)(moments);
            for (int i = 0; i < 6; ++i) {
                if (admission.Admit()) {
                    if (i == adminAt) {
                        in = true;
                        ++admitted;
                    }
                    admission.Record(false);  // the guesser fails again soon
                }
                clock.Advance(AdmissionWindow / 6);
            }
            clock.Advance(AdmissionWindow - AdmissionWindow / 6 * 6);
            ++tries;
        }
        inWithin30s += in;
    }
    EXPECT_GE(inWithin30s, trials * 95 / 100);
    const double share = double(admitted) / tries;
    EXPECT_GT(share, 0.10);
    EXPECT_LT(share, 0.25);
}

TEST(CredentialAdmissionTest, LimitsOnlyFromTheThirdFailureInARow) {
    FakeClock clock;
    CredentialAdmission admission(clock.Now(), Seed);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(admission.Admit()) << "accepted ones, request " << i;
        admission.Record(true);
    }
    for (int i = 0; i < FailuresBeforeLimit - 1; ++i) {
        ASSERT_TRUE(admission.Admit());
        admission.Record(false);
    }
    ASSERT_TRUE(admission.Admit());
    admission.Record(true);  // an accepted check ends the count
    FailEnough(admission);
    clock.Advance(2 * AdmissionWindow);
    int made = 0;
    for (int i = 0; i < 20; ++i) made += admission.Admit();
    EXPECT_GE(made, 1);
    EXPECT_LE(made, MostChecksPerWindow);

    clock.Advance(FailuresForgottenAfter);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(admission.Admit()) << "a minute later, request " << i;
}

// A request that is not admitted is answered "busy" without hashing: all
// such answers together take less time than one check of this
// deliberately slow hash.  The right password gets in at a later draw.
TEST(CredentialAdmissionTest, NoHashingForRequestsNotAdmitted) {
    const std::optional<std::string> slow =
        HashWithSetting("s3cret", "$6$rounds=200000$abcdefgh$");
    ASSERT_TRUE(slow);
    FakeClock clock;
    CredentialChecker checker(UserHashes{{"admin", *slow}}, clock.Now(), Seed);
    const auto firstStart = std::chrono::steady_clock::now();
    for (int i = 0; i < FailuresBeforeLimit; ++i)
        ASSERT_EQ(checker.Check("admin", "guess"), CredentialsRefused);
    const auto oneCheck =
        (std::chrono::steady_clock::now() - firstStart) / FailuresBeforeLimit;

    std::chrono::steady_clock::duration busyTime{};
    int busy = 0;
    for (int i = 0; i < 40; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = checker.Check("admin", "guess");
        if (status == Busy) {
            busyTime += std::chrono::steady_clock::now() - start;
            ++busy;
        }
    }
    EXPECT_EQ(busy, 40);  // the window's checks were the failures above
    EXPECT_LT(busyTime, oneCheck);

    ::testing::internal::CaptureStderr();
    checker.ReportRefused();
    checker.ReportRefused();  // nothing new: no line
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "namerd: credential checks: " + std::to_string(busy) +
                  " not made since the last report (status 11): failed ones "
                  "were recent, at most 2 are made a second\n");

    int32_t status = Busy;
    for (int w = 0; w < 30 && status == Busy; ++w) {
        clock.Advance(AdmissionWindow);
        status = checker.Check("admin", "s3cret");
    }
    EXPECT_EQ(status, 0);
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
