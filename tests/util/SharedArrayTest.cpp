// SharedArray: sharing between handles, copy-on-write detach, exact growth,
// the 64-byte shrink rule and exhausted memory.
#include <gtest/gtest.h>

#include <vector>

#include "namer/util/SharedArray.h"
#include "tests/util/TrackedElement.h"

namespace {

class SharedArrayTest : public ::testing::Test {
protected:
    // TrackedElement keeps assignment and destruction counts in static counters, so each test
    // starts from zero.
    void SetUp() override { TrackedElement::ResetCounters(); }
};

TEST_F(SharedArrayTest, EmptyAndSizedConstruction) {
    ByteArray empty;
    EXPECT_EQ(0u, empty.Count());
    EXPECT_EQ(0u, empty.Capacity());
    // An empty array has no buffer, and asking for zero elements gives none either.
    EXPECT_EQ(nullptr, empty.Items());

    ByteArray none(0);
    EXPECT_EQ(nullptr, none.Items());

    TrackedArray sized(4);
    EXPECT_EQ(4u, sized.Count());
    EXPECT_EQ(4u, sized.Capacity());
    // Sized construction makes capacity equal count, with every element at value 0.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(0, sized[i].value);
}

TEST_F(SharedArrayTest, CopiesShareStorageUntilTheLastOneGoes) {
    {
        TrackedArray original = MakeTracked({1, 2, 3});
        // Zeroed after MakeTracked so that only what the copies do is counted.
        TrackedElement::ResetCounters();
        {
            TrackedArray copy(original);
            TrackedArray assigned;
            assigned = copy;
            EXPECT_EQ(original.Items(), copy.Items());
            EXPECT_EQ(original.Items(), assigned.Items());
            EXPECT_EQ(3u, assigned.Count());
            // Copy construction and assignment share storage without assigning any element.
            EXPECT_EQ(0, TrackedElement::assignments);
        }
        // Destroying the copies leaves the shared elements alone; only the end of the last handle
        // destroys all three.
        EXPECT_EQ(0, TrackedElement::destructions);
        EXPECT_EQ((std::vector<int>{1, 2, 3}), ValuesOf(original));
    }
    EXPECT_EQ(3, TrackedElement::destructions);
}

TEST_F(SharedArrayTest, AssigningTheSameStorageOrItselfChangesNothing) {
    TrackedArray a = MakeTracked({1, 2});
    TrackedArray b(a);
    // b already shares a's storage, so this and the self-assignment must leave the sharing count
    // as it was.
    b = a;
    TrackedArray& self = a;
    a = self;
    EXPECT_EQ(a.Items(), b.Items());
    EXPECT_EQ((std::vector<int>{1, 2}), ValuesOf(a));
    b.Append(TrackedElement(3));  // would corrupt a if the count were off
    EXPECT_EQ((std::vector<int>{1, 2}), ValuesOf(a));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ValuesOf(b));
}

// Every mutation of a handle that shares its storage leaves the other
// handle's elements, count and items pointer as they were.
struct DetachCase {
    const char* name;
    // Applied to one of two handles sharing one storage.
    void (*mutate)(TrackedArray&);
    std::vector<int> expected;
};

class SharedArrayDetachTest : public ::testing::TestWithParam<DetachCase> {};

TEST_P(SharedArrayDetachTest, OtherHandleKeepsItsContents) {
    TrackedArray other = MakeTracked({1, 2, 3});
    TrackedArray changed(other);
    const TrackedElement* otherItems = other.Items();

    GetParam().mutate(changed);

    EXPECT_EQ(GetParam().expected, ValuesOf(changed));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ValuesOf(other));
    EXPECT_EQ(otherItems, other.Items());
    // other keeps its buffer, so the mutated handle is the one that moves to new storage.
    EXPECT_NE(other.Items(), changed.Items());
}

// Allocate sets the count but discards the old contents, leaving elements at value 0, while Resize
// and Erase keep what remains.
const DetachCase detachCases[] = {
    {"Append",
     [](TrackedArray& a) { a.Append(TrackedElement(4)); },
     {1, 2, 3, 4}},
    {"ResizeDown", [](TrackedArray& a) { a.Resize(1, false); }, {1}},
    {"Erase", [](TrackedArray& a) { a.Erase(0, 1); }, {2, 3}},
    {"Allocate", [](TrackedArray& a) { a.Allocate(2, false); }, {0, 0}},
    {"AssignFrom",
     [](TrackedArray& a) {
         a.AssignFrom(MakeTracked({7, 8}));
     },
     {7, 8}},
};

INSTANTIATE_TEST_SUITE_P(Mutations, SharedArrayDetachTest,
                         ::testing::ValuesIn(detachCases),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SharedArrayTest, GrowthIsExactAndCopiesEveryElement) {
    TrackedArray array;
    std::vector<uint32_t> capacities;
    for (int v = 1; v <= 3; ++v) {
        // Counters are reset before each append so the checks after the loop see only the third.
        TrackedElement::ResetCounters();
        EXPECT_EQ(v - 1, array.Append(TrackedElement(v)));
        capacities.push_back(array.Capacity());
    }
    // Capacity grows by exactly one per append, so every append into a full array reallocates.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), capacities);
    // The third append copied the two old elements, then stored the new one,
    // and freed the old array of two.
    EXPECT_EQ(3, TrackedElement::assignments);
    EXPECT_EQ(2 + 1, TrackedElement::destructions);  // old array + temporary
    EXPECT_EQ((std::vector<int>{1, 2, 3}), ValuesOf(array));
}

TEST_F(SharedArrayTest, AppendOfItsOwnElementSurvivesTheGrowth) {
    TrackedArray array = MakeTracked({5, 6});
    // The array is full, so the append reallocates while its argument still points into the old
    // buffer.
    ASSERT_EQ(array.Count(), array.Capacity());
    EXPECT_EQ(2, array.Append(array[0]));
    EXPECT_EQ((std::vector<int>{5, 6, 5}), ValuesOf(array));

    TrackedArray shared(array);
    // shared holds the same storage, so this append must also detach while reading its argument
    // from the shared buffer.
    EXPECT_EQ(3, shared.Append(shared[2]));
    EXPECT_EQ((std::vector<int>{5, 6, 5, 5}), ValuesOf(shared));
}

TEST_F(SharedArrayTest, ResizeKeepsThePrefixAndReportsTheCount) {
    TrackedArray array = MakeTracked({1, 2, 3});
    EXPECT_TRUE(array.Resize(5, false));
    // Growing fills the new slots with value 0.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 0}), ValuesOf(array));
    EXPECT_TRUE(array.Resize(2, false));
    // Without shrink, a smaller resize keeps the capacity of 5.
    EXPECT_EQ(5u, array.Capacity());
    EXPECT_EQ((std::vector<int>{1, 2}), ValuesOf(array));

    TrackedArray empty;
    EXPECT_TRUE(empty.Resize(0, true));
    EXPECT_EQ(0u, empty.Capacity());
}

// The reallocation rule on a ByteArray of capacity 200, and on 4-byte
// elements where the element size decides.
struct ShrinkCase {
    const char* name;
    uint32_t elementSize;  // 1: ByteArray, 4: SharedArray<uint32_t>
    uint32_t initial;
    uint32_t requested;
    // Whether Allocate or Resize may give memory back.
    bool shrink;
    // True tests Resize, false tests Allocate.
    bool useResize;
    uint32_t expectedCapacity;
};

class SharedArrayShrinkTest : public ::testing::TestWithParam<ShrinkCase> {};

template <typename Array>
void CheckShrink(const ShrinkCase& c) {
    Array array(c.initial);
    // Values 0 to initial-1 fit in a byte, so the prefix check after Resize works for both element
    // sizes.
    for (uint32_t i = 0; i < c.initial; ++i) array[i] = static_cast<uint8_t>(i);
    const bool ok = c.useResize ? array.Resize(c.requested, c.shrink)
                                : array.Allocate(c.requested, c.shrink);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.requested, array.Count());
    EXPECT_EQ(c.expectedCapacity, array.Capacity());
    // Only Resize keeps old elements, so Allocate's contents go unchecked.
    if (c.useResize) {
        for (uint32_t i = 0; i < c.requested && i < c.initial; ++i) {
            ASSERT_EQ(static_cast<uint8_t>(i), array[i]) << "index " << i;
        }
    }
}

TEST_P(SharedArrayShrinkTest, ReallocatesOnlyWhenOver64BytesAreSpare) {
    const ShrinkCase& c = GetParam();
    if (c.elementSize == 1) {
        CheckShrink<ByteArray>(c);
    } else {
        CheckShrink<SharedArray<uint32_t>>(c);
    }
}

// Reallocation happens only when shrink is asked and spare bytes exceed 64. 200-135 leaves 65
// spare, giving capacity 135, while 200-136 leaves 64 and keeps 200. For words, (20-4)*4 = 64
// keeps 20 and (20-3)*4 = 68 gives 3. Without shrink a smaller request keeps the capacity, and
// growth is exact: 201.
const ShrinkCase shrinkCases[] = {
    {"Allocate100Spare100", 1, 200, 100, true, false, 100},
    {"Allocate140Spare60", 1, 200, 140, true, false, 200},
    {"Allocate136Spare64", 1, 200, 136, true, false, 200},
    {"Allocate135Spare65", 1, 200, 135, true, false, 135},
    {"Allocate0Spare200", 1, 200, 0, true, false, 0},
    {"AllocateNoShrink100", 1, 200, 100, false, false, 200},
    {"AllocateNoShrink0", 1, 200, 0, false, false, 200},
    {"AllocateGrow", 1, 200, 201, false, false, 201},
    {"Resize100Spare100", 1, 200, 100, true, true, 100},
    {"Resize140Spare60", 1, 200, 140, true, true, 200},
    {"ResizeNoShrink10", 1, 200, 10, false, true, 200},
    {"Words4Spare64Bytes", 4, 20, 4, true, false, 20},
    {"Words3Spare68Bytes", 4, 20, 3, true, false, 3},
};

INSTANTIATE_TEST_SUITE_P(Rule, SharedArrayShrinkTest,
                         ::testing::ValuesIn(shrinkCases),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

// 0x40000000 four-byte elements make 2^32 bytes, which counts as exhausted
// memory without ever asking the allocator.
const uint32_t WordsBeyond32Bits = 0x40000000;

TEST_F(SharedArrayTest, ByteSizeBeyond32BitsIsExhaustedMemory) {
    // A size whose bytes overflow 32 bits yields an empty array with no buffer.
    SharedArray<uint32_t> constructed(WordsBeyond32Bits);
    EXPECT_EQ(0u, constructed.Count());
    EXPECT_EQ(nullptr, constructed.Items());

    SharedArray<uint32_t> allocated(2);
    // A failed Allocate returns false and leaves the array empty, its two old elements gone.
    EXPECT_FALSE(allocated.Allocate(WordsBeyond32Bits, false));
    EXPECT_EQ(0u, allocated.Count());
    EXPECT_EQ(0u, allocated.Capacity());
    EXPECT_EQ(nullptr, allocated.Items());
}

TEST_F(SharedArrayTest, FailedResizeKeepsTheOldElements) {
    SharedArray<uint32_t> array(2);
    array[0] = 11;
    array[1] = 22;
    // Unlike Allocate, a failed Resize keeps both count and elements.
    EXPECT_FALSE(array.Resize(WordsBeyond32Bits, false));
    ASSERT_EQ(2u, array.Count());
    EXPECT_EQ(11u, array[0]);
    EXPECT_EQ(22u, array[1]);

    SharedArray<uint32_t> shared(array);
    // A failed Resize on a shared handle also leaves its view of the elements intact.
    EXPECT_FALSE(shared.Resize(WordsBeyond32Bits, false));
    EXPECT_EQ(2u, shared.Count());
    EXPECT_EQ(22u, shared[1]);
}

TEST_F(SharedArrayTest, AssignFromCopiesInOrderAndToleratesItself) {
    TrackedArray target = MakeTracked({9, 9, 9, 9});
    TrackedArray source = MakeTracked({1, 2});
    // AssignFrom copies the two elements into target's own buffer instead of sharing source's.
    EXPECT_TRUE(target.AssignFrom(source));
    EXPECT_EQ((std::vector<int>{1, 2}), ValuesOf(target));
    EXPECT_NE(source.Items(), target.Items());

    // Assigning from itself keeps the contents.
    EXPECT_TRUE(target.AssignFrom(target));
    EXPECT_EQ((std::vector<int>{1, 2}), ValuesOf(target));

    TrackedArray empty;
    // An empty source leaves target with count zero.
    EXPECT_TRUE(target.AssignFrom(empty));
    EXPECT_EQ(0u, target.Count());
}

}  // namespace
