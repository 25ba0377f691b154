// ByteString: construction, copies and the comparison rule.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "namer/util/ByteString.h"

namespace {

TEST(ByteString, EmptyHasATerminatedText) {
    ByteString empty;
    EXPECT_EQ(0u, empty.Length());
    // Text is never null, even when nothing is stored.
    ASSERT_NE(nullptr, empty.Text());
    EXPECT_STREQ("", empty.Text());
    // A null C string is taken as empty.
    EXPECT_STREQ("", ByteString(static_cast<const char*>(nullptr)).Text());
    // An empty record value has no buffer at all.
    ByteString fromNoBytes(static_cast<const uint8_t*>(nullptr), 0, 0);
    EXPECT_EQ(0u, fromNoBytes.Length());
    EXPECT_STREQ("", fromNoBytes.Text());
}

TEST(ByteString, CopiesTextAndBytes) {
    char text[] = "name";
    // The source is changed after construction to show that the text was copied, not referenced.
    ByteString fromText(text);
    text[0] = 'N';
    EXPECT_STREQ("name", fromText.Text());
    EXPECT_EQ(4u, fromText.Length());

    const uint8_t bytes[] = {'x', 'a', 0, 'b', 'y'};
    // Arguments read as buffer, start offset and length: bytes 1 to 3 are taken, and the embedded
    // zero counts in Length.
    ByteString withZero(bytes, 1, 3);
    ASSERT_EQ(3u, withZero.Length());
    EXPECT_EQ(0, memcmp("a\0b", withZero.Text(), 4));  // terminator added
}

TEST(ByteString, CopyAndAssignmentCopyTheBytes) {
    ByteString original("abc");
    ByteString copy(original);
    ByteString assigned("longer text");
    assigned = original;
    // Distinct Text pointers show that copy and assignment each hold their own buffer.
    EXPECT_NE(original.Text(), copy.Text());
    EXPECT_NE(original.Text(), assigned.Text());
    EXPECT_STREQ("abc", copy.Text());
    EXPECT_STREQ("abc", assigned.Text());
    EXPECT_EQ(3u, assigned.Length());

    ByteString& self = assigned;
    // Self-assignment must keep the bytes rather than free them before copying.
    assigned = self;
    EXPECT_STREQ("abc", assigned.Text());

    // Assigning a default-constructed value brings the length back to zero.
    assigned = ByteString();
    EXPECT_EQ(0u, assigned.Length());
    EXPECT_STREQ("", assigned.Text());
}

struct EqualsCase {
    const char* name;
    ByteString left;
    ByteString right;
    bool equal;
};

const uint8_t ab0c[] = {'a', 'b', 0, 'c'};
const uint8_t zeroX[] = {0, 'x'};

class ByteStringEqualsTest : public ::testing::TestWithParam<EqualsCase> {};

TEST_P(ByteStringEqualsTest, ComparesAsDescribed) {
    // Checked both ways round, so Equals has to be symmetric.
    EXPECT_EQ(GetParam().equal, GetParam().left.Equals(GetParam().right));
    EXPECT_EQ(GetParam().equal, GetParam().right.Equals(GetParam().left));
}

// Equals compares as C text up to the first zero byte, so ab0c of length 4 equals "ab" and zeroX
// equals empty despite differing lengths. An owned empty buffer equals the static empty one.
const EqualsCase equalsCases[] = {
    {"BothEmptyStatic", ByteString(), ByteString(), true},
    {"EmptyOwnedAndStatic", ByteString(ab0c, 0, 0), ByteString(), true},
    {"SameText", ByteString("ab"), ByteString(ab0c, 0, 2), true},
    {"TextAndEmpty", ByteString("ab"), ByteString(), false},
    {"CaseMatters", ByteString("ab"), ByteString("AB"), false},
    {"Prefix", ByteString("ab"), ByteString("abc"), false},
    {"BytesAfterZeroIgnored", ByteString(ab0c, 0, 4), ByteString("ab"), true},
    {"LeadingZeroEqualsEmpty", ByteString(zeroX, 0, 2), ByteString(), true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ByteStringEqualsTest,
                         ::testing::ValuesIn(equalsCases),
                         [](const auto& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
