// OwningPtr: who deletes what on Reset, Release, TransferFrom and moves.
#include <gtest/gtest.h>

#include <utility>

#include "namer/util/OwningPtr.h"
#include "namer/util/SharedArray.h"

namespace {

// Counts its deletions through the base's virtual destructor.
struct Counted {
    // Shared by every test; SetUp zeroes it.
    static inline int deleted = 0;
    virtual ~Counted() { ++deleted; }
};
struct DerivedCounted : Counted {};

class OwningPtrTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::deleted = 0; }
};

TEST_F(OwningPtrTest, DeletesOwnedObjectThroughTheVirtualDestructor) {
    {
        // Held through a Counted pointer but deleted as a DerivedCounted via the virtual
        // destructor.
        OwningPtr<Counted> p(new DerivedCounted);
        EXPECT_TRUE(p.Owns());
    }
    EXPECT_EQ(1, Counted::deleted);
    {
        OwningPtr<Counted> null;
        // A default OwningPtr still reports ownership, so Owns is a flag kept apart from the
        // pointer.
        EXPECT_TRUE(null.Owns());
    }
    {
        OwningPtr<ByteArray> packet(new ByteArray(16));
        EXPECT_EQ(16u, packet->Count());
    }
}

TEST_F(OwningPtrTest, ResetDeletesThePreviousObjectOnlyWhenItDiffers) {
    Counted* first = new Counted;
    OwningPtr<Counted> p(first);
    // Resetting to the pointer already held deletes nothing; deleting would leave p pointing at
    // freed memory.
    p.Reset(first);
    EXPECT_EQ(0, Counted::deleted);
    p.Reset(new Counted);
    EXPECT_EQ(1, Counted::deleted);
    // Reset to null deletes the previous object and keeps ownership on.
    p.Reset(nullptr);
    EXPECT_EQ(2, Counted::deleted);
    EXPECT_TRUE(p.Owns());
}

TEST_F(OwningPtrTest, ReleaseKeepsThePointerButNotTheOwnership) {
    Counted* object = new Counted;
    {
        OwningPtr<Counted> p(object);
        // Release hands back the pointer yet leaves it readable through Get, and the caller must
        // delete it, as below.
        EXPECT_EQ(object, p.Release());
        EXPECT_EQ(object, p.Get());
        EXPECT_FALSE(p.Owns());
    }
    EXPECT_EQ(0, Counted::deleted);
    delete object;
}

TEST_F(OwningPtrTest, TransferIntoACacheSlotDeletesTheOldPacket) {
    OwningPtr<Counted> slot(new Counted);
    Counted* fresh = new Counted;
    {
        OwningPtr<Counted> source(fresh);
        // The slot's old object is deleted at once; the source keeps its pointer without
        // ownership, so leaving its scope deletes nothing.
        slot.TransferFrom(source);
        EXPECT_EQ(1, Counted::deleted);
        EXPECT_EQ(fresh, slot.Get());
        EXPECT_TRUE(slot.Owns());
        EXPECT_EQ(fresh, source.Get());
        EXPECT_FALSE(source.Owns());
    }
    EXPECT_EQ(1, Counted::deleted);
    // Transferring from itself keeps both pointer and ownership.
    slot.TransferFrom(slot);
    EXPECT_EQ(fresh, slot.Get());
    EXPECT_TRUE(slot.Owns());
}

TEST_F(OwningPtrTest, TransferOfTheSameObjectChangesNothing) {
    Counted* object = new Counted;
    OwningPtr<Counted> owner(object);
    OwningPtr<Counted> viewer(object);
    viewer.Release();
    // Both hold the same object, so the transfer neither deletes it nor moves ownership to the
    // viewer.
    viewer.TransferFrom(owner);
    EXPECT_TRUE(owner.Owns());
    EXPECT_FALSE(viewer.Owns());
    EXPECT_EQ(0, Counted::deleted);
}

// Returned by value, so ownership leaves through the move constructor.
OwningPtr<Counted> Make() { return OwningPtr<Counted>(new Counted); }

TEST_F(OwningPtrTest, MovesCarryTheOwnership) {
    OwningPtr<Counted> made = Make();
    EXPECT_TRUE(made.Owns());
    EXPECT_EQ(0, Counted::deleted);

    OwningPtr<Counted> target(new Counted);
    // Move assignment deletes the target's object first and leaves the source holding null.
    target = std::move(made);
    EXPECT_EQ(1, Counted::deleted);
    EXPECT_EQ(nullptr, made.Get());

    OwningPtr<Counted> constructed(std::move(target));
    EXPECT_EQ(nullptr, target.Get());
    // Assigning an empty OwningPtr deletes the held object.
    constructed = OwningPtr<Counted>();
    EXPECT_EQ(2, Counted::deleted);
}

}  // namespace
