// Text forms of IPv4 and hardware addresses: what is accepted, what is
// refused, and that printing gives back what parsing took.
#include <gtest/gtest.h>

#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/AddressText.h"

namespace {

using peer::FormatIpv4;
using peer::FormatMac;
using peer::ParseIpv4;
using peer::ParseMac;

// One row of the IPv4 table: the name the test is reported under, the text given to ParseIpv4,
// whether it must be accepted, and the value it must give. `value` is only read when `valid` is
// true.
struct Ipv4Case {
    const char* name;
    const char* text;
    bool valid;
    uint32_t value;
};

// Each Ipv4Case in the table below becomes its own test, named by the lambda at the end of the
// instantiation.
class Ipv4Text : public testing::TestWithParam<Ipv4Case> {};

TEST_P(Ipv4Text, ParsesOrRefuses) {
    const Ipv4Case& c = GetParam();
    const std::optional<uint32_t> parsed = ParseIpv4(c.text);
    // ASSERT ends the test at once when acceptance differs from the table, so the `*parsed` reads
    // below never touch an empty optional.
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(*parsed, c.value);
        // Round trip: every accepted text in the table must be written exactly as FormatIpv4
        // prints it. A valid case added in another spelling would fail here even if it parses to
        // the right value.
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
        // The name field becomes the gtest name, so it must be made of letters and digits only and
        // be unique in the table.
        return info.param.name;
    });

// Same layout as Ipv4Case. The 48-bit hardware address is held in the low bits of a 64-bit value.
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
        // There is no round-trip check for MACs, because accepted forms such as dashes, upper case
        // or dotted groups print differently. The printed form is checked by its own test below.
        EXPECT_EQ(*parsed, c.value);
    }
}

// Accepted forms are six two-digit octets all joined by ':' or all by '-', twelve bare hex digits,
// or three dot-separated groups of four. Case does not matter, so "0277.aBcD.0009" reads as
// 0x0277ABCD0009. Mixing separators, a non-hex digit, a wrong digit count, a misplaced group or a
// "0x" prefix is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacText,
    testing::ValuesIn(std::vector<MacCase>{
        {"Colons", "00:11:22:33:44:55", true, 0x001122334455ull},
        {"UpperCaseDashes", "AA-BB-CC-DD-EE-FF", true, 0xAABBCCDDEEFFull},
        {"MixedSeparators", "00:11-22:33:44:55", false, 0},
        {"NotHex", "00:11:22:33:44:5g", false, 0},
        {"FiveOctets", "00:11:22:33:44", false, 0},
        {"SingleDigitOctet", "0:11:22:33:44:555", false, 0},
        {"NoSeparators", "001122334455", true, 0x001122334455ull},
        {"DotsOfFourAnyCase", "0277.aBcD.0009", true, 0x0277ABCD0009ull},
        {"ElevenDigits", "00112233445", false, 0},
        {"ThirteenDigits", "0011223344556", false, 0},
        {"DotsOfTwo", "02.77.00.00.00.09", false, 0},
        {"DotsMisplaced", "027.70000.0009", false, 0},
        {"ColonsOfFour", "0277:0000:0009", false, 0},
        {"HexPrefix", "0x0277000009", false, 0},
    }),
    [](const testing::TestParamInfo<MacCase>& info) {
        return info.param.name;
    });

TEST(MacText, PrintsLowerCaseWithColonsMostSignificantFirst) {
    // Each octet prints as two lower-case digits, top octet first, so 0x0F at the end shows as
    // "0f".
    EXPECT_EQ(FormatMac(0xAABBCCDDEE0Full), "aa:bb:cc:dd:ee:0f");
    EXPECT_EQ(FormatMac(0xFFFF000000000001ull),
              "00:00:00:00:00:01");  // bits above 48 ignored
}

// What a technician types for an address or a netmask: the value read, or
// a refusal that names the text and the forms taken.
struct TypedCase {
    const char* name;
    bool netmaskOption;  // read as --netmask, else as --address
    const char* text;
    std::optional<uint32_t> address;  // nothing: refused; 0 for a netmask
    // Stays empty both on refusal and when an address is given without a prefix length.
    std::optional<uint32_t> netmask;
};

class TypedAddress : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedAddress, ReadOrRefusedWithTheFormsExpected) {
    const TypedCase& c = GetParam();
    std::string problem;
    std::optional<uint32_t> address, netmask;
    if (c.netmaskOption) {
        netmask = peer::ReadNetmask(c.text, problem);
        address = netmask ? std::optional<uint32_t>(0) : std::nullopt;
    } else if (const auto read = peer::ReadAddress(c.text, problem)) {
        address = read->address;
        netmask = read->netmask;
    }
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(netmask, c.netmask);
    // On refusal, rfind(text, 0) == 0 checks that the message begins with the typed text. The
    // message must also show a sample of the forms taken, and that sample differs for a netmask
    // and an address.
    if (!c.address) {
        EXPECT_EQ(problem.rfind(c.text, 0), 0u) << problem;
        EXPECT_NE(problem.find(c.netmaskOption ? "255.255.255.0 or"
                                               : "172.31.5.50/24"),
                  std::string::npos)
            << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedAddress,
    testing::ValuesIn(std::vector<TypedCase>{
        {"Plain", false, "172.31.5.50", 0xAC1F0532u, std::nullopt},
        {"Cidr", false, "172.31.5.50/24", 0xAC1F0532u, 0xFFFFFF00u},
        {"CidrZero", false, "10.0.0.1/0", 0x0A000001u, 0u},
        {"CidrHost", false, "10.0.0.1/32", 0x0A000001u, 0xFFFFFFFFu},
        {"CidrTooLong", false, "10.0.0.1/33", std::nullopt, std::nullopt},
        {"CidrEmpty", false, "10.0.0.1/", std::nullopt, std::nullopt},
        {"CidrDottedMask", false, "10.0.0.1/255.0.0.0", std::nullopt,
         std::nullopt},
        {"CidrBadAddress", false, "10.0.0.256/8", std::nullopt, std::nullopt},
        {"NotAnAddress", false, "router", std::nullopt, std::nullopt},
        {"MaskDotted", true, "255.255.255.0", 0, 0xFFFFFF00u},
        {"MaskLength", true, "24", 0, 0xFFFFFF00u},
        {"MaskLengthSlash", true, "/16", 0, 0xFFFF0000u},
        {"MaskLengthZero", true, "0", 0, 0u},
        {"MaskLength32", true, "32", 0, 0xFFFFFFFFu},
        {"MaskLength33", true, "33", std::nullopt, std::nullopt},
        {"MaskLengthLeadingZero", true, "024", std::nullopt, std::nullopt},
        {"MaskNegative", true, "-8", std::nullopt, std::nullopt},
        {"MaskWord", true, "class-c", std::nullopt, std::nullopt},
    }),
    [](const testing::TestParamInfo<TypedCase>& info) {
        // The gtest name comes from the case's name field.
        return info.param.name;
    });

TEST(TypedAddress, MacRefusalNamesTheFormsTaken) {
    std::string problem;
    // ReadMac is falsy on refusal. Its message is compared whole, listing all four accepted
    // spellings.
    EXPECT_FALSE(peer::ReadMac("02:77:00:00:00", problem));
    EXPECT_EQ(problem,
              "02:77:00:00:00 is not a hardware address: give six hex "
              "octets, e.g. 02:77:00:00:00:09, 02-77-00-00-00-09, "
              "027700000009 or 0277.0000.0009");
}

// JoinNetmask merges the mask derived from an address prefix with a separately given netmask. It
// fills an empty netmask, accepts an equal one, refuses a different one, and returns the result as
// a bool with the reason in problem.
TEST(TypedAddress, PrefixAndNetmaskJoinWhenTheyAgree) {
    std::string problem;
    const peer::AddressWithMask cidr{0xAC1F0532u, 0xFFFFFF00u};
    std::optional<uint32_t> netmask;
    // The netmask starts empty, so the prefix's mask is copied into it.
    EXPECT_TRUE(peer::JoinNetmask(cidr, netmask, problem));
    EXPECT_EQ(netmask, 0xFFFFFF00u);
    EXPECT_TRUE(peer::JoinNetmask(cidr, netmask, problem));  // alike
    netmask = 0xFFFF0000u;
    // 0xFFFF0000 against the /24 mask 0xFFFFFF00 differs, so it is refused. The message shows both
    // masks in dotted form.
    EXPECT_FALSE(peer::JoinNetmask(cidr, netmask, problem));
    EXPECT_EQ(problem,
              "the prefix of the address 172.31.5.50 gives netmask "
              "255.255.255.0, the netmask given is 255.255.0.0: give one of "
              "them, or both alike");
    netmask = 0xFFFF0000u;  // an address without prefix leaves it
    // With no netmask on the address side, the given one is kept unchanged and the call succeeds.
    EXPECT_TRUE(
        peer::JoinNetmask({0xAC1F0532u, std::nullopt}, netmask, problem));
    EXPECT_EQ(netmask, 0xFFFF0000u);
}

}  // namespace
