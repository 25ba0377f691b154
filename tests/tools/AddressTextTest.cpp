// Text forms of IPv4 and hardware addresses: what is accepted, what is
// refused, and that printing gives back what parsing took.
#include <gtest/gtest.h>

#include "tools/namer/peer/AddressText.h"

namespace {

using peer::FormatIpv4;
using peer::FormatMac;
using peer::ParseIpv4;
using peer::ParseMac;

struct Ipv4Case {
    const char* name;
    const char* text;
    bool valid;
    uint32_t value;
};

class Ipv4Text : public testing::TestWithParam<Ipv4Case> {};

TEST_P(Ipv4Text, ParsesOrRefuses) {
    const Ipv4Case& c = GetParam();
    const std::optional<uint32_t> parsed = ParseIpv4(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(*parsed, c.value);
        EXPECT_EQ(FormatIpv4(*parsed), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ipv4Text,
    testing::ValuesIn(std::vector<Ipv4Case>{
        {"FirstNumberMostSignificant", "10.77.0.1", true, 0x0A4D0001u},
        {"Broadcast", "255.255.255.255", true, 0xFFFFFFFFu},
        {"Zero", "0.0.0.0", true, 0},
        {"NumberAbove255", "10.77.0.256", false, 0},
        {"ThreeParts", "10.77.1", false, 0},
        {"FiveParts", "10.77.0.1.2", false, 0},
        {"TrailingDot", "10.77.0.1.", false, 0},
        {"EmptyPart", "10..0.1", false, 0},
        {"FourDigits", "10.77.0.0001", false, 0},
        {"Sign", "+10.77.0.1", false, 0},
        {"Space", "10.77.0.1 ", false, 0},
        {"HostName", "localhost", false, 0},
        {"Empty", "", false, 0},
    }),
    [](const testing::TestParamInfo<Ipv4Case>& info) {
        return info.param.name;
    });

struct MacCase {
    const char* name;
    const char* text;
    bool valid;
    uint64_t value;
};

class MacText : public testing::TestWithParam<MacCase> {};

TEST_P(MacText, ParsesOrRefuses) {
    const MacCase& c = GetParam();
    const std::optional<uint64_t> parsed = ParseMac(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(*parsed, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacText,
    testing::ValuesIn(std::vector<MacCase>{
        {"Colons", "00:11:22:33:44:55", true, 0x001122334455ull},
        {"UpperCaseDashes", "AA-BB-CC-DD-EE-FF", true, 0xAABBCCDDEEFFull},
        {"MixedSeparators", "00:11-22:33:44:55", false, 0},
        {"NotHex", "00:11:22:33:44:5g", false, 0},
        {"FiveOctets", "00:11:22:33:44", false, 0},
        {"SingleDigitOctet", "0:11:22:33:44:555", false, 0},
        {"NoSeparators", "001122334455", false, 0},
    }),
    [](const testing::TestParamInfo<MacCase>& info) {
        return info.param.name;
    });

TEST(MacText, PrintsLowerCaseWithColonsMostSignificantFirst) {
    EXPECT_EQ(FormatMac(0xAABBCCDDEE0Full), "aa:bb:cc:dd:ee:0f");
    EXPECT_EQ(FormatMac(0xFFFF000000000001ull),
              "00:00:00:00:00:01");  // bits above 48 ignored
}

}  // namespace
