// The watched set: the order in which a receive reads the ready sockets,
// and what the set accepts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/dll/SocketSet.h"

namespace {

struct OrderCase {
    const char* name;
    std::vector<bool> readable;   // per watched socket, in order
    std::vector<intptr_t> order;  // indexes of the sockets, in reading order
};
// gtest prints a case by its name instead of its raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ReadOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReadOrderTest, OrdersTheReadableSockets) {
    const OrderCase& c = GetParam();
    SocketSet set;
    bool readable[SocketSet::Capacity];
    for (size_t i = 0; i < c.readable.size(); ++i) {
        // Handles start at 100, so each entry of the read order maps back to its index by
        // subtracting 100.
        set.Add(static_cast<intptr_t>(100 + i));
        readable[i] = c.readable[i];
    }
    intptr_t order[SocketSet::Capacity];
    // ReadOrder fills order with the handles of the readable sockets and returns how many it
    // wrote.
    const uint32_t count = set.ReadOrder(readable, order);
    std::vector<intptr_t> indexes;
    for (uint32_t i = 0; i < count; ++i) indexes.push_back(order[i] - 100);
    EXPECT_EQ(indexes, c.order);
}

// As these cases expect, when exactly two sockets are readable and socket 0 is one of them, socket
// 0 is read last. In every other case the readable sockets are read in the order they were added.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOrderTest,
    ::testing::ValuesIn(std::vector<OrderCase>{
        {"NothingWatched", {}, {}},
        {"NoneReadable", {false, false}, {}},
        {"OnlyMainPort", {true, false}, {0}},
        {"OnlySecondPort", {false, true}, {1}},
        {"BothPortsReadSecondFirst", {true, true}, {1, 0}},
        {"TwoReadableWithoutTheFirst", {false, true, true}, {1, 2}},
        {"ThreeReadable", {true, true, true}, {0, 1, 2}},
        {"FirstAndThird", {true, false, true}, {2, 0}}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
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
    // With 7 and 3 already held, slot Capacity-1 receives handle 10 + (Capacity - 3). The expected
    // 10 + 61 thus holds for a Capacity of 64, and later handles are dropped.
    for (intptr_t h = 10; h < 200; ++h) set.Add(h);
    EXPECT_EQ(set.count, SocketSet::Capacity);
    EXPECT_EQ(set.handles[SocketSet::Capacity - 1], 10 + 61);
    // Clear leaves the set empty.
    set.Clear();
    EXPECT_EQ(set.count, 0u);
}

}  // namespace
