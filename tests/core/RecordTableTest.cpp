// The local record table: what construction stores, replacement by type,
// the range of stored types and when the hello cache goes stale.
#include <gtest/gtest.h>

#include "namer/RecordTable.h"
#include "tests/support/CoreHarness.h"

namespace {

using Access = NamerCoreTestAccess;

std::vector<int32_t> Types(const NamerCore& core) {
    std::vector<int32_t> out;
    const RecordList& records = Access::Records(core);
    for (uint32_t i = 0; i < records.Count(); ++i) out.push_back(records[i].Type());
    return out;
}

std::string Value(const NamerRecord* r) {
    return r ? std::string(reinterpret_cast<const char*>(r->Data()), r->Length())
             : "<none>";
}

TEST(RecordTable, ConstructionStoresTypeAndTextsInOrder) {
    CoreHarness h;
    DeviceTexts texts;
    texts.text39 = "";  // an empty text still gives a record
    NamerCore& core = h.Build(261 & 0xFF, 7, texts);

    EXPECT_EQ(Types(core), (std::vector<int32_t>{32, 37, 40, 39, 38}));
    const NamerRecord* type = core.FindRecord(32);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Value(type), std::string("\x05\x07", 2));
    EXPECT_EQ(Value(core.FindRecord(37)), "T37");
    EXPECT_EQ(Value(core.FindRecord(40)), "Device forty");
    EXPECT_EQ(core.FindRecord(39)->Length(), 0u);
    for (uint32_t i = 0; i < Access::Records(core).Count(); ++i)
        EXPECT_EQ(Access::Records(core)[i].Visibility(), 0);
    EXPECT_FALSE(Access::HelloCacheValid(core));
    EXPECT_EQ(Access::DeviceMac(core), h.Mac());
}

TEST(RecordTable, StoringATypeAgainReplacesItAndMovesItToTheEnd) {
    CoreHarness h;
    NamerCore& core = h.Build();
    const uint8_t value[] = {9, 9};
    core.SetRecord(32, sizeof value, value, 0);

    EXPECT_EQ(Types(core), (std::vector<int32_t>{37, 40, 39, 38, 32}));
    EXPECT_EQ(Value(core.FindRecord(32)), std::string("\x09\x09", 2));
}

struct CacheCase {
    const char* name;
    int32_t type;
    int32_t visibility;
    bool staleAfter;
    size_t countAfter;
};

class RecordTableCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(RecordTableCache, StaleOnlyWhenAHelloCouldChange) {
    const CacheCase& c = GetParam();
    CoreHarness h;
    NamerCore& core = h.Build();
    Access::SetHelloCacheValid(core, true);
    const uint8_t value[] = {1};
    core.SetRecord(c.type, sizeof value, value, c.visibility);
    EXPECT_EQ(!Access::HelloCacheValid(core), c.staleAfter);
    EXPECT_EQ(Access::Records(core).Count(), c.countAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTableCache,
    ::testing::ValuesIn(std::vector<CacheCase>{
        {"Type31Ignored", 31, 0, false, 5},
        {"Type128Ignored", 128, 0, false, 5},
        {"NegativeTypeIgnored", -1, 0, false, 5},
        {"NewVisibility0", 50, 0, true, 6},
        {"NewVisibility1", 127, 1, true, 6},
        {"NewVisibility2KeepsCache", 50, 2, false, 6},
        {"ReplacingWithVisibility2StillStale", 37, 2, true, 5},
    }),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

TEST(RecordTable, RemovingAMissingTypeKeepsTheCache) {
    CoreHarness h;
    NamerCore& core = h.Build();
    Access::SetHelloCacheValid(core, true);
    core.RemoveRecord(99);
    EXPECT_TRUE(Access::HelloCacheValid(core));
    core.RemoveRecord(37);
    EXPECT_FALSE(Access::HelloCacheValid(core));
    EXPECT_EQ(core.FindRecord(37), nullptr);
}

TEST(RecordTable, EmptyRecordIsStoredAndNameTextIsAlwaysEmpty) {
    CoreHarness h;
    NamerCore& core = h.Build();
    core.SetRecord(60, 0, nullptr, 0);
    ASSERT_NE(core.FindRecord(60), nullptr);
    EXPECT_EQ(core.FindRecord(60)->Length(), 0u);
    EXPECT_EQ(core.GetRecordText(34).Length(), 0u);
    EXPECT_EQ(std::string(core.GetRecordText(40).Text()), "Device forty");
}


// The table class on its own: what it reports to the core about hellos.
struct TableChangeCase {
    const char* name;
    int32_t existingVisibility;  // -1: no record of the type yet
    int32_t type;
    int32_t visibility;
    bool helloMayChange;
};

class TableChanges : public ::testing::TestWithParam<TableChangeCase> {};

TEST_P(TableChanges, ReportsWhenAHelloMayChange) {
    const TableChangeCase& c = GetParam();
    RecordTable table;
    const uint8_t value[] = {1, 2};
    if (c.existingVisibility >= 0) table.Set(40, 2, value, c.existingVisibility);
    EXPECT_EQ(table.Set(c.type, 2, value, c.visibility), c.helloMayChange);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TableChanges,
    ::testing::ValuesIn(std::vector<TableChangeCase>{
        {"new_record_in_every_hello", -1, 40, 0, true},
        {"new_record_in_full_hello", -1, 40, 1, true},
        {"new_record_in_no_hello", -1, 40, 2, false},
        {"replacing_a_hello_record_with_a_hidden_one", 0, 40, 2, true},
        {"type_31_ignored", -1, 31, 0, false},
        {"type_128_ignored", -1, 128, 0, false},
    }),
    [](const ::testing::TestParamInfo<TableChangeCase>& i) { return std::string(i.param.name); });

TEST(TableOnItsOwn, RemoveReportsOnlyWhatWasThere) {
    RecordTable table;
    const uint8_t value[] = {'a', 'b'};
    EXPECT_FALSE(table.Remove(40));
    table.Set(40, 2, value, 2);
    EXPECT_EQ(std::string(table.Text(40).Text()), "ab");
    EXPECT_TRUE(table.Remove(40));
    EXPECT_EQ(table.Find(40), nullptr);
    EXPECT_EQ(table.Text(40).Length(), 0u);
}

}  // namespace
