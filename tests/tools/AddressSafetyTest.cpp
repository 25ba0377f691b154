// The addresses a peer never gives a device, whoever asks (set-ip, a plan,
// a range): this host's, another device's, one given twice, one that
// answers ARP, one that cannot be probed; and what is left alone.
#include <gtest/gtest.h>

#include <map>

#include "tools/namer/peer/AddressSafety.h"
#include "tools/namer/peer/AddressText.h"

namespace {

// Takes the parsed value directly; only literal dotted quads are passed.
uint32_t Ip(const char* text) { return *peer::ParseIpv4(text); }

// Dev1 and Dev2 are the two devices below; Stranger belongs to no listed device and serves as an
// outside ARP answerer. Refusals print MACs as colon-separated lowercase hex, e.g.
// 02:77:00:00:00:02 for Dev2.
constexpr uint64_t Dev1 = 0x027700000001ull;
constexpr uint64_t Dev2 = 0x027700000002ull;
constexpr uint64_t Stranger = 0x02AA00000009ull;

// A peer on two links: eth0 172.31.5.5/24, eth1 10.77.200.1/24.
std::vector<peer::LocalInterface> Interfaces() {
    peer::LocalInterface eth0{
        2, "eth0", true, true, {{Ip("172.31.5.5"), Ip("255.255.255.0")}}};
    peer::LocalInterface eth1{
        3, "eth1", true, true, {{Ip("10.77.200.1"), Ip("255.255.255.0")}}};
    return {eth0, eth1};
}

// Every device is heard on eth0, so every probe target is expected there.
peer::DeviceDescription Device(uint64_t mac, const char* address) {
    peer::DeviceDescription device;
    device.mac = mac;
    device.address = Ip(address);
    device.heardOn = "eth0";
    return device;
}

// One call of AddressProblems: the addresses requested, the probe's answerers per address, an
// optional probe failure, a part expected in each problem, and the number of targets probed.
struct SafetyCase {
    const char* name;
    std::vector<const char*> addresses;  // given to Dev1, Dev2, … in turn
    std::map<uint32_t, std::vector<uint64_t>> arp;  // who answers
    const char* probeFailure;                       // or null
    std::vector<const char*> expected;  // a part of each problem, "" for none
    size_t probed;                      // targets probed
};

class Safety : public testing::TestWithParam<SafetyCase> {};

TEST_P(Safety, RefusesWhatIsTakenProbesTheRestAtOnce) {
    const SafetyCase& c = GetParam();
    // Dev1 is at 192.168.0.10, Dev2 at 192.168.0.11 (out of the box).
    const std::vector<peer::DeviceDescription> devices = {
        Device(Dev1, "192.168.0.10"), Device(Dev2, "192.168.0.11")};
    std::vector<peer::AddressUse> uses;
    for (size_t i = 0; i < c.addresses.size(); ++i)
        uses.push_back(peer::AddressUse{devices[i].mac, Ip(c.addresses[i]),
                                        devices[i].heardOn, devices[i].address,
                                        static_cast<int>(i) + 2});
    int calls = 0;
    size_t probed = 0;
    // Reports each target's answerers from the case, or a failure with the case's reason, while
    // counting targets and calls.
    const peer::AddressProbe probe =
        [&](const std::vector<peer::ProbeTarget>& targets) {
            ++calls;
            std::vector<peer::ProbeResult> results;
            for (const peer::ProbeTarget& target : targets) {
                EXPECT_EQ(target.interfaceName, "eth0");
                ++probed;
                peer::ProbeResult result;
                result.probed = !c.probeFailure;
                if (c.probeFailure) result.why = c.probeFailure;
                if (c.arp.count(target.address))
                    result.answeredBy = c.arp.at(target.address);
                results.push_back(result);
            }
            return results;
        };
    // One optional problem per use, in the order of the uses.
    const std::vector<std::optional<std::string>> problems =
        peer::AddressProblems(uses, Interfaces(), devices, probe);
    ASSERT_EQ(problems.size(), c.expected.size());
    for (size_t i = 0; i < problems.size(); ++i) {
        // An empty expected part means the use must pass.
        if (*c.expected[i] == '\0') {
            EXPECT_FALSE(problems[i]) << *problems[i];
            continue;
        }
        ASSERT_TRUE(problems[i]) << i;
        EXPECT_NE(problems[i]->find(c.expected[i]), std::string::npos)
            << *problems[i];
    }
    // The count is exact: an address refused before probing (this host's, another device's, one
    // given twice, or the device's current one) never reaches the probe.
    EXPECT_EQ(probed, c.probed);
    EXPECT_LE(calls, 1);  // every address of a run in one probe
}

// The own-address and AnotherDevicesAddress cases are refused with nothing probed; a device asking
// for the address it already has passes unprobed; a duplicate fails on both rows; an ARP answer
// from the device itself is no problem, while one from Stranger is.
INSTANTIATE_TEST_SUITE_P(
    Cases, Safety,
    testing::ValuesIn(std::vector<SafetyCase>{
        {"FreeAddressesProbedTogether",
         {"172.31.5.20", "172.31.5.21"},
         {},
         nullptr,
         {"", ""},
         2},
        {"OwnAddressOnTheFirstInterface",
         {"172.31.5.5"},
         {},
         nullptr,
         {"172.31.5.5 is an address of this host (eth0)"},
         0},
        {"OwnAddressOnTheSecondInterface",
         {"10.77.200.1"},
         {},
         nullptr,
         {"10.77.200.1 is an address of this host (eth1)"},
         0},
        {"AnotherDevicesAddress",
         {"192.168.0.11"},
         {},
         nullptr,
         {"192.168.0.11 is the address of device 02:77:00:00:00:02"},
         0},
        {"TheDevicesOwnAddressIsNotProbed",
         {"192.168.0.10"},
         {},
         nullptr,
         {""},
         0},
        {"OneAddressOnTwoRows",
         {"172.31.5.20", "172.31.5.20"},
         {},
         nullptr,
         {"172.31.5.20 is given on more than one row (lines 2, 3)",
          "172.31.5.20 is given on more than one row (lines 2, 3)"},
         0},
        {"HeldByAHostThatAnswersArp",
         {"172.31.5.20", "172.31.5.21"},
         {{Ip("172.31.5.21"), {Stranger}}},
         nullptr,
         {"", "172.31.5.21 answers ARP on eth0 (from 02:aa:00:00:00:09)"},
         2},
        {"AnsweredByTheDeviceItself",
         {"172.31.5.20"},
         {{Ip("172.31.5.20"), {Dev1}}},
         nullptr,
         {""},
         1},
        {"ProbeCannotRun",
         {"172.31.5.20"},
         {},
         "needs CAP_NET_RAW",
         {"172.31.5.20 could not be probed for ARP answers on eth0: needs "
          "CAP_NET_RAW; an address not probed is not given"},
         1},
    }),
    [](const testing::TestParamInfo<SafetyCase>& info) {
        return info.param.name;
    });

// With no interface recorded for the device there is nowhere to probe, so the address is refused
// and the probe must not run.
TEST(Safety, UnknownInterfaceIsNotProbedAndNotGiven) {
    peer::DeviceDescription device = Device(Dev1, "192.168.0.10");
    device.heardOn.reset();
    const std::vector<std::optional<std::string>> problems =
        peer::AddressProblems(
            {peer::AddressUse{Dev1, Ip("172.31.5.20"), std::nullopt,
                              device.address, 2}},
            Interfaces(), {device}, [](const std::vector<peer::ProbeTarget>&) {
                ADD_FAILURE() << "probed without an interface";
                return std::vector<peer::ProbeResult>();
            });
    ASSERT_TRUE(problems[0]);
    EXPECT_NE(problems[0]->find("interface the device was heard on is not "
                                "known"),
              std::string::npos);
}

// RememberingProbe keeps answers per interface and address: the second call repeats eth0's .21,
// which is served from memory, and asks for eth1's .21, which is new, so the wrapped probe sees
// three targets in all.
TEST(Safety, RememberedAnswersAreNotProbedAgain) {
    int probed = 0;
    const peer::AddressProbe probe = peer::RememberingProbe(
        [&](const std::vector<peer::ProbeTarget>& targets) {
            probed += static_cast<int>(targets.size());
            return std::vector<peer::ProbeResult>(
                targets.size(), peer::ProbeResult{true, {Stranger}, ""});
        });
    probe({{"eth0", Ip("172.31.5.20")}, {"eth0", Ip("172.31.5.21")}});
    const std::vector<peer::ProbeResult> again =
        probe({{"eth0", Ip("172.31.5.21")}, {"eth1", Ip("172.31.5.21")}});
    EXPECT_EQ(probed, 3);  // only eth1's is new
    ASSERT_EQ(again.size(), 2u);
    // The remembered answer comes back at the position it was asked for.
    EXPECT_EQ(again[0].answeredBy, std::vector<uint64_t>{Stranger});
}

}  // namespace
