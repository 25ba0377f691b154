// NamerRecord deep copies and RecordList::Find.
#include <gtest/gtest.h>

#include <stdint.h>

#include <utility>
#include <vector>

#include "namer/util/NamerRecord.h"
#include "namer/util/RecordList.h"

namespace {

// Copies Length bytes from Data; with Length zero the range is empty even though Data is null.
std::vector<uint8_t> BytesOf(const NamerRecord& record) {
    return std::vector<uint8_t>(record.Data(), record.Data() + record.Length());
}

const uint8_t abc[] = {'a', 'b', 'c'};

TEST(NamerRecord, DefaultIsEmptyWithVisibilityOne) {
    NamerRecord record;
    EXPECT_EQ(0, record.Type());
    EXPECT_EQ(0u, record.Length());
    EXPECT_EQ(nullptr, record.Data());
    // Visibility defaults to 1, which is neither in every hello nor in none; 0 and 2 give those,
    // as the next test shows.
    EXPECT_EQ(1, record.Visibility());
    EXPECT_FALSE(record.InEveryHello());
    EXPECT_FALSE(record.InNoHello());
}

TEST(NamerRecord, ConstructionCopiesTheBytes) {
    uint8_t bytes[] = {1, 2, 3};
    NamerRecord record(32, bytes, 3);
    // Changed after construction to show the record copied its bytes.
    bytes[0] = 9;
    EXPECT_EQ(32, record.Type());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), BytesOf(record));
    EXPECT_EQ(1, record.Visibility());

    EXPECT_TRUE(NamerRecord(37, abc, 3, 0).InEveryHello());
    EXPECT_TRUE(NamerRecord(37, abc, 3, 2).InNoHello());
}

TEST(NamerRecord, NullBytesGiveZerosToFillIn) {
    // A null source with a length gives a zero-filled buffer that the caller fills in through
    // MutableData.
    NamerRecord record(43, nullptr, 4);
    ASSERT_EQ(4u, record.Length());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), BytesOf(record));
    record.MutableData()[3] = 7;
    EXPECT_EQ(7, record.Data()[3]);
}

TEST(NamerRecord, CopiesNeverShareABuffer) {
    NamerRecord original(34, abc, 3, 0);
    NamerRecord copy(original);
    // Starts with ten bytes, so the assignment must replace a larger buffer.
    NamerRecord assigned(1, nullptr, 10);
    assigned = original;
    // Both copies have a buffer of their own and carry over type and visibility.
    for (const NamerRecord* r : {&copy, &assigned}) {
        EXPECT_NE(original.Data(), r->Data());
        EXPECT_EQ(34, r->Type());
        EXPECT_EQ(0, r->Visibility());
        EXPECT_EQ(BytesOf(original), BytesOf(*r));
    }
    copy.MutableData()[0] = 'x';
    EXPECT_EQ('a', original.Data()[0]);
}

TEST(NamerRecord, SelfAssignmentKeepsTheBytes) {
    NamerRecord record(35, abc, 3);
    NamerRecord& self = record;
    // Neither self copy nor self move may free or empty the buffer.
    record = self;
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), BytesOf(record));
    record = std::move(self);
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), BytesOf(record));
}

TEST(NamerRecord, MoveTakesTheBuffer) {
    NamerRecord source(36, abc, 3, 0);
    const uint8_t* buffer = source.Data();
    // The move constructor takes over the buffer pointer itself and leaves the source with no
    // bytes and null Data.
    NamerRecord target(std::move(source));
    EXPECT_EQ(buffer, target.Data());
    EXPECT_EQ(0u, source.Length());
    EXPECT_EQ(nullptr, source.Data());

    NamerRecord assigned(1, abc, 1);
    assigned = std::move(target);
    EXPECT_EQ(buffer, assigned.Data());
    EXPECT_EQ(36, assigned.Type());
    EXPECT_EQ(0, assigned.Visibility());
}

// Two records of type 2, holding 1 and 3, around one of type 32, so Find has to pick the earlier
// one.
RecordList ThreeRecords() {
    RecordList list;
    const uint8_t first[] = {1}, second[] = {2}, third[] = {3};
    list.Append(NamerRecord(2, first, 1));
    list.Append(NamerRecord(32, second, 1));
    list.Append(NamerRecord(2, third, 1));
    return list;
}

TEST(RecordList, FindReturnsTheFirstOfAType) {
    RecordList list = ThreeRecords();
    ASSERT_NE(nullptr, list.Find(2));
    EXPECT_EQ(&list[0], list.Find(2));
    EXPECT_EQ(&list[1], list.Find(32));
    EXPECT_EQ(nullptr, list.Find(33));
    EXPECT_EQ(nullptr, list.Find(2 + 256));  // all 32 bits compared

    const RecordList& constList = list;
    EXPECT_EQ(&list[1], constList.Find(32));
    // An empty list finds nothing, not even type 0.
    EXPECT_EQ(nullptr, RecordList().Find(0));
}

TEST(RecordList, CopiesShareAndAppendOfAnOwnRecordIsSafe) {
    RecordList list = ThreeRecords();
    RecordList copy(list);
    // A copied list shares the same items buffer.
    EXPECT_EQ(list.Items(), copy.Items());

    // The argument is an element of the very list being appended to; the append detaches copy from
    // list and stores a deep copy with its own bytes.
    copy.Append(copy[1]);
    ASSERT_EQ(4u, copy.Count());
    EXPECT_EQ(3u, list.Count());
    EXPECT_EQ(32, copy[3].Type());
    EXPECT_EQ(2, copy[3].Data()[0]);
    EXPECT_NE(copy[1].Data(), copy[3].Data());

    // With the first type 2 erased, Find reaches the second, now at index 1; copy, already
    // detached, keeps its four.
    list.Erase(0, 1);
    EXPECT_EQ(&list[1], list.Find(2));
    EXPECT_EQ(3, list.Find(2)->Data()[0]);
    EXPECT_EQ(4u, copy.Count());
}

}  // namespace
