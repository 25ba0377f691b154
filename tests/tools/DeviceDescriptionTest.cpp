// What the tool makes of a device's hello: the decoded fields, the table
// row, the JSON object, and the record lines of `get`, all safe to print.
#include <gtest/gtest.h>

#include "tests/support/Datagram.h"
#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/PrintableText.h"
#include "tools/namer/peer/RecordText.h"

namespace {

using testwire::Hex;

// A short hello as a device sends it (flags 0, command 1, status 0).
const peer::Bytes HelloBytes = Hex(
    "5A594C52 04 00 01 00 45"  // "ZYLR", v4, flags 0, hello, status 0, payload 69
    "21 06 027700000001"       // 33 hardware address 02:77:00:00:00:01
    "22 04 65746830"           // 34 interface name "eth0"
    "23 04 0B004D0A"           // 35 address 10.77.0.11
    "24 0E 00 0000FFFF 01004D0A 00000000 00"  // 36 static, 255.255.0.0, gw 10.77.0.1, extra 0, ""
    "20 02 05 07"                             // 32 type 5, subtype 7
    "25 03 616263"                            // 37 "abc"
    "28 00"                                   // 40 ""
    "27 01 7A"                                // 39 "z"
    "26 02 1B41"  // 38 ESC "A": a terminal control sequence
    "2B 0D 04687474705000 037373681600");  // 43 http=80, ssh=22

// Both steps use EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
// functions returning void. The hello is described as heard from 0x0A4D000B, which is 10.77.0.11.
peer::DeviceDescription Described(const peer::Bytes& hello = HelloBytes) {
    const std::optional<peer::Message> message =
        peer::DecodeMessage(hello.data(), hello.size());
    EXPECT_TRUE(message);
    const std::optional<peer::DeviceDescription> device =
        peer::DescribeDevice(*message, 0x0A4D000Bu);
    EXPECT_TRUE(device);
    return *device;
}

TEST(DeviceDescription, KeepsAtMostTheBoundedTextsAndServices) {
    // A hello within a device's receive buffer, stuffed to cost the most:
    // long texts, a long service name and a thousand empty ones.
    peer::Bytes services = testwire::Str(std::string(500, 's'));
    // Each service is a length-prefixed name followed by a two-byte port, so "5000" is port 80, as
    // in the http=80 entry of HelloBytes. The loop then adds a thousand services with empty names,
    // giving 1001 services in all.
    testwire::Append(services, Hex("5000"));
    for (int i = 0; i < 1000; ++i) testwire::Append(services, Hex("00 5000"));
    const std::string longText(1000, 'x');
    // These are the settings fields without their text: a static flag, then the netmask, gateway
    // and extra value. The 1000-character text is appended as a length-prefixed string so that
    // cutting it can be checked separately from the fields before it.
    peer::Bytes settings = Hex("00 0000FFFF 01004D0A 00000000");
    testwire::Append(settings, testwire::Str(longText));
    const peer::Bytes hello =
        testwire::Datagram(1, 0,
                           {{33, testwire::Mac(0x027700000001ull)},
                            {34, testwire::Text(longText)},
                            {36, settings},
                            {38, testwire::Text(longText)},
                            {43, services}});
    // The stuffed hello must still fit the 8192 bytes named as a device's receive buffer. That way
    // the limits are tested against the largest hello a device could actually send.
    ASSERT_LE(hello.size(), 8192u);
    const std::optional<peer::DeviceDescription> device = Described(hello);
    // Both the interface name (record 34) and the record-38 text (texts[1]) are cut to MaxKeptText
    // characters rather than rejected.
    EXPECT_EQ(device->interfaceName, std::string(peer::MaxKeptText, 'x'));
    EXPECT_EQ(device->texts[1], std::string(peer::MaxKeptText, 'x'));
    ASSERT_TRUE(device->settings);
    // Cutting the settings text leaves the fixed fields before it intact. The wire bytes 0000FFFF
    // still read as 0xFFFF0000.
    EXPECT_EQ(device->settings->text, std::string(peer::MaxKeptText, 'x'));
    EXPECT_EQ(device->settings->netmask, 0xFFFF0000u);
    ASSERT_TRUE(device->services);
    // Of the 1001 services sent, only MaxKeptServices are kept. The first service's 500-character
    // name is cut to MaxKeptServiceName.
    EXPECT_EQ(device->services->size(), peer::MaxKeptServices);
    EXPECT_EQ(device->services->front().name,
              std::string(peer::MaxKeptServiceName, 's'));
}

TEST(DeviceDescription, DecodesEveryFieldOfAHello) {
    const peer::DeviceDescription device = Described();
    EXPECT_EQ(device.mac, 0x027700000001ull);
    EXPECT_EQ(device.interfaceName, "eth0");
    EXPECT_EQ(device.address, 0x0A4D000Bu);
    ASSERT_TRUE(device.settings);
    // A leading settings byte of 0 means static. The SettingsAutomatic record case shows that 1
    // prints as automatic.
    EXPECT_FALSE(device.settings->automatic);
    EXPECT_EQ(device.settings->netmask, 0xFFFF0000u);
    EXPECT_EQ(device.settings->gateway, 0x0A4D0001u);
    ASSERT_TRUE(device.kind);
    EXPECT_EQ(device.kind->type, 5);
    EXPECT_EQ(device.kind->subtype, 7);
    // The texts are indexed by record type minus 37, not by arrival order. HelloBytes sends record
    // 40 before record 39, yet "z" lands in texts[2] and "" in texts[3].
    EXPECT_EQ(device.texts[0], "abc");
    // The literal is split because "\x1bA" would be read as one greedy hex escape, \x1bA, instead
    // of ESC followed by 'A'.
    EXPECT_EQ(device.texts[1],
              "\x1b"
              "A");
    EXPECT_EQ(device.texts[2], "z");
    EXPECT_EQ(device.texts[3], "");
    ASSERT_TRUE(device.services);
    EXPECT_EQ(device.services->size(), 2u);
}

TEST(DeviceDescription, TableRowEscapesControlsAndMarksEmptyFields) {
    // The cells are mac, source, subnet, heard-on, name, type/subtype, texts 37 to 40, and
    // services. SUBNET and HEARD-ON are "-" because PlaceDevice was never called. The empty text
    // 40 also shows as "-", and ESC is shown as \x1b.
    EXPECT_EQ(peer::DeviceTableRow(Described()),
              (std::vector<std::string>{"02:77:00:00:00:01", "10.77.0.11", "-",
                                        "-", "eth0", "5/7", "abc", "\\x1bA",
                                        "z", "-", "http=80,ssh=22"}));
    // Each row has exactly one cell per header column, so table columns stay aligned.
    EXPECT_EQ(peer::DeviceTableRow(Described()).size(),
              peer::DeviceTableHeader().size());
}

TEST(DeviceDescription, JsonCarriesExactValuesAndNullForMissingFields) {
    const nlohmann::json json = peer::DeviceToJson(Described());
    EXPECT_EQ(json["mac"], "02:77:00:00:00:01");
    EXPECT_EQ(json["source"], "10.77.0.11");
    EXPECT_EQ(json["netmask"], "255.255.0.0");
    EXPECT_EQ(json["gateway"], "10.77.0.1");
    EXPECT_EQ(json["dhcp"], false);
    EXPECT_EQ(json["type"], 5);
    EXPECT_EQ(json["subtype"], 7);
    // The JSON value holds the raw bytes. Making them safe is left to serialisation, which the
    // JsonText cases cover.
    EXPECT_EQ(json["text38"],
              "\x1b"
              "A");  // exact; JSON escapes it itself
    EXPECT_EQ(json["text40"], "");
    EXPECT_EQ(json["services"],
              nlohmann::json::parse(
                  R"([{"name":"http","port":80},{"name":"ssh","port":22}])"));

    // Only the hardware address: every other field is null, not absent.
    const peer::Bytes bare = Hex("5A594C52 04 00 01 00 08 21 06 027700000002");
    const nlohmann::json minimal = peer::DeviceToJson(*peer::DescribeDevice(
        *peer::DecodeMessage(bare.data(), bare.size()), 1));
    // Fields the hello lacks are emitted as null, so every device object carries the same keys.
    EXPECT_TRUE(minimal["address"].is_null());
    EXPECT_TRUE(minimal["services"].is_null());
    EXPECT_TRUE(minimal["text37"].is_null());
}

TEST(DeviceDescription, NoHardwareAddressNoDevice) {
    // This hello has only an interface-name record, so DescribeDevice yields an empty optional
    // rather than a device without an address.
    const peer::Bytes bytes = Hex("5A594C52 04 00 01 00 06 22 04 65746830");
    EXPECT_FALSE(peer::DescribeDevice(
        *peer::DecodeMessage(bytes.data(), bytes.size()), 1));
}

// Where the device was heard decides the SUBNET and HEARD-ON cells: its
// address and netmask (10.77.0.11/16) against the interface's subnets.
struct PlaceCase {
    // This is also the generated test name, returned by the naming lambda of the suite.
    const char* name;
    std::vector<peer::Subnet> subnets;
    const char* subnet;        // the cell
    nlohmann::json reachable;  // the JSON field
};

class PlaceDevice : public testing::TestWithParam<PlaceCase> {};

// PlaceDevice is given index 4, which matches the only interface listed. Heard-on is therefore
// always "bench0", and only the subnet cell and the reachable field vary with the case.
TEST_P(PlaceDevice, MarksDevicesOnForeignSubnets) {
    peer::LocalInterface bench;
    bench.index = 4;
    bench.name = "bench0";
    bench.subnets = GetParam().subnets;
    peer::DeviceDescription device = Described();
    // PlaceDevice changes the description in place. It must run before DeviceTableRow and
    // DeviceToJson so that their subnet and reachable outputs reflect the interface.
    peer::PlaceDevice(device, 4, {bench});
    const std::vector<std::string> row = peer::DeviceTableRow(device);
    EXPECT_EQ(row[2], GetParam().subnet);
    EXPECT_EQ(row[3], "bench0");
    const nlohmann::json json = peer::DeviceToJson(device);
    EXPECT_EQ(json["reachable"], GetParam().reachable);
    EXPECT_EQ(json["heardOn"], "bench0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceDevice,
    testing::ValuesIn(std::vector<PlaceCase>{
        {"SameSubnet", {{0x0A4D0001u, 0xFFFF0000u}}, "ok", true},
        {"WiderHostSubnetHoldsBoth", {{0x0A4D0001u, 0xFF000000u}}, "ok", true},
        {"DeviceOutsideANarrowerHostSubnet",
         {{0x0A4D0101u, 0xFFFFFF00u}},
         "foreign",
         false},
        {"OtherSubnet", {{0xAC1F0505u, 0xFFFFFF00u}}, "foreign", false},
        {"SecondAddressFits",
         {{0xAC1F0505u, 0xFFFFFF00u}, {0x0A4D0001u, 0xFFFF0000u}},
         "ok",
         true},
        {"InterfaceWithoutAddress", {}, "foreign", false},
    }),
    [](const testing::TestParamInfo<PlaceCase>& info) {
        return info.param.name;
    });

TEST(PlaceDevice, HostWithinTheDevicesSubnetButNotTheReverseIsForeign) {
    // Host 10.77.0.1/16 holds the device 10.77.0.11, and the device's /28
    // (10.77.0.0 to .15) holds the host; its /29 (.8 to .15) does not, so
    // the device could not answer directly.
    peer::LocalInterface host;
    host.index = 2;
    host.subnets = {{0x0A4D0001u, 0xFFFF0000u}};
    EXPECT_TRUE(peer::FitsInterface(0x0A4D000Bu, 0xFFFFFFF0u, host));
    EXPECT_FALSE(peer::FitsInterface(0x0A4D000Bu, 0xFFFFFFF8u, host));
    EXPECT_TRUE(peer::FitsInterface(0x0A4D000Bu, std::nullopt, host));
    EXPECT_FALSE(peer::FitsInterface(0, std::nullopt, host));
}

// JSON output is ASCII: nothing a device sends reaches a terminal as a
// control (C0, DEL, C1) or a bidirectional override.
struct JsonCase {
    const char* name;
    std::string raw;
    const char* json;
};

class JsonText : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonText, EscapesEverythingOutsidePrintableAscii) {
    // The expected strings include the surrounding quotes, because JsonText serialises a whole
    // JSON value.
    EXPECT_EQ(peer::JsonText(nlohmann::json(GetParam().raw)), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonText,
                         testing::ValuesIn(std::vector<JsonCase>{
                             {"Plain", "lab-model 1", "\"lab-model 1\""},
                             {"Escape", "\x1b[2J", "\"\\u001b[2J\""},
                             {"Delete", "a\x7f", "\"a\\u007f\""},
                             {"C1Control",
                              "a\xc2\x9b"
                              "b",
                              "\"a\\u009bb\""},
                             {"RightToLeftOverride",
                              "x\xe2\x80\xae"
                              "y",
                              "\"x\\u202ey\""},
                             {"InvalidUtf8",
                              "a\xff"
                              "b",
                              "\"a\\ufffdb\""},
                         }),
                         [](const testing::TestParamInfo<JsonCase>& info) {
                             return info.param.name;
                         });

TEST(PrintableText, EscapesEverythingATerminalCouldActOn) {
    EXPECT_EQ(peer::PrintableText("plain text 1-2_3"), "plain text 1-2_3");
    // The explicit length of 10 keeps every byte, including 0x9b and 0xff. The control characters
    // and every byte from 0x7f up become lowercase \xNN, and the backslash is doubled so an escape
    // in the output cannot be confused with a literal one.
    EXPECT_EQ(peer::PrintableText(std::string("\x1b[2J\r\n\x7f\x9b\xff\\", 10)),
              "\\x1b[2J\\x0d\\x0a\\x7f\\x9b\\xff\\\\");
    // The length of 3 keeps the embedded NUL, which a C string would end at.
    EXPECT_EQ(peer::PrintableText(std::string("a\0b", 3)), "a\\x00b");
    // QuotedText wraps the escaped text in double quotes and escapes the inner quotes, which is
    // the form used for name and text record lines.
    EXPECT_EQ(peer::QuotedText("say \"hi\""), "\"say \\\"hi\\\"\"");
}

struct LineCase {
    const char* name;
    uint8_t type;
    const char* hex;
    const char* line;
};

class RecordLines : public testing::TestWithParam<LineCase> {};

TEST_P(RecordLines, DecodedByType) {
    // A record line is chosen by the record's type byte and then checked against the length that
    // type expects.
    EXPECT_EQ(peer::RecordLine(
                  peer::WireRecord{GetParam().type, Hex(GetParam().hex)}),
              GetParam().line);
}

// Wrong lengths print "malformed" followed by spaced lowercase hex. Type 2 credentials are never
// printed. An unknown type dumps its bytes, or "(empty)" if it has none, and an empty service list
// prints "(none)".
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordLines,
    testing::ValuesIn(std::vector<LineCase>{
        {"DeviceType", 32, "0507", "type: 5/7"},
        {"DeviceTypeOneByte", 32, "05", "type: malformed: 05"},
        {"HardwareAddress", 33, "027700000001", "mac: 02:77:00:00:00:01"},
        {"Name", 34, "65746830", "name: \"eth0\""},
        {"Address", 35, "0B004D0A", "address: 10.77.0.11"},
        {"AddressTooLong", 35, "0B004D0A00",
         "address: malformed: 0b 00 4d 0a 00"},
        {"SettingsStatic", 36, "00 0000FFFF 01004D0A 00000000 03 6C6162",
         "settings: static netmask 255.255.0.0 gateway 10.77.0.1 extra 0.0.0.0 "
         "text \"lab\""},
        {"SettingsAutomatic", 36, "01 00000000 00000000 00000000 00",
         "settings: automatic netmask 0.0.0.0 gateway 0.0.0.0 extra 0.0.0.0 "
         "text \"\""},
        {"SettingsShort", 36, "01", "settings: malformed: 01"},
        {"TextWithControl", 40, "410A42", "text40: \"A\\x0aB\""},
        {"Services", 43, "04687474705000", "services: http=80"},
        {"NoServices", 43, "", "services: (none)"},
        {"Credentials", 2, "0161 0162", "credentials: (not shown)"},
        {"Unassigned", 99, "0102FF", "record 99: 01 02 ff"},
        {"UnassignedEmpty", 99, "", "record 99: (empty)"},
    }),
    [](const testing::TestParamInfo<LineCase>& info) {
        return info.param.name;
    });

}  // namespace
