// SharedArray::Erase on a list of three: removal, out-of-range arguments,
// and that erasing never gives memory back.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/util/TrackedElement.h"

namespace {

// index and n are signed so that negative arguments can be passed.
struct EraseCase {
    const char* name;
    int32_t index;
    int32_t n;
    std::vector<int> expected;
};

class SharedArrayEraseTest : public ::testing::TestWithParam<EraseCase> {};

TEST_P(SharedArrayEraseTest, LeavesTheExpectedElementsAndTheCapacity) {
    TrackedArray array = MakeTracked({10, 20, 30});
    array.Erase(GetParam().index, GetParam().n);
    EXPECT_EQ(GetParam().expected, ValuesOf(array));
    EXPECT_EQ(3u, array.Capacity());
}

// A count running past the end stops at the end, even INT32_MAX, where index plus count would
// overflow 32 bits. An index at or past the count, a negative index or a negative count removes
// nothing.
const EraseCase eraseCases[] = {
    {"Middle", 1, 1, {10, 30}},
    {"First", 0, 1, {20, 30}},
    {"Last", 2, 1, {10, 20}},
    {"FirstTwo", 0, 2, {30}},
    {"PastTheEnd", 1, 10, {10}},
    {"All", 0, 3, {}},
    {"CountNearIntMax", 1, INT32_MAX, {10}},
    {"NoneRemoved", 1, 0, {10, 20, 30}},
    {"IndexAtCount", 3, 1, {10, 20, 30}},
    {"NegativeIndex", -1, 1, {10, 20, 30}},
    {"NegativeCount", 0, -1, {10, 20, 30}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SharedArrayEraseTest,
                         ::testing::ValuesIn(eraseCases), [](const auto& info) {
                             return std::string(info.param.name);
                         });

TEST(SharedArrayErase, AppendAfterEraseReusesTheArray) {
    TrackedArray array = MakeTracked({10, 20, 30});
    const TrackedElement* items = array.Items();
    array.Erase(0, 1);
    // Append returns the new element's index; the slot freed by Erase takes it without
    // reallocating, so Items is unchanged.
    EXPECT_EQ(2, array.Append(TrackedElement(40)));
    EXPECT_EQ(items, array.Items());
    EXPECT_EQ(3u, array.Capacity());
    EXPECT_EQ((std::vector<int>{20, 30, 40}), ValuesOf(array));
}

}  // namespace
