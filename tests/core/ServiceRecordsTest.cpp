// The published service list (record 43): exact bytes and visibility after
// each sequence of additions, updates and removals, and which edits make
// the hellos stale.  Hellos are observed on a started core, as the full
// hello that answers a query naming the device (a name no hello carries).
#include <gtest/gtest.h>

#include <chrono>

#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/CoreRecordAccess.h"
#include "tests/support/Datagram.h"

namespace {

using testwire::Bytes;
using testwire::Hex;

const uint32_t Peer = 0xC0A80132;  // 192.168.1.50

// Stores a name that no hello carries, starts the core and lets its event
// thread serve queries.
void StartAnsweringNamedQueries(CoreHarness& h) {
    CoreRecordAccess::SetTextRecord(*h.core, 34, "Dev", 2);
    ASSERT_TRUE(h.Start());
    h.ReleaseEventThread();
}

// The full hello that answers a query from port `port`.
PacketView FullHello(CoreHarness& h, uint16_t port) {
    const Bytes query = testwire::Datagram(2, 0, {{34, testwire::Text("Dev")}});
    h.core->HandlePacket(query.data(), static_cast<uint32_t>(query.size()),
                         Peer, port);
    const auto hellos = h.transport.WaitForSent(
        1, std::chrono::seconds(10), [=](const SentDatagram& d) {
            return d.address == Peer && d.port == port;
        });
    return hellos.size() == 1 ? ReadPacket(hellos[0].bytes) : PacketView();
}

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
    CoreRecordAccess::SetTextRecord(core, 34, "Dev", 2);
    for (const Step& s : c.steps) {
        if (s.add)
            core.AddServiceRecord(ByteString(s.name.c_str()), s.value);
        else
            core.RemoveServiceRecord(ByteString(s.name.c_str()));
    }
    const auto r = CoreRecordAccess::FindRecord(core, 43);
    ASSERT_EQ(r != nullptr, c.present);
    if (!r) return;
    EXPECT_EQ(Bytes(r->Data(), r->Data() + r->Length()), c.value);
    EXPECT_EQ(r->Visibility(), c.visibility);
    ASSERT_TRUE(h.Start());
    h.ReleaseEventThread();
    const PacketView hello = FullHello(h, 6000);
    ASSERT_TRUE(hello.valid);
    EXPECT_EQ(hello.Types().back(), 43) << "record 43 stays last";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceRecords,
    ::testing::ValuesIn(std::vector<ServiceCase>{
        // 03 "abc" | F4 01 = 500
        {"AddFirst", {{true, "abc", 500}}, true, Hex("03 616263 F401"), 0},
        // same entry, value now 443 = BB 01
        {"UpdateInPlace",
         {{true, "abc", 500}, {true, "abc", 443}},
         true,
         Hex("03 616263 BB01"),
         0},
        // abc=500 then 02 "xy" | 50 00 = 80
        {"AddSecondAppends",
         {{true, "abc", 500}, {true, "xy", 80}},
         true,
         Hex("03 616263 F401 02 7879 5000"),
         0},
        {"RemoveFirstClosesGap",
         {{true, "abc", 500}, {true, "xy", 80}, {false, "abc", 0}},
         true,
         Hex("02 7879 5000"),
         1},
        {"RemoveLastLeavesEmptyRecord",
         {{true, "abc", 500}, {false, "abc", 0}},
         true,
         Bytes{},
         1},
        {"UpdateAfterRemovalKeepsVisibility1",
         {{true, "abc", 500},
          {true, "xy", 80},
          {false, "abc", 0},
          {true, "xy", 81}},
         true,
         Hex("02 7879 5100"),
         1},
        {"NewNameAfterRemovalBackTo0",
         {{true, "abc", 500}, {false, "abc", 0}, {true, "q", 1}},
         true,
         Hex("01 71 0100"),
         0},
        {"RemoveIsCaseSensitive",
         {{true, "abc", 500}, {false, "ABC", 0}},
         true,
         Hex("03 616263 F401"),
         0},
        {"RemoveBeforeAnyAdd", {{false, "abc", 0}}, false, Bytes{}, 0},
        // empty name: length byte 00 then the value
        {"EmptyName", {{true, "", 7}}, true, Hex("00 0700"), 0},
    }),
    [](const ::testing::TestParamInfo<ServiceCase>& info) {
        return info.param.name;
    });

TEST(ServiceRecordsLong, NameOf200BytesTakesTwoLengthBytes) {
    CoreHarness h;
    NamerCore& core = h.Build();
    const std::string name(200, 'n');
    core.AddServiceRecord(ByteString(name.c_str()), 0x0102);
    const auto r = CoreRecordAccess::FindRecord(core, 43);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Length(), 204u);
    EXPECT_EQ(r->Data()[0], 0xC8);
    EXPECT_EQ(r->Data()[1], 0x01);
    EXPECT_EQ(r->Data()[202], 0x02);
    EXPECT_EQ(r->Data()[203], 0x01);
}

// A hello is rebuilt only after the cache went stale: a renamed interface
// shows in the next hello only then.
TEST(ServiceRecordsCache, UpdateAndRemovalMakeHellosStaleButMissesDoNot) {
    CoreHarness h;
    NamerCore& core = h.Build();
    core.AddServiceRecord(ByteString("abc"), 1);
    StartAnsweringNamedQueries(h);
    EXPECT_EQ(FullHello(h, 6001).Find(34)->value, testwire::Text("eth0"));

    h.interfaces[0]->name = "one";
    core.AddServiceRecord(ByteString("abc"), 2);
    EXPECT_EQ(FullHello(h, 6002).Find(34)->value, testwire::Text("one"))
        << "in-place update";

    h.interfaces[0]->name = "two";
    core.RemoveServiceRecord(ByteString("nope"));
    EXPECT_EQ(FullHello(h, 6003).Find(34)->value, testwire::Text("one"))
        << "removing an unknown name";

    core.RemoveServiceRecord(ByteString("abc"));
    EXPECT_EQ(FullHello(h, 6004).Find(34)->value, testwire::Text("two"));
}

}  // namespace
