// FieldCodec: the byte table of every encoding and where each reader leaves
// the position when its input runs out.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "namer/wire/FieldCodec.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// gtest needs the case suffix as a std::string; this converts the table's C string.
std::string CaseName(const char* name) { return name; }

// ---- varint -------------------------------------------------------------

struct VarintCase {
    const char* name;
    uint32_t value;
    Bytes wire;
};

class VarintTest : public ::testing::TestWithParam<VarintCase> {};

// Writing from position 1 checks that writers and readers honour a start other than 0. The 8-byte
// buffer holds the largest 5-byte varint after that offset. The writer's final pos becomes the
// reader's end bound, and the reader must stop exactly there.
TEST_P(VarintTest, WritesReadsAndSizesTheSameBytes) {
    const VarintCase& c = GetParam();
    uint8_t buf[8] = {};
    uint32_t pos = 1;  // writers and readers work from any position
    WriteVarint(c.value, buf, pos);
    EXPECT_EQ(Bytes(buf + 1, buf + pos), c.wire);
    EXPECT_EQ(c.wire.size(), VarintSize(c.value));

    uint32_t readPos = 1;
    EXPECT_EQ(c.value, ReadVarint(buf, pos, readPos));
    EXPECT_EQ(pos, readPos);
}

// Seven bits per byte, lowest group first, high bit set on every byte but the last. Example 300 =
// 0x12C: low seven bits 0x2C plus the continuation bit give 0xAC, then 300 >> 7 = 2 gives 0x02.
// AllOnes needs a fifth byte holding only the top four bits, 0x0F.
const VarintCase varintCases[] = {
    {"Zero", 0, {0x00}},
    {"Max1Byte", 127, {0x7F}},
    {"Min2Bytes", 128, {0x80, 0x01}},
    {"Value300", 300, {0xAC, 0x02}},
    {"Max2Bytes", 0x3FFF, {0xFF, 0x7F}},
    {"Min3Bytes", 0x4000, {0x80, 0x80, 0x01}},
    {"Max3Bytes", 0x1FFFFF, {0xFF, 0xFF, 0x7F}},
    {"Min4Bytes", 0x200000, {0x80, 0x80, 0x80, 0x01}},
    {"Max4Bytes", 0xFFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    {"Min5Bytes", 0x10000000, {0x80, 0x80, 0x80, 0x80, 0x01}},
    {"AllOnes", 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
};

INSTANTIATE_TEST_SUITE_P(Table, VarintTest, ::testing::ValuesIn(varintCases),
                         [](const auto& info) {
                             return CaseName(info.param.name);
                         });

struct ReadVarintCase {
    const char* name;
    Bytes bytes;  // the whole buffer; its size is the end bound
    uint32_t start;
    uint32_t value;
    uint32_t endPos;
};

class ReadVarintTest : public ::testing::TestWithParam<ReadVarintCase> {};

// pos goes in as the start and comes back just past the last byte the reader consumed.
TEST_P(ReadVarintTest, ValueAndPosition) {
    const ReadVarintCase& c = GetParam();
    uint32_t pos = c.start;
    EXPECT_EQ(c.value, ReadVarint(c.bytes.data(),
                                  static_cast<uint32_t>(c.bytes.size()), pos));
    EXPECT_EQ(c.endPos, pos);
}

// A start at or past the end bound returns 0 and leaves pos where it was (AtEndBound,
// PastEndBound). A varint cut by the end returns 0 but moves pos to the end bound (CutInside,
// CutAfterFirstOfTwo). SecondField starts at 1, skips the first field's byte and reads AC 02 as
// 300, ending at 3.
const ReadVarintCase readVarintCases[] = {
    {"FiveBytes", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0, 0xFFFFFFFF, 5},
    // The fifth byte's continuation bit ends the varint anyway; 01 is left.
    {"FifthByteStillContinues",
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
     0,
     0xFFFFFFFF,
     5},
    // Of the fifth byte only the low four bits count.
    {"FifthByteHighBitsDropped",
     {0x80, 0x80, 0x80, 0x80, 0x7F},
     0,
     0xF0000000,
     5},
    {"AtEndBound", {0x05}, 1, 0, 1},
    {"PastEndBound", {0x05}, 7, 0, 7},
    {"CutInside", {0x80, 0x80}, 0, 0, 2},
    {"CutAfterFirstOfTwo", {0x07, 0xAC}, 1, 0, 2},
    {"SecondField", {0x01, 0xAC, 0x02}, 1, 300, 3},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadVarintTest,
                         ::testing::ValuesIn(readVarintCases),
                         [](const auto& info) {
                             return CaseName(info.param.name);
                         });

// ---- u32 and hardware address --------------------------------------------

TEST(FixedFields, U32IsLittleEndian) {
    // The least significant byte comes first: 0x01020304 goes out as 04 03 02 01, and pos advances
    // by exactly 4.
    uint8_t buf[4];
    uint32_t pos = 0;
    WriteU32(0x01020304, buf, pos);
    EXPECT_EQ((Bytes{0x04, 0x03, 0x02, 0x01}), Bytes(buf, buf + 4));
    EXPECT_EQ(4u, pos);

    // 192.168.1.10 as a host-order number goes out as 0A 01 A8 C0.
    pos = 0;
    WriteU32(0xC0A8010A, buf, pos);
    EXPECT_EQ((Bytes{0x0A, 0x01, 0xA8, 0xC0}), Bytes(buf, buf + 4));
    pos = 0;
    EXPECT_EQ(0xC0A8010Au, ReadU32(buf, 4, pos));
    EXPECT_EQ(4u, pos);
}

// Only the low 48 bits are written, most significant byte first, so ABCD is dropped from
// 0xABCD001122334455. The high array checks that a first byte with its top bit set reads back as
// 0xFE in the result, with no sign extension.
TEST(FixedFields, HwAddressIsBigEndianAndIgnoresTheTopBits) {
    uint8_t buf[6];
    uint32_t pos = 0;
    WriteHwAddress(0xABCD001122334455ull, buf, pos);
    EXPECT_EQ((Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}), Bytes(buf, buf + 6));
    EXPECT_EQ(6u, pos);
    pos = 0;
    EXPECT_EQ(0x001122334455ull, ReadHwAddress(buf, 6, pos));
    EXPECT_EQ(6u, pos);

    const uint8_t high[6] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54};
    pos = 0;
    EXPECT_EQ(0xFEDCBA987654ull, ReadHwAddress(high, 6, pos));
}

// Readers of fixed-size fields return 0 and leave the position alone when
// too few bytes are left, also with a position past the end (no wrap).
struct ShortFixedCase {
    const char* name;
    uint32_t fieldSize;  // 4: ReadU32, 6: ReadHwAddress
    uint32_t end;
    uint32_t start;
};

class ShortFixedFieldTest : public ::testing::TestWithParam<ShortFixedCase> {};

// value is uint64_t so it can hold either reader's result; fieldSize picks which reader runs.
TEST_P(ShortFixedFieldTest, ReadsZeroAndStays) {
    const uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const ShortFixedCase& c = GetParam();
    uint32_t pos = c.start;
    const uint64_t value = c.fieldSize == 4 ? ReadU32(buf, c.end, pos)
                                            : ReadHwAddress(buf, c.end, pos);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(c.start, pos);
}

// In the FarPastTheEnd rows, start plus field size wraps in 32 bits to a small number: 0xFFFFFFFE
// + 4 gives 2 and 0xFFFFFFFD + 6 gives 3, both below end 8. The expected 0 and unmoved pos show
// such a start is not taken as in range.
const ShortFixedCase shortFixedCases[] = {
    {"U32ThreeLeft", 4, 3, 0},  {"U32NoneLeft", 4, 8, 8},
    {"U32PastTheEnd", 4, 4, 6}, {"U32FarPastTheEnd", 4, 8, 0xFFFFFFFE},
    {"HwFiveLeft", 6, 8, 3},    {"HwNoneLeft", 6, 8, 8},
    {"HwPastTheEnd", 6, 4, 6},  {"HwFarPastTheEnd", 6, 8, 0xFFFFFFFD},
};

INSTANTIATE_TEST_SUITE_P(Table, ShortFixedFieldTest,
                         ::testing::ValuesIn(shortFixedCases),
                         [](const auto& info) {
                             return CaseName(info.param.name);
                         });

// ---- string ----------------------------------------------------------------

TEST(StringField, WritesLengthThenBytesWithoutTerminator) {
    // The overload taking a pointer and a length keeps the inner zero byte, because the length,
    // not a terminator, decides what is copied. An empty string writes only its length byte, 00.
    uint8_t buf[8] = {};
    uint32_t pos = 0;
    WriteString("abc", buf, pos);
    EXPECT_EQ((Bytes{0x03, 'a', 'b', 'c'}), Bytes(buf, buf + pos));

    const uint8_t withZero[] = {'x', 0, 'y'};
    pos = 0;
    WriteString(withZero, 3, buf, pos);
    EXPECT_EQ((Bytes{0x03, 'x', 0, 'y'}), Bytes(buf, buf + pos));

    pos = 0;
    WriteString("", buf, pos);
    EXPECT_EQ((Bytes{0x00}), Bytes(buf, buf + pos));
}

struct ReadStringCase {
    const char* name;
    Bytes bytes;  // its size is the end bound
    uint32_t start;
    std::string text;
    uint32_t endPos;
};

class ReadStringTest : public ::testing::TestWithParam<ReadStringCase> {};

// Text() must be followed by a '\0' even though the wire has none. The comparison uses Length(),
// so inner zero bytes are counted as text.
TEST_P(ReadStringTest, TextAndPosition) {
    const ReadStringCase& c = GetParam();
    uint32_t pos = c.start;
    ByteString s =
        ReadString(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), pos);
    EXPECT_EQ(c.text, std::string(s.Text(), s.Length()));
    EXPECT_EQ('\0', s.Text()[s.Length()]);
    EXPECT_EQ(c.endPos, pos);
}

// LengthBeyondEnd: a length of 5 with only 2 bytes left gives empty text and moves pos to the end
// bound, 3. PastEnd: a start of 9 beyond a 2-byte buffer also ends at 2, unlike ReadVarint's
// PastEndBound, which keeps 7. LengthNear4G: FE FF FF FF 0F encodes 0xFFFFFFFE, and 5 plus that
// wraps to 3.
const ReadStringCase readStringCases[] = {
    {"Whole", {0x03, 'a', 'b', 'c'}, 0, "abc", 4},
    {"FollowedByMore", {0x01, 'a', 0x01, 'b'}, 0, "a", 2},
    {"Empty", {0x00, 'z'}, 0, "", 1},
    {"InnerZeroKept", {0x03, 'a', 0, 'b'}, 0, std::string("a\0b", 3), 4},
    {"LengthBeyondEnd", {0x05, 'a', 'b'}, 0, "", 3},
    {"LengthCutShort", {'q', 0x80}, 1, "", 2},
    {"AtEnd", {0x01, 'a'}, 2, "", 2},
    {"PastEnd", {0x01, 'a'}, 9, "", 2},
    // A length near 2^32 must not wrap the position back into the buffer.
    {"LengthNear4G", {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}, 0, "", 6},
};

INSTANTIATE_TEST_SUITE_P(Table, ReadStringTest,
                         ::testing::ValuesIn(readStringCases),
                         [](const auto& info) {
                             return CaseName(info.param.name);
                         });

}  // namespace
