// Nearest-rank percentiles of latency samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tools/namer/load/LatencySummary.h"

namespace perftest {
namespace {

using namespace std::chrono_literals;
using peer::Clock;

// The expected nearest-rank p50, p90, p99 and maximum, in milliseconds.
struct Case {
    const char* name;
    std::vector<int> millis;  // samples, in any order
    int p50, p90, p99, max;
};

// Fills from through to, both included; the fixed seed 7 gives the same shuffle on every run.
std::vector<int> Range(int from, int to) {
    std::vector<int> values;
    for (int v = from; v <= to; ++v) values.push_back(v);
    // Shuffled: the summary must not rely on the order of arrival.
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    return values;
}

class Percentiles : public testing::TestWithParam<Case> {};

TEST_P(Percentiles, AreTheNearestRankSamples) {
    const Case& c = GetParam();
    std::vector<Clock::duration> samples;
    for (int ms : c.millis) samples.push_back(std::chrono::milliseconds(ms));
    const peer::LatencySummary summary = peer::SummarizeLatencies(samples);
    EXPECT_EQ(summary.p50, std::chrono::milliseconds(c.p50));
    EXPECT_EQ(summary.p90, std::chrono::milliseconds(c.p90));
    EXPECT_EQ(summary.p99, std::chrono::milliseconds(c.p99));
    EXPECT_EQ(summary.max, std::chrono::milliseconds(c.max));
}

// The expected figures take the sample at rank ceil(p·n): for 1 to 10, p90 is rank 9, or 9 ms, and
// p99 is rank ceil(9.9) = 10. With one 400 ms sample among 1000, p99 is rank 990, still 1 ms, so
// the outlier shows only in max.
const Case SummaryCases[] = {
    {"no_samples", {}, 0, 0, 0, 0},
    {"one_sample", {5}, 5, 5, 5, 5},
    {"one_to_ten", Range(1, 10), 5, 9, 10, 10},
    {"one_to_hundred", Range(1, 100), 50, 90, 99, 100},
    {"one_slow_outlier_in_a_thousand",
     [] {
         std::vector<int> v(999, 1);
         v.push_back(400);
         return v;
     }(),
     1, 1, 1, 400},
};

INSTANTIATE_TEST_SUITE_P(Samples, Percentiles, testing::ValuesIn(SummaryCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace perftest
