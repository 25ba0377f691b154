// The published service list (record 43): exact bytes and visibility after
// each sequence of additions, updates and removals.
#include <gtest/gtest.h>

#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"

namespace {

using Access = NamerCoreTestAccess;
using testwire::Bytes;
using testwire::Hex;

struct Step {
    bool add;
    std::string name;
    uint16_t value;
};

struct ServiceCase {
    const char* name;
    std::vector<Step> steps;
    bool present;
    Bytes value;  // expected record 43 value
    int32_t visibility;
};

class ServiceRecords : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(ServiceRecords, RecordValueAndVisibility) {
    const ServiceCase& c = GetParam();
    CoreHarness h;
    NamerCore& core = h.Build();
    for (const Step& s : c.steps) {
        if (s.add)
            core.AddServiceRecord(ByteString(s.name.c_str()), s.value);
        else
            core.RemoveServiceRecord(ByteString(s.name.c_str()));
    }
    const NamerRecord* r = core.FindRecord(43);
    ASSERT_EQ(r != nullptr, c.present);
    if (!r) return;
    EXPECT_EQ(Bytes(r->Data(), r->Data() + r->Length()), c.value);
    EXPECT_EQ(r->Visibility(), c.visibility);
    const RecordList& records = Access::Records(core);
    EXPECT_EQ(records[records.Count() - 1].Type(), 43) << "record 43 stays last";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceRecords,
    ::testing::ValuesIn(std::vector<ServiceCase>{
        // 03 "abc" | F4 01 = 500
        {"AddFirst", {{true, "abc", 500}}, true, Hex("03 616263 F401"), 0},
        // same entry, value now 443 = BB 01
        {"UpdateInPlace", {{true, "abc", 500}, {true, "abc", 443}}, true,
         Hex("03 616263 BB01"), 0},
        // abc=500 then 02 "xy" | 50 00 = 80
        {"AddSecondAppends", {{true, "abc", 500}, {true, "xy", 80}}, true,
         Hex("03 616263 F401 02 7879 5000"), 0},
        {"RemoveFirstClosesGap",
         {{true, "abc", 500}, {true, "xy", 80}, {false, "abc", 0}}, true,
         Hex("02 7879 5000"), 1},
        {"RemoveLastLeavesEmptyRecord", {{true, "abc", 500}, {false, "abc", 0}},
         true, Bytes{}, 1},
        {"UpdateAfterRemovalKeepsVisibility1",
         {{true, "abc", 500}, {true, "xy", 80}, {false, "abc", 0}, {true, "xy", 81}},
         true, Hex("02 7879 5100"), 1},
        {"NewNameAfterRemovalBackTo0",
         {{true, "abc", 500}, {false, "abc", 0}, {true, "q", 1}}, true,
         Hex("01 71 0100"), 0},
        {"RemoveIsCaseSensitive", {{true, "abc", 500}, {false, "ABC", 0}}, true,
         Hex("03 616263 F401"), 0},
        {"RemoveBeforeAnyAdd", {{false, "abc", 0}}, false, Bytes{}, 0},
        // empty name: length byte 00 then the value
        {"EmptyName", {{true, "", 7}}, true, Hex("00 0700"), 0},
    }),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return info.param.name; });

TEST(ServiceRecordsLong, NameOf200BytesTakesTwoLengthBytes) {
    CoreHarness h;
    NamerCore& core = h.Build();
    const std::string name(200, 'n');
    core.AddServiceRecord(ByteString(name.c_str()), 0x0102);
    const NamerRecord* r = core.FindRecord(43);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Length(), 204u);
    EXPECT_EQ(r->Data()[0], 0xC8);
    EXPECT_EQ(r->Data()[1], 0x01);
    EXPECT_EQ(r->Data()[202], 0x02);
    EXPECT_EQ(r->Data()[203], 0x01);
}

TEST(ServiceRecordsCache, UpdateAndRemovalMakeHellosStaleButMissesDoNot) {
    CoreHarness h;
    NamerCore& core = h.Build();
    core.AddServiceRecord(ByteString("abc"), 1);

    Access::SetHelloCacheValid(core, true);
    core.AddServiceRecord(ByteString("abc"), 2);
    EXPECT_FALSE(Access::HelloCacheValid(core)) << "in-place update";

    Access::SetHelloCacheValid(core, true);
    core.RemoveServiceRecord(ByteString("nope"));
    EXPECT_TRUE(Access::HelloCacheValid(core)) << "removing an unknown name";

    core.RemoveServiceRecord(ByteString("abc"));
    EXPECT_FALSE(Access::HelloCacheValid(core));
}

}  // namespace
