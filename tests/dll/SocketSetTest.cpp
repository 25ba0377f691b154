// The watched set: which ready socket a receive reads, and what it accepts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/dll/SocketSet.h"

namespace {

struct ChoiceCase {
    const char* name;
    std::vector<bool> readable;  // per watched socket, in order
    int chosen;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChooseReadableTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseReadableTest, PicksTheSocketToRead) {
    const ChoiceCase& c = GetParam();
    SocketSet set;
    bool readable[SocketSet::kCapacity];
    for (size_t i = 0; i < c.readable.size(); ++i) {
        set.Add(static_cast<intptr_t>(100 + i));
        readable[i] = c.readable[i];
    }
    EXPECT_EQ(set.ChooseReadable(readable), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseReadableTest,
    ::testing::ValuesIn(std::vector<ChoiceCase>{
        {"NothingWatched", {}, -1},
        {"NoneReadable", {false, false}, -1},
        {"OnlyMainPort", {true, false}, 0},
        {"OnlySecondPort", {false, true}, 1},
        {"BothPortsReadSecondFirst", {true, true}, 1},
        {"TwoReadableWithoutTheFirst", {false, true, true}, 1},
        {"ThreeReadable", {true, true, true}, 0},
        {"FirstAndThird", {true, false, true}, 2}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) {
        return std::string(info.param.name);
    });

TEST(SocketSet, AddKeepsOrderSkipsDuplicatesAndStopsWhenFull) {
    SocketSet set;
    set.Add(7);
    set.Add(3);
    set.Add(7);
    ASSERT_EQ(set.count, 2u);
    EXPECT_EQ(set.handles[0], 7);
    EXPECT_EQ(set.handles[1], 3);
    for (intptr_t h = 10; h < 200; ++h) set.Add(h);
    EXPECT_EQ(set.count, SocketSet::kCapacity);
    EXPECT_EQ(set.handles[SocketSet::kCapacity - 1], 10 + 61);
    set.Clear();
    EXPECT_EQ(set.count, 0u);
}

}  // namespace
