// ParseRecords: round trips through BuildPacket, and payloads that end
// early, declare too much or try to wrap the position.
#include <gtest/gtest.h>

#include <stdint.h>

#include <chrono>

#include <string>
#include <vector>

#include "namer/wire/Packet.h"
#include "tests/wire/WireTestSupport.h"

namespace {

std::vector<RecordValue> Parse(const Bytes& payload) {
    return ValuesOf(
        ParseRecords(payload.data(), static_cast<uint32_t>(payload.size())));
}

TEST(ParseRecords, ReturnsWhatBuildPacketWrote) {
    const std::vector<RecordValue> records = {
        {32, {0x01, 0x02}}, {2, {0x03, 'b', 'a', 'b', 0x02, 'c', 'd'}},
        {34, {}},           {200, Bytes(300, 0x5A)},
        {2, {0xFF}},
    };
    OwningPtr<ByteArray> packet = BuildPacket(2, 0, 0, MakeRecords(records));
    ASSERT_NE(nullptr, packet.Get());

    PacketHeader header;
    ASSERT_EQ(HeaderOk, ReadHeader(packet->Items(), packet->Count(), header));
    const RecordList parsed = ParseRecords(
        packet->Items() + header.payloadOffset, header.payloadLength);
    EXPECT_EQ(records, ValuesOf(parsed));
    for (uint32_t i = 0; i < parsed.Count(); ++i) {
        EXPECT_EQ(1, parsed[i].Visibility());
    }
    // With the same type twice, Find sees the first.
    ASSERT_NE(nullptr, parsed.Find(2));
    EXPECT_EQ(&parsed[1], parsed.Find(2));
}

TEST(ParseRecords, ValuesAreCopies) {
    Bytes payload = {0x20, 0x01, 0x07};
    const RecordList parsed = ParseRecords(payload.data(), 3);
    payload[2] = 0x00;
    ASSERT_EQ(1u, parsed.Count());
    EXPECT_EQ(0x07, parsed[0].Data()[0]);
}

struct ParseCase {
    const char* name;
    Bytes payload;
    std::vector<RecordValue> expected;
};

class ParseRecordsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRecordsTest, Records) {
    EXPECT_EQ(GetParam().expected, Parse(GetParam().payload));
}

const ParseCase parseCases[] = {
    {"Empty", {}, {}},
    {"OnlyATypeByte", {0x21}, {{33, {}}}},
    {"EndsInsideTheLengthVarint",
     {0x20, 0x01, 0x09,  // type 32, length 1, value 09
      0x22, 0x80},       // type 34, length cut short
     {{32, {0x09}}, {34, {}}}},
    {"ZeroLengthRecords", {0x01, 0x00, 0x02, 0x00}, {{1, {}}, {2, {}}}},
    {"UnknownTypesKept",
     {0xFF, 0x01, 0xAA, 0x00, 0x00},
     {{255, {0xAA}}, {0, {}}}},
    {"OverlongRecordDroppedAndParsingStops",
     {0x20, 0x01, 0x09,         // type 32, length 1, value 09
      0x23, 0x04, 0x0A, 0x01},  // type 35 declares 4 bytes, 2 left
     {{32, {0x09}}}},
    {"OverlongFirstRecord", {0x23, 0x05, 0x01, 0x02, 0x03, 0x04}, {}},
    // A length of 0xFFFFFFFE must not wrap the position back to 3 and read
    // the following bytes as records.
    {"LengthWouldWrapThePosition",
     {0x20, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F,  // type 32, length 0xFFFFFFFE
      0x21, 0x00},                         // a record a wrap would reach
     {}},
    {"LengthNear4GAfterAGoodRecord",
     {0x22, 0x01, 'n',                      // type 34, value "n"
      0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},  // type 32, length 0xFFFFFFFF
     {{34, {'n'}}}},
    {"FifthLengthByteStillContinues",
     {0x20, 0x80, 0x80, 0x80, 0x80, 0x80,  // length reads as 0 after 5 bytes
      0x21, 0x01, 0x33},                   // parsing goes on here
     {{32, {}}, {33, {0x33}}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ParseRecordsTest,
                         ::testing::ValuesIn(parseCases), [](const auto& info) {
                             return std::string(info.param.name);
                         });

// A full datagram of empty records is the most a peer can ask of the
// parser: it must cost in proportion to the records, not their square
// (growing the list one record at a time copied the whole list each time:
// these ten parses took over half a second that way, against about a
// millisecond now).
TEST(ParseRecords, ManyTinyRecordsCostInProportion) {
    const uint32_t recordCount = 4096;
    std::vector<uint8_t> payload;
    for (uint32_t i = 0; i < recordCount; ++i) {
        payload.push_back(static_cast<uint8_t>(i));  // type
        payload.push_back(0);                        // length 0
    }
    const auto begin = std::chrono::steady_clock::now();
    for (int round = 0; round < 10; ++round) {
        RecordList records =
            ParseRecords(payload.data(), static_cast<uint32_t>(payload.size()));
        ASSERT_EQ(records.Count(), recordCount);
        EXPECT_EQ(records[recordCount - 1].Type(),
                  static_cast<int32_t>((recordCount - 1) & 0xFF));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin,
              std::chrono::milliseconds(200));
}

}  // namespace
