// `apply --range`: which devices get which addresses, what is skipped
// (held, answering ARP, this host's, a subnet's edges), what a second run
// keeps, and which interface's devices a range serves.
#include <gtest/gtest.h>

#include <map>

#include "tools/namer/peer/AddressRange.h"
#include "tools/namer/peer/AddressText.h"

namespace {

// Takes the parsed value directly; every text passed here is a literal dotted quad written out in
// these tests.
uint32_t Ip(const char* text) { return *peer::ParseIpv4(text); }

// Every device is of kind {5, subtype}, so a case selects devices by subtype alone; heardOn
// defaults to eth0, and a null heardOn leaves the field unset.
peer::DeviceDescription Device(uint64_t mac, uint32_t address, uint8_t subtype,
                               const char* heardOn = "eth0") {
    peer::DeviceDescription device;
    device.mac = mac;
    device.address = address;
    device.kind = peer::DeviceKind{5, subtype};
    if (heardOn) device.heardOn = heardOn;
    return device;
}

// eth0 holds 10.1.2.0/24 with the peer at 10.1.2.57; eth1 is 10.9.0.1/16.
std::vector<peer::LocalInterface> Interfaces() {
    return {{2, "eth0", true, true, {{Ip("10.1.2.57"), Ip("255.255.255.0")}}},
            {3, "eth1", true, true, {{Ip("10.9.0.1"), Ip("255.255.0.0")}}}};
}

// One PlanRange scenario: the range text, the kind filter (nullopt matches every device), the
// addresses for which the probe reports an outside answerer, and whether the probe itself fails.
struct RangeCase {
    const char* name;
    const char* range;
    std::optional<peer::DeviceKind> match;
    std::vector<uint32_t> answeringArp;
    bool probeFails;
    std::vector<std::string>
        expected;  // per matching device by MAC: address or "invalid: ..."
};

class Ranges : public testing::TestWithParam<RangeCase> {};

// Rows come out ordered by MAC, not in listing order: with the subtype-1 filter they are 0x0201,
// 0x0202, 0x0203 and 0x0204, and with no filter 0x0299 comes fifth.
TEST_P(Ranges, AssignsFreeAddressesByHardwareAddress) {
    const RangeCase& c = GetParam();
    // Listed out of order; 10.1.2.51 is held by a device that does not match.
    const std::vector<peer::DeviceDescription> devices = {
        Device(0x0203, Ip("192.168.0.3"), 1),
        Device(0x0201, Ip("192.168.0.1"), 1),
        Device(0x0299, Ip("10.1.2.51"), 2),
        Device(0x0202, Ip("192.168.0.2"), 1),
        Device(0x0204, Ip("10.1.2.55"), 1),  // already in the range: keeps it
    };
    peer::RangeRequest request;
    // Every case's range text parses, so the optional is dereferenced directly.
    request.range = *peer::ParseAddressRange(c.range);
    // A /24 like eth0's, so in 10.1.2.x the .0 and .255 addresses are the subnet's edges that the
    // cases expect to be skipped.
    request.netmask = Ip("255.255.255.0");
    request.match = c.match;
    std::vector<uint32_t> probed;
    int rounds = 0;
    // Stands in for the ARP probe: it checks that each target is on eth0 and records it, then
    // reports either a failure with a reason or a success, naming a stranger's MAC as the answerer
    // for the case's answeringArp addresses.
    const peer::AddressProbe probe =
        [&](const std::vector<peer::ProbeTarget>& targets) {
            ++rounds;
            std::vector<peer::ProbeResult> results;
            for (const peer::ProbeTarget& target : targets) {
                EXPECT_EQ(target.interfaceName, "eth0");
                probed.push_back(target.address);
                peer::ProbeResult result;
                result.probed = !c.probeFails;
                if (c.probeFails) result.why = "needs CAP_NET_RAW";
                if (std::count(c.answeringArp.begin(), c.answeringArp.end(),
                               target.address))
                    result.answeredBy = {0x02AA00000009ull};
                results.push_back(result);
            }
            return results;
        };
    std::vector<peer::PlanRow> rows;
    std::string error;
    ASSERT_TRUE(
        peer::PlanRange(request, devices, Interfaces(), probe, rows, error))
        << error;
    std::vector<std::string> got;
    // Each row carries either a refusal reason or an assigned address; both become text, so one
    // vector comparison checks the whole plan.
    for (const peer::PlanRow& row : rows)
        got.push_back(row.invalid ? "invalid: " + *row.invalid
                                  : peer::FormatIpv4(*row.address));
    EXPECT_EQ(got, c.expected);
    // PlanRange must gather every candidate into a single probe call; zero calls are also
    // accepted, for a plan that needs no probing.
    EXPECT_LE(rounds, 1);
    // Whatever was probed, no address that must be skipped beforehand may appear: the held .51,
    // the host's .57, or either edge of the /24.
    for (uint32_t address : probed) {
        EXPECT_NE(address, Ip("10.1.2.51"));  // held: never probed
        EXPECT_NE(address, Ip("10.1.2.57"));  // this host's
        EXPECT_NE(address & 0xFF, 0u);        // the network address
        EXPECT_NE(address & 0xFF, 255u);      // the broadcast address
    }
}

// Matches the four subtype-1 devices and leaves out 0x0299, which is subtype 2.
const std::optional<peer::DeviceKind> Type5Sub1 = peer::DeviceKind{5, 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, Ranges,
    testing::ValuesIn(std::vector<RangeCase>{
        {"SkipsHeldAndAnsweringAddresses",
         "10.1.2.50-10.1.2.60",
         Type5Sub1,
         {Ip("10.1.2.52")},
         false,
         {"10.1.2.50", "10.1.2.53", "10.1.2.54", "10.1.2.55"}},
        {"SkipsTheNetworkAddress",
         "10.1.2.0-10.1.2.2",
         std::nullopt,
         {},
         false,
         {"10.1.2.1", "10.1.2.2",
          "invalid: no free address left in 10.1.2.0-10.1.2.2",
          "invalid: no free address left in 10.1.2.0-10.1.2.2",
          "invalid: no free address left in 10.1.2.0-10.1.2.2"}},
        {"SkipsTheBroadcastAddress",
         "10.1.2.253-10.1.2.255",
         Type5Sub1,
         {},
         false,
         {"10.1.2.253", "10.1.2.254",
          "invalid: no free address left in 10.1.2.253-10.1.2.255",
          "invalid: no free address left in 10.1.2.253-10.1.2.255"}},
        {"SkipsThisHost",
         "10.1.2.56-10.1.2.60",
         Type5Sub1,
         {},
         false,
         {"10.1.2.56", "10.1.2.58", "10.1.2.59", "10.1.2.60"}},
        {"HeldByTheMatchingDeviceItself",
         "10.1.2.50-10.1.2.51",
         peer::DeviceKind{5, 2},
         {},
         false,
         {"10.1.2.51"}},
        {"NoFreeAddressLeft",
         "10.1.2.50-10.1.2.50",
         std::nullopt,
         {Ip("10.1.2.50")},
         false,
         {"invalid: no free address left in 10.1.2.50-10.1.2.50",
          "invalid: no free address left in 10.1.2.50-10.1.2.50",
          "invalid: no free address left in 10.1.2.50-10.1.2.50",
          "invalid: no free address left in 10.1.2.50-10.1.2.50",
          "invalid: no free address left in 10.1.2.50-10.1.2.50"}},
        {"ProbeCannotRun",
         "10.1.2.60-10.1.2.70",
         Type5Sub1,
         {},
         true,
         {"invalid: 10.1.2.60 could not be probed for ARP answers on eth0: "
          "needs CAP_NET_RAW; an address not probed is not given",
          "invalid: 10.1.2.60 could not be probed for ARP answers on eth0: "
          "needs CAP_NET_RAW; an address not probed is not given",
          "invalid: 10.1.2.60 could not be probed for ARP answers on eth0: "
          "needs CAP_NET_RAW; an address not probed is not given",
          "invalid: 10.1.2.60 could not be probed for ARP answers on eth0: "
          "needs CAP_NET_RAW; an address not probed is not given"}},
    }),
    [](const testing::TestParamInfo<RangeCase>& info) {
        // Case names become the test names, so each must be unique and made only of letters,
        // digits and underscores, as gtest requires.
        return info.param.name;
    });

// One scenario for choosing the interface whose heard devices a range serves.
struct LinkCase {
    const char* name;
    const char* range;
    std::vector<const char*> selected;  // empty: every interface
    const char* error;                  // or null
    std::vector<uint64_t> rows;         // the devices given a row
};

class RangeLinks : public testing::TestWithParam<LinkCase> {};

// 0x0201 was heard on eth0, and 0x0202 and 0x0203 on eth1; a range inside one interface's subnet
// serves only that interface's devices, and a range in neither subnet needs --interface.
TEST_P(RangeLinks, ServesTheDevicesOfOneInterface) {
    const LinkCase& c = GetParam();
    const std::vector<peer::DeviceDescription> devices = {
        Device(0x0201, Ip("192.168.0.1"), 1, "eth0"),
        Device(0x0202, Ip("192.168.0.2"), 1, "eth1"),
        Device(0x0203, Ip("192.168.0.3"), 1, "eth1"),
    };
    std::vector<peer::LocalInterface> interfaces = Interfaces();
    // An interface counts as selected when the case lists none or lists its name; std::count
    // compares each listed name with the interface's name.
    for (peer::LocalInterface& local : interfaces)
        local.selected =
            c.selected.empty() ||
            std::count(c.selected.begin(), c.selected.end(), local.name);
    peer::RangeRequest request;
    request.range = *peer::ParseAddressRange(c.range);
    request.netmask = Ip("255.255.255.0");
    std::vector<peer::PlanRow> rows;
    std::string error;
    // The probe reports every target as probed with no answerer, so every candidate is free and
    // only the choice of devices is under test.
    const bool planned = peer::PlanRange(
        request, devices, interfaces,
        [](const std::vector<peer::ProbeTarget>& targets) {
            return std::vector<peer::ProbeResult>(
                targets.size(), peer::ProbeResult{true, {}, ""});
        },
        rows, error);
    // A refused plan is checked only by its exact message.
    if (c.error) {
        EXPECT_FALSE(planned);
        EXPECT_EQ(error, c.error);
        return;
    }
    ASSERT_TRUE(planned) << error;
    std::vector<uint64_t> got;
    for (const peer::PlanRow& row : rows) got.push_back(row.mac);
    EXPECT_EQ(got, c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeLinks,
    testing::ValuesIn(std::vector<LinkCase>{
        {"DevicesOnTwoLansRefused",
         "172.31.5.20-172.31.5.40",
         {},
         "the devices for 172.31.5.20-172.31.5.40 were heard on eth0 (1 "
         "device), eth1 (2 devices), and no interface's subnet holds the "
         "range: give --interface to choose one",
         {}},
        {"TheInterfaceHoldingTheRange",
         "10.1.2.20-10.1.2.40",
         {},
         nullptr,
         {0x0201}},
        {"TheOtherInterfaceHoldingTheRange",
         "10.9.3.20-10.9.3.40",
         {},
         nullptr,
         {0x0202, 0x0203}},
        {"ChosenByInterface",
         "172.31.5.20-172.31.5.40",
         {"eth1"},
         nullptr,
         {0x0202, 0x0203}},
    }),
    [](const testing::TestParamInfo<LinkCase>& info) {
        return info.param.name;
    });

// The three forms of a range and their refusals, each of which names the
// text and says what was wrong.
struct RangeTextCase {
    const char* name;
    const char* text;
    const char* first;  // null: refused
    const char* last;
    const char* problem;  // part of the refusal
};

class RangeTexts : public testing::TestWithParam<RangeTextCase> {};

// Accepted texts are checked by their first and last address; refused ones by two parts of the
// message.
TEST_P(RangeTexts, ParsedOrRefusedWithAReason) {
    const RangeTextCase& c = GetParam();
    std::string problem;
    const std::optional<peer::AddressRange> range =
        peer::ParseAddressRange(c.text, &problem);
    if (c.first) {
        ASSERT_TRUE(range) << problem;
        EXPECT_EQ(range->first, Ip(c.first));
        EXPECT_EQ(range->last, Ip(c.last));
        return;
    }
    EXPECT_FALSE(range);
    // rfind from position 0 can match only at the start, so this checks that the refusal begins
    // with the text that was given.
    EXPECT_EQ(problem.rfind(c.text, 0), 0u) << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
}

// The hint expected when a text matches none of the accepted forms.
const char* const Forms = "give FIRST-LAST (172.31.5.100-172.31.5.109)";

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTexts,
    testing::ValuesIn(std::vector<RangeTextCase>{
        {"Full", "10.1.2.50-10.1.2.99", "10.1.2.50", "10.1.2.99", nullptr},
        {"OneAddress", "10.1.2.50-10.1.2.50", "10.1.2.50", "10.1.2.50",
         nullptr},
        {"AcrossOctets", "10.1.2.250-10.1.3.5", "10.1.2.250", "10.1.3.5",
         nullptr},
        {"LastOctet", "172.31.5.100-109", "172.31.5.100", "172.31.5.109",
         nullptr},
        {"Subnet", "172.31.5.96/28", "172.31.5.97", "172.31.5.110", nullptr},
        {"SubnetOf30", "172.31.5.96/30", "172.31.5.97", "172.31.5.98", nullptr},
        {"LargestSubnet", "10.1.0.0/16", "10.1.0.1", "10.1.255.254", nullptr},
        {"Reversed", "10.1.2.99-10.1.2.50", nullptr, nullptr,
         "the last address comes before the first"},
        {"LastOctetBelowFirst", "172.31.5.100-99", nullptr, nullptr,
         "the last address comes before the first"},
        {"LastOctetAbove255", "172.31.5.100-256", nullptr, nullptr, Forms},
        {"OneAddressAlone", "10.1.2.50", nullptr, nullptr, Forms},
        {"TooMany", "10.0.0.0-10.1.0.0", nullptr, nullptr,
         "holds 65537 addresses; a range takes at most 65536"},
        {"SubnetTooLarge", "10.0.0.0/15", nullptr, nullptr,
         "holds 131070 addresses"},
        {"SubnetNotAtItsStart", "172.31.5.100/28", nullptr, nullptr,
         "172.31.5.100 is not where a /28 starts; that subnet is "
         "172.31.5.96/28"},
        {"SubnetWithoutHosts", "172.31.5.96/31", nullptr, nullptr,
         "holds no host addresses"},
        {"SubnetBadLength", "172.31.5.96/33", nullptr, nullptr, Forms},
        {"Words", "first-last", nullptr, nullptr, Forms},
    }),
    [](const testing::TestParamInfo<RangeTextCase>& info) {
        return info.param.name;
    });

}  // namespace
