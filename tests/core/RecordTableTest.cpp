// The local record table: what construction stores, replacement by type,
// the range of stored types and when a change may alter a hello (the core
// then marks its hellos stale).  The core's table order shows in its
// boot-up probe, which carries the stored records of visibility 0 in table
// order after the four identity records.
#include <gtest/gtest.h>

#include <memory>

#include "namer/RecordTable.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/CoreRecordAccess.h"

namespace {

// The first boot-up probe of a started core.
PacketView FirstProbe(CoreHarness& h) {
    if (!h.StartInBootUp()) return PacketView();
    const auto probes =
        h.transport.WaitForSent(1, std::chrono::seconds(0), IsBootUpProbe);
    return probes.empty() ? PacketView() : ReadPacket(probes[0].bytes);
}

// The stored records a probe carries: those after the identity records.
std::vector<int> StoredTypes(const PacketView& probe) {
    const std::vector<int> all = probe.Types();
    return all.size() < 4 ? all : std::vector<int>(all.begin() + 4, all.end());
}

std::string Value(const std::unique_ptr<NamerRecord>& r) {
    return r ? std::string(reinterpret_cast<const char*>(r->Data()),
                           r->Length())
             : "<none>";
}

TEST(RecordTable, ConstructionStoresTypeAndTextsInOrder) {
    CoreHarness h;
    DeviceTexts texts;
    texts.text39 = "";  // an empty text still gives a record
    NamerCore& core = h.Build(261 & 0xFF, 7, texts);

    const auto type = CoreRecordAccess::FindRecord(core, 32);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Value(type), std::string("\x05\x07", 2));
    EXPECT_EQ(Value(CoreRecordAccess::FindRecord(core, 37)), "T37");
    EXPECT_EQ(Value(CoreRecordAccess::FindRecord(core, 40)), "Device forty");
    EXPECT_EQ(CoreRecordAccess::FindRecord(core, 39)->Length(), 0u);
    for (int32_t t : {32, 37, 40, 39, 38})
        EXPECT_EQ(CoreRecordAccess::FindRecord(core, t)->Visibility(), 0);

    const PacketView probe = FirstProbe(h);
    ASSERT_TRUE(probe.valid);
    EXPECT_EQ(StoredTypes(probe), (std::vector<int>{32, 37, 40, 39, 38}));
    EXPECT_EQ(probe.Find(33)->value, testwire::Mac(h.Mac()));
}

TEST(RecordTable, StoringATypeAgainReplacesItAndMovesItToTheEnd) {
    CoreHarness h;
    NamerCore& core = h.Build();
    const uint8_t value[] = {9, 9};
    CoreRecordAccess::SetRecord(core, 32, sizeof value, value, 0);

    EXPECT_EQ(Value(CoreRecordAccess::FindRecord(core, 32)),
              std::string("\x09\x09", 2));
    EXPECT_EQ(StoredTypes(FirstProbe(h)),
              (std::vector<int>{37, 40, 39, 38, 32}));
}

TEST(RecordTable, RemovingATypeLeavesTheOthers) {
    CoreHarness h;
    NamerCore& core = h.Build();
    CoreRecordAccess::RemoveRecord(core, 99);
    CoreRecordAccess::RemoveRecord(core, 37);
    EXPECT_EQ(CoreRecordAccess::FindRecord(core, 37), nullptr);
    EXPECT_EQ(StoredTypes(FirstProbe(h)), (std::vector<int>{32, 40, 39, 38}));
}

TEST(RecordTable, EmptyRecordIsStoredAndNameTextIsAlwaysEmpty) {
    CoreHarness h;
    NamerCore& core = h.Build();
    CoreRecordAccess::SetRecord(core, 60, 0, nullptr, 0);
    ASSERT_NE(CoreRecordAccess::FindRecord(core, 60), nullptr);
    EXPECT_EQ(CoreRecordAccess::FindRecord(core, 60)->Length(), 0u);
    EXPECT_EQ(CoreRecordAccess::GetRecordText(core, 34).Length(), 0u);
    EXPECT_EQ(std::string(CoreRecordAccess::GetRecordText(core, 40).Text()),
              "Device forty");
}

// The table class on its own: what it reports to the core about hellos
// (the core marks its hellos stale exactly when it reports a change), and
// how many records it then holds.
struct TableChangeCase {
    const char* name;
    int32_t existingVisibility;  // -1: no record of the type yet
    int32_t type;
    int32_t visibility;
    bool helloMayChange;
    uint32_t countAfter;
};

class TableChanges : public ::testing::TestWithParam<TableChangeCase> {};

TEST_P(TableChanges, ReportsWhenAHelloMayChange) {
    const TableChangeCase& c = GetParam();
    RecordTable table;
    const uint8_t value[] = {1, 2};
    if (c.existingVisibility >= 0)
        table.Set(40, 2, value, c.existingVisibility);
    EXPECT_EQ(table.Set(c.type, 2, value, c.visibility), c.helloMayChange);
    EXPECT_EQ(table.List().Count(), c.countAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TableChanges,
    ::testing::ValuesIn(std::vector<TableChangeCase>{
        {"new_record_in_every_hello", -1, 40, 0, true, 1},
        {"new_record_in_full_hello", -1, 40, 1, true, 1},
        {"new_record_in_no_hello", -1, 40, 2, false, 1},
        {"new_type_127_in_full_hello", 0, 127, 1, true, 2},
        {"second_type_in_no_hello", 0, 50, 2, false, 2},
        {"replacing_a_hello_record_with_a_hidden_one", 0, 40, 2, true, 1},
        {"type_31_ignored", -1, 31, 0, false, 0},
        {"type_128_ignored", -1, 128, 0, false, 0},
        {"negative_type_ignored", 0, -1, 0, false, 1},
    }),
    [](const ::testing::TestParamInfo<TableChangeCase>& i) {
        return std::string(i.param.name);
    });

TEST(TableOnItsOwn, RemoveReportsOnlyWhatWasThere) {
    RecordTable table;
    const uint8_t value[] = {'a', 'b'};
    EXPECT_FALSE(table.Remove(40));
    table.Set(40, 2, value, 2);
    EXPECT_FALSE(table.Remove(99));
    EXPECT_EQ(std::string(table.Text(40).Text()), "ab");
    EXPECT_TRUE(table.Remove(40));
    EXPECT_EQ(table.Find(40), nullptr);
    EXPECT_EQ(table.Text(40).Length(), 0u);
}

}  // namespace
