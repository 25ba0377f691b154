// BuildPacket, WritePacket and WriteRecord: exact bytes of built datagrams.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "namer/wire/Packet.h"
#include "tests/wire/WireTestSupport.h"

namespace {

// Each RecordValue pairs a record type with its value bytes; MakeRecords turns the vector into the
// record list that BuildPacket takes.
struct BuildCase {
    const char* name;
    uint32_t command;
    uint8_t flags;
    uint32_t status;
    std::vector<RecordValue> records;
    Bytes expected;
};

class BuildPacketTest : public ::testing::TestWithParam<BuildCase> {};

// Count equal to Capacity shows the array was allocated at exactly the encoded size, with no spare
// room.
TEST_P(BuildPacketTest, ExactBytes) {
    const BuildCase& c = GetParam();
    OwningPtr<ByteArray> packet =
        BuildPacket(c.command, c.flags, c.status, MakeRecords(c.records));
    ASSERT_NE(nullptr, packet.Get());
    EXPECT_TRUE(packet.Owns());
    EXPECT_EQ(c.expected, BytesOf(*packet));
    EXPECT_EQ(packet->Count(), packet->Capacity());  // sized exactly
}

// The rows fix the layout: four magic bytes, version 4, the flags byte, then command, status and
// payloadLength as varints, then records, each a type byte, a varint length and the value.
// payloadLength counts only the records, e.g. 1 + 1 + 2 = 4 for OneDeviceTypeRecord. In
// LargestNumbers both 0xFFFFFFFF varints take five bytes.
const BuildCase buildCases[] = {
    {"EmptyHello",
     1,
     0x00,
     0,
     {},
     {0x5A, 0x59, 0x4C, 0x52,  // magic "ZYLR"
      0x04,                    // version
      0x00,                    // flags
      0x01,                    // command 1
      0x00,                    // status 0
      0x00}},                  // payloadLength 0
    {"OneDeviceTypeRecord",
     1,
     0x00,
     0,
     {{32, {0x01, 0x02}}},
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // magic, version, flags
      0x01, 0x00,                          // command 1, status 0
      0x04,                                // payloadLength 4
      0x20, 0x02, 0x01, 0x02}},            // type 32, length 2, value 01 02
    {"ResponseWithStatus",
     10,
     0x80,
     9,
     {{33, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}}},
     {0x5A, 0x59, 0x4C, 0x52, 0x04,
      0x80,                                  // flags: response
      0x0A, 0x09,                            // command 10, status 9
      0x08,                                  // payloadLength 8
      0x21, 0x06,                            // type 33, length 6
      0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},  // hardware address
    {"TwoByteCommandAndStatus",
     300,
     0x20,
     0x4000,
     {},
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x20, 0xAC, 0x02,  // command 300
      0x80, 0x80, 0x01,                                // status 0x4000
      0x00}},                                          // payloadLength 0
    {"LargestNumbers",
     0xFFFFFFFF,
     0xFF,
     0xFFFFFFFF,
     {},
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0x0F,                          // command 0xFFFFFFFF
      0xFF, 0xFF, 0xFF, 0xFF, 0x0F,  // status 0xFFFFFFFF
      0x00}},
    {"OnlyLowTypeByteAndEmptyValue",
     2,
     0x00,
     0,
     {{0x122, {}}, {43, {0x07}}},
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x02, 0x00,  // command 2, status 0
      0x05,                                            // payloadLength 5
      0x22, 0x00,          // type 0x122 goes out as 0x22, length 0
      0x2B, 0x01, 0x07}},  // type 43, length 1, value 07
};

INSTANTIATE_TEST_SUITE_P(Table, BuildPacketTest,
                         ::testing::ValuesIn(buildCases), [](const auto& info) {
                             return std::string(info.param.name);
                         });

// A 200-byte value needs a two-byte length, C8 01, so the record is 1 + 2 + 200 = 203 bytes, and
// 203 in turn encodes as CB 01. The size check adds the 6 fixed bytes, 2 for command 300, 1 for
// status, 2 for payloadLength and the record.
TEST(BuildPacket, TwoHundredByteValueUsesTwoByteLengths) {
    Bytes value(200);
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<uint8_t>(i);
    OwningPtr<ByteArray> packet =
        BuildPacket(300, 0, 0, MakeRecords({{40, value}}));
    ASSERT_NE(nullptr, packet.Get());
    const Bytes bytes = BytesOf(*packet);
    ASSERT_EQ(6u + 2 + 1 + 2 + 203, bytes.size());
    const Bytes header = {0xAC, 0x02,   // command 300
                          0x00,         // status 0
                          0xCB, 0x01,   // payloadLength 203
                          0x28,         // type 40
                          0xC8, 0x01};  // length 200
    // Bytes 6 to 13 hold the header varints and the record's type and length; the value runs from
    // offset 14 to the end.
    EXPECT_EQ(header, Bytes(bytes.begin() + 6, bytes.begin() + 14));
    EXPECT_EQ(value, Bytes(bytes.begin() + 14, bytes.end()));
}

// The trailer's records count in the payload length and follow the list's.
TEST(WritePacket, AppendsTheTrailerAfterTheRecords) {
    // The trailer is already encoded: type 33, length 6 and a six-byte value. WritePacket fills a
    // caller's ByteArray and returns whether it succeeded; payloadLength 11 is the 3 bytes of
    // record 37 plus the 8 trailer bytes.
    const uint8_t trailer[] = {0x21, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    ByteArray packet;
    ASSERT_TRUE(WritePacket(packet, 10, 0x80, 0, MakeRecords({{37, {'T'}}}),
                            trailer, sizeof trailer));
    const Bytes expected = {
        0x5A, 0x59, 0x4C, 0x52, 0x04, 0x80, 0x0A, 0x00,  // command 10, status 0
        0x0B,                                            // payloadLength 3 + 8
        0x25, 0x01, 'T',                                 // the list's record 37
        0x21, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    EXPECT_EQ(expected, BytesOf(packet));
    EXPECT_EQ(packet.Count(), packet.Capacity());  // sized exactly
}

// Writing from pos 2 checks that WriteRecord advances by RecordSize, here 1 + 1 + 3 = 5 for record
// 34.
TEST(WriteRecord, AdvancesByTheEncodedSize) {
    const uint8_t value[3] = {'a', 'b', 'c'};
    const NamerRecord record(34, value, 3, 0);
    uint8_t buf[8] = {};
    uint32_t pos = 2;
    WriteRecord(record, buf, pos);
    EXPECT_EQ(2u + RecordSize(record), pos);
    EXPECT_EQ((Bytes{0x22, 0x03, 'a', 'b', 'c'}), Bytes(buf + 2, buf + pos));
    // The size follows from type and length even with a null value pointer: one type byte, two
    // length bytes for 200, and 200 value bytes.
    EXPECT_EQ(1u + 2 + 200, RecordSize(NamerRecord(40, nullptr, 200)));
}

}  // namespace
