// Record values as the peer writes and reads them: exact bytes of what it
// sends, bounded decoding of what devices send.
#include <gtest/gtest.h>

#include "namer/wire/Scramble.h"
#include "tests/support/Datagram.h"
#include "tools/namer/peer/RecordValues.h"

namespace {

using testwire::Hex;

// The flag byte is 0 for a static address and 1 for automatic. Each address takes four bytes,
// least significant first. The text is preceded by a one-byte length.
TEST(NetworkSettingsValue, EncodesFlagThreeAddressesAndText) {
    peer::NetworkSettings settings;
    settings.netmask = 0xFFFF0000u;  // 255.255.0.0
    settings.gateway = 0x0A4D0001u;  // 10.77.0.1
    settings.extra = 0;
    settings.text = "lab";
    EXPECT_EQ(peer::EncodeNetworkSettings(settings),
              Hex("00"            // flag byte: static address
                  "0000FFFF"      // netmask, least significant byte first
                  "01004D0A"      // gateway
                  "00000000"      // extra address
                  "03 6C6162"));  // string "lab"
    settings.automatic = true;
    EXPECT_EQ(peer::EncodeNetworkSettings(settings)[0], 1);
}

// A text length past the end yields an empty text, not a failure. Fewer than 13 bytes before the
// text yields nothing at all.
TEST(NetworkSettingsValue, DecodesWithinTheValueOnly) {
    const std::optional<peer::NetworkSettings> full =
        peer::DecodeNetworkSettings(
            Hex("03 0000FFFF 01004D0A 0A000000 02 6869"));
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->automatic);  // bit 0 of 03
    EXPECT_EQ(full->netmask, 0xFFFF0000u);
    EXPECT_EQ(full->gateway, 0x0A4D0001u);
    EXPECT_EQ(full->extra, 0x0Au);
    EXPECT_EQ(full->text, "hi");

    // Text length 5 with two bytes left: the text reads as empty.
    const std::optional<peer::NetworkSettings> cut =
        peer::DecodeNetworkSettings(
            Hex("00 0000FFFF 01004D0A 00000000 05 6869"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text, "");
    // Twelve bytes cannot hold the flag and three addresses.
    EXPECT_FALSE(
        peer::DecodeNetworkSettings(Hex("00 0000FFFF 01004D0A 000000")));
}

struct ServicesCase {
    const char* name;
    const char* hex;
    std::vector<std::pair<std::string, uint16_t>> expected;
};

class ServicesValue : public testing::TestWithParam<ServicesCase> {};

// Each entry is a one-byte name length, the name, and a two-byte port, least significant first
// ("5000" is 80). Decoding stops at the first entry that does not fit and keeps the entries before
// it.
TEST_P(ServicesValue, DecodesEntriesThatFit) {
    std::vector<std::pair<std::string, uint16_t>> got;
    for (const peer::Service& s : peer::DecodeServices(Hex(GetParam().hex)))
        got.emplace_back(s.name, s.port);
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServicesValue,
    testing::ValuesIn(std::vector<ServicesCase>{
        {"Empty", "", {}},
        {"TwoEntries",
         "04 68747470 5000  03 737368 1600",
         {{"http", 80}, {"ssh", 22}}},
        {"EmptyName", "00 BB01", {{"", 443}}},
        {"ValueCutShort", "04 68747470 5000  03 737368 16", {{"http", 80}}},
        {"NameRunsPastEnd", "04 68747470 5000  09 737368", {{"http", 80}}},
        {"NameWithoutValue", "03 616263", {}},
    }),
    [](const testing::TestParamInfo<ServicesCase>& info) {
        return info.param.name;
    });

// An empty list encodes to no bytes, not to a count or terminator.
TEST(KnownDevicesValue, OneAddressAndEmptyNamePerDevice) {
    EXPECT_EQ(peer::EncodeKnownDevices({0x0A4D000Au, 0x0A4D000Bu}),
              Hex("0A004D0A 00"     // 10.77.0.10, name ""
                  "0B004D0A 00"));  // 10.77.0.11, name ""
    EXPECT_TRUE(peer::EncodeKnownDevices({}).empty());
}

// The hardware address needs six bytes, read most significant first. DecodeU32 reads four bytes,
// least significant first. Shorter inputs, and the single byte 05, decode as nothing.
TEST(FixedValues, ShortValuesDecodeAsNothing) {
    EXPECT_EQ(peer::DecodeHwAddress(Hex("027700000001")), 0x027700000001ull);
    EXPECT_FALSE(peer::DecodeHwAddress(Hex("0277000000")));
    EXPECT_EQ(peer::DecodeU32(Hex("0B004D0A")), 0x0A4D000Bu);
    EXPECT_FALSE(peer::DecodeU32(Hex("0B004D")));
    EXPECT_FALSE(peer::DecodeDeviceKind(Hex("05")));
}

// The two scrambled strings of a credentials record, descrambled as the
// device does.
std::pair<std::string, std::string> ReadBack(const peer::Bytes& value,
                                             char& firstSeed) {
    size_t pos = 0;
    std::string texts[2];
    for (std::string& text : texts) {
        const size_t n = value.at(pos++);
        const std::string scrambled(value.begin() + static_cast<long>(pos),
                                    value.begin() + static_cast<long>(pos + n));
        pos += n;
        // The first scrambled byte is the seed character that Descramble works from.
        firstSeed = scrambled.empty() ? 0 : scrambled[0];
        char plain[128];
        Descramble(scrambled.c_str(), plain, sizeof plain);
        text = plain;
    }
    // The two strings must fill the value exactly, with no trailing bytes.
    EXPECT_EQ(pos, value.size());
    return {texts[0], texts[1]};
}

TEST(CredentialsValue, DeviceReadsBackTheTextsForEveryClockValue) {
    // Clocks 0 to 129 wrap modulo 64 twice. For example, 64 and 65 both map to seed 1: 64 because
    // a remainder of 0 is replaced, and 65 as 65 % 64.
    for (uint64_t clock = 0; clock < 130; ++clock) {
        char seedChar = 0;
        const auto texts = ReadBack(
            peer::EncodeCredentials("admin", "s3cr-t_X!", clock), seedChar);
        EXPECT_EQ(texts.first, "admin") << "clock " << clock;
        EXPECT_EQ(texts.second, "s3cr-t_X!") << "clock " << clock;
        // The seed is the clock modulo 64, never 0 (which would read as 'a').
        const uint64_t seed = clock % 64 == 0 ? 1 : clock % 64;
        EXPECT_EQ(seedChar, ScrambleAlphabet[seed]) << "clock " << clock;
    }
}

}  // namespace
