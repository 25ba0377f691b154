// ReadHeader: the receiver's header checks, in order.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "namer/wire/Packet.h"
#include "tests/wire/WireTestSupport.h"

namespace {

struct HeaderCase {
    const char* name;
    Bytes datagram;
    HeaderResult result;
    PacketHeader header;  // compared only for HeaderOk
};

class ReadHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadHeaderTest, ResultAndFields) {
    const HeaderCase& c = GetParam();
    PacketHeader header = {};
    ASSERT_EQ(c.result,
              ReadHeader(c.datagram.data(),
                         static_cast<uint32_t>(c.datagram.size()), header));
    if (c.result == HeaderOk) {
        EXPECT_EQ(c.header.flags, header.flags);
        EXPECT_EQ(c.header.command, header.command);
        EXPECT_EQ(c.header.status, header.status);
        EXPECT_EQ(c.header.payloadLength, header.payloadLength);
        EXPECT_EQ(c.header.payloadOffset, header.payloadOffset);
    }
}

const HeaderCase headerCases[] = {
    {"Empty", {}, HeaderTooShort, {}},
    {"SevenBytes",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x01},
     HeaderTooShort,
     {}},
    {"BadMagic",
     {0x5A, 0x59, 0x4C, 0x53, 0x04, 0x00, 0x01, 0x00, 0x00},
     HeaderBadMagic,
     {}},
    // A short datagram with a bad magic is reported as short: length first.
    {"ShortAndBadMagic", {'x', 'x', 'x'}, HeaderTooShort, {}},
    {"Version3",
     {0x5A, 0x59, 0x4C, 0x52, 0x03, 0x00, 0x01, 0x00, 0x00},
     HeaderBadVersion,
     {}},
    {"BadMagicBeforeBadVersion",
     {0x00, 0x59, 0x4C, 0x52, 0x03, 0x00, 0x01, 0x00, 0x00},
     HeaderBadMagic,
     {}},
    {"MinimalHello",
     {0x5A, 0x59, 0x4C, 0x52, 0x04,  // magic, version
      0x00,                          // flags
      0x01, 0x00, 0x00},             // command 1, status 0, payloadLength 0
     HeaderOk,
     {0x00, 1, 0, 0, 9}},
    // Eight bytes pass the length check; the missing payloadLength reads 0.
    {"EightBytesPayloadLengthMissing",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x02, 0x00},
     HeaderOk,
     {0x00, 2, 0, 0, 8}},
    {"FlagsAreNotJudged",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x9F, 0x00, 0x00, 0x00},
     HeaderOk,
     {0x9F, 0, 0, 0, 9}},
    {"MultiByteFieldsAndPayload",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x60, 0xAC, 0x02,  // command 300
      0x09,                                            // status 9
      0x03,                                            // payloadLength 3
      0x21, 0x01, 0x00},  // payload: type 33, length 1, value 00
     HeaderOk,
     {0x60, 300, 9, 3, 10}},
    {"BytesAfterThePayloadAllowed",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x00, 0x00, 0x01, 0x21, 0xEE, 0xEE},
     HeaderOk,
     {0x00, 0, 0, 1, 9}},
    {"PayloadLongerThanTheDatagram",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x00, 0x00, 0x04, 0x21, 0x00},
     HeaderInconsistentLength,
     {}},
    // A payloadLength near 2^32 must not wrap past the check.
    {"PayloadLengthNear4G",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
      0x0F, 0x21, 0x00},
     HeaderInconsistentLength,
     {}},
    // A command cut short reads 0 and leaves nothing for the other fields.
    {"CommandCutShort",
     {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00, 0x80, 0x80},
     HeaderOk,
     {0x00, 0, 0, 0, 8}},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadHeaderTest,
                         ::testing::ValuesIn(headerCases),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
