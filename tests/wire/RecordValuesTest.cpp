// RecordValues: the structured record values written and read back, and
// values cut short or declaring too much read within their length.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/RecordValues.h"
#include "tests/support/Datagram.h"

namespace {

using testwire::Hex;
typedef std::vector<uint8_t> Bytes;

uint32_t Size(const Bytes& b) { return static_cast<uint32_t>(b.size()); }

TEST(FieldCodecU16, LeastSignificantFirstAndBounded) {
    uint8_t buf[2];
    uint32_t pos = 0;
    WriteU16(0x0102, buf, pos);
    EXPECT_EQ(Bytes(buf, buf + 2), Hex("02 01"));
    uint32_t at = 0;
    EXPECT_EQ(ReadU16(buf, 2, at), 0x0102);
    EXPECT_EQ(at, 2u);
    at = 1;
    EXPECT_EQ(ReadU16(buf, 2, at), 0);
    EXPECT_EQ(at, 1u) << "a cut-off u16 leaves the position";
}

TEST(SettingsValueCodec, WritesTheLayoutAndReadsItBack) {
    const std::string text = "hi";
    const SettingsValue written = {
        true,
        0xFFFF0000u,
        0x0A4D0001u,
        0x0000000Au,
        reinterpret_cast<const uint8_t*>(text.data()),
        2};
    Bytes value(SettingsValueSize(written));
    uint32_t pos = 0;
    WriteSettingsValue(written, value.data(), pos);
    EXPECT_EQ(pos, Size(value));
    EXPECT_EQ(value, Hex("01 0000FFFF 01004D0A 0A000000 02 6869"));

    SettingsValue read;
    ASSERT_TRUE(ReadSettingsValue(value.data(), Size(value), read));
    EXPECT_TRUE(read.automatic);
    EXPECT_EQ(read.netmask, written.netmask);
    EXPECT_EQ(read.gateway, written.gateway);
    EXPECT_EQ(read.extraAddress, written.extraAddress);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(read.text), read.textLength),
        text);
}

struct SettingsCase {
    const char* name;
    Bytes value;
    bool complete;
    bool automatic;
    uint32_t netmask;
    uint32_t extra;
    std::string text;
};

const std::vector<SettingsCase> SettingsCases = {
    {"empty_value_not_automatic", {}, false, false, 0, 0, ""},
    {"flag_bits_beside_bit_0_ignored", Hex("FE"), false, false, 0, 0, ""},
    // A cut-off address leaves the position, so its bytes read as the text.
    {"cut_after_netmask", Hex("00 0000FFFF 0100"), false, false, 0xFFFF0000u, 0,
     std::string(1, '\0')},
    {"text_declared_too_long_reads_empty",
     Hex("00 0000FFFF 01004D0A 0A000000 05 6869"), true, false, 0xFFFF0000u, 10,
     ""},
    {"no_text_at_all", Hex("01 0000FFFF 01004D0A 0A000000"), true, true,
     0xFFFF0000u, 10, ""},
};

class SettingsValueRead : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsValueRead, ReadsWithinTheValue) {
    const SettingsCase& c = GetParam();
    SettingsValue read;
    EXPECT_EQ(ReadSettingsValue(c.value.data(), Size(c.value), read),
              c.complete);
    EXPECT_EQ(read.automatic, c.automatic);
    EXPECT_EQ(read.netmask, c.netmask);
    EXPECT_EQ(read.extraAddress, c.extra);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(
                              read.text ? read.text : c.value.data()),
                          read.textLength),
              c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsValueRead, ::testing::ValuesIn(SettingsCases),
    [](const ::testing::TestParamInfo<SettingsCase>& info) {
        return std::string(info.param.name);
    });

typedef std::vector<std::pair<std::string, uint32_t>> Entries;

// Every entry the walk gives: its name and its number field.
template <typename Walk, typename Entry, typename Number>
Entries ReadAll(const Bytes& value, Number Entry::*number) {
    Entries out;
    Walk walk(value.data(), Size(value));
    Entry e;
    while (walk.Next(e))
        out.emplace_back(std::string(value.begin() + e.nameAt,
                                     value.begin() + e.nameAt + e.nameLength),
                         e.*number);
    return out;
}

Entries ReadServices(const Bytes& value) {
    return ReadAll<ServiceListReader>(value, &ServiceEntry::value);
}

Entries ReadKnownDevices(const Bytes& value) {
    return ReadAll<KnownDevicesReader>(value, &KnownDeviceEntry::address);
}

struct ListCase {
    const char* name;
    Entries (*read)(const Bytes&);
    Bytes value;
    Entries entries;
};

const std::vector<ListCase> ListCases = {
    {"services_two_entries",
     ReadServices,
     Hex("03 776562 5000 03 766E63 0C17"),
     {{"web", 80}, {"vnc", 5900}}},
    {"services_value_bytes_cut_off",
     ReadServices,
     Hex("03 776562 5000 03 766E63 0C"),
     {{"web", 80}}},
    {"services_name_cut_short",
     ReadServices,
     Hex("03 776562 5000 09 766E63 0C17"),
     {{"web", 80}}},
    {"services_empty_name", ReadServices, Hex("00 0100"), {{"", 1}}},
    {"known_devices_two_entries",
     ReadKnownDevices,
     Hex("0B004D0A 00 0C004D0A 02 6869"),
     {{"", 0x0A4D000Bu}, {"hi", 0x0A4D000Cu}}},
    {"known_devices_name_runs_past",
     ReadKnownDevices,
     Hex("0B004D0A 00 0C004D0A 05 6869"),
     {{"", 0x0A4D000Bu}}},
    // Fewer than four bytes: the address reads as 0 and its bytes as the
    // name's length, as the device has always read them.
    {"known_devices_short_tail",
     ReadKnownDevices,
     Hex("0B004D0A 00 01 41"),
     {{"", 0x0A4D000Bu}, {"A", 0}}},
};

class ListValueRead : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListValueRead, EntriesThatFit) {
    EXPECT_EQ(GetParam().read(GetParam().value), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Values, ListValueRead, ::testing::ValuesIn(ListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ListValueWrite, EntriesReadBack) {
    Bytes services(ServiceEntrySize(3) + ServiceEntrySize(0));
    uint32_t pos = 0;
    WriteServiceEntry(reinterpret_cast<const uint8_t*>("web"), 3, 80,
                      services.data(), pos);
    WriteServiceEntry(nullptr, 0, 0xFFFF, services.data(), pos);
    EXPECT_EQ(pos, Size(services));
    EXPECT_EQ(ReadServices(services), (Entries{{"web", 80}, {"", 0xFFFF}}));

    Bytes known(KnownDeviceEntrySize(2));
    pos = 0;
    WriteKnownDeviceEntry(0x0A4D000Cu, reinterpret_cast<const uint8_t*>("hi"),
                          2, known.data(), pos);
    EXPECT_EQ(known, Hex("0C004D0A 02 6869"));
}

TEST(HardwareAddressValue, SixBytesMostSignificantFirst) {
    const NamerRecord record =
        HardwareAddressRecord(0x027700000001ull, VisibilityEveryHello);
    EXPECT_EQ(record.Type(), 33);
    EXPECT_EQ(record.Visibility(), VisibilityEveryHello);
    EXPECT_EQ(Bytes(record.Data(), record.Data() + record.Length()),
              Hex("027700000001"));
    uint64_t read = 0;
    EXPECT_TRUE(ReadHardwareAddressValue(record.Data(), 6, read));
    EXPECT_EQ(read, 0x027700000001ull);
    EXPECT_FALSE(ReadHardwareAddressValue(record.Data(), 5, read));
}

}  // namespace
