// Random: bounds, coverage of the range, seeding, and concurrent draws.
#include "win32/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// Values come from rt::Random(n) in order, so both the values and their order follow the generator
// state that SeedRandom set.
std::vector<uint32_t> Draws(uint32_t n, size_t count) {
    std::vector<uint32_t> values(count);
    for (uint32_t& v : values) v = rt::Random(n);
    return values;
}

struct BoundCase {
    const char* name;
    uint32_t n;
    uint32_t maxAllowed;
};

class RandomBounds : public ::testing::TestWithParam<BoundCase> {};

// A fixed seed makes the 20000 draws repeatable; only the largest drawn value is checked against
// maxAllowed.
TEST_P(RandomBounds, StaysInRange) {
    rt::SeedRandom(12345);
    const std::vector<uint32_t> values = Draws(GetParam().n, 20000);
    EXPECT_LE(*std::max_element(values.begin(), values.end()),
              GetParam().maxAllowed);
}

// The rows require results in 0 to n - 1, and for n = 0 the result must also be 0; for UINT32_MAX
// the bound is UINT32_MAX - 1.
const BoundCase boundCases[] = {
    {"Zero", 0, 0},
    {"One", 1, 0},
    {"Thousand", 1000, 999},
    {"Largest", UINT32_MAX, UINT32_MAX - 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, RandomBounds, ::testing::ValuesIn(boundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) {
                             return std::string(info.param.name);
                         });

// 100000 draws over 1000 values give about 100 hits each, so a value never seen points to a gap in
// the range rather than to chance.
TEST(Random, ReachesEveryValueBelowN) {
    rt::SeedRandom(99);
    std::vector<bool> seen(1000, false);
    for (uint32_t v : Draws(1000, 100000)) seen[v] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

// For n = 2 the expected count of ones is 10000 out of 20000; the window 9000 to 11000 allows 10 %
// either way.
TEST(Random, HalvesAreBalanced) {
    rt::SeedRandom(4242);
    const std::vector<uint32_t> values = Draws(2, 20000);
    const auto ones = std::count(values.begin(), values.end(), 1u);
    EXPECT_GT(ones, 9000);
    EXPECT_LT(ones, 11000);
}

// Reseeding with 1 must replay the same 32 draws, while seed 2 must give a different list.
TEST(Random, SeedDecidesTheSequence) {
    rt::SeedRandom(1);
    const std::vector<uint32_t> first = Draws(1000, 32);
    rt::SeedRandom(2);
    const std::vector<uint32_t> second = Draws(1000, 32);
    rt::SeedRandom(1);
    const std::vector<uint32_t> again = Draws(1000, 32);

    EXPECT_NE(first, second);
    EXPECT_EQ(first, again);
}

// With n = 32768 Random returns r itself, so concurrent callers must together
// draw exactly the values of one sequential run: no step lost or repeated.
TEST(Random, ConcurrentDrawsEachTakeOneStep) {
    constexpr size_t threads = 4;
    constexpr size_t each = 5000;
    rt::SeedRandom(777);
    std::vector<uint32_t> sequential = Draws(32768, threads * each);

    rt::SeedRandom(777);
    std::vector<std::vector<uint32_t>> perThread(threads);
    std::vector<std::thread> workers;
    // Each worker writes only its own perThread slot, so the threads share nothing but the
    // generator under test.
    for (size_t t = 0; t < threads; ++t) {
        workers.emplace_back(
            [&perThread, t] { perThread[t] = Draws(32768, each); });
    }
    for (std::thread& w : workers) w.join();

    std::vector<uint32_t> concurrent;
    for (const std::vector<uint32_t>& part : perThread) {
        concurrent.insert(concurrent.end(), part.begin(), part.end());
    }
    // Sorting both lists compares them as multisets, because the interleaving of the threads
    // decides which thread received which value.
    std::sort(sequential.begin(), sequential.end());
    std::sort(concurrent.begin(), concurrent.end());
    EXPECT_EQ(concurrent, sequential);
}

}  // namespace
