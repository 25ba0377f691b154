// Which interfaces the daemon serves, by default and by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/namerd/InterfaceDiscovery.h"

namespace namerd {
namespace {

// Four host interfaces shared by most cases. Judging by the cases below, the fourth field says
// whether the interface is up and the fifth marks the loopback: lo is excluded by default, and
// eth1, with the fourth field false, is reported as down. The default choice keeps this order, so
// eth0 comes before wlan0.
const std::vector<HostInterface> Present = {
    {"lo", 0x7F000001, 0xFF000000, true, true},
    {"eth0", 0x0A000002, 0xFFFFFF00, true, false},
    {"eth1", 0x0A010002, 0xFFFF0000, false, false},
    {"wlan0", 0xC0A80102, 0xFFFFFF00, true, false},
};

struct Case {
    const char* name;
    std::vector<HostInterface> present;
    std::vector<std::string> wanted;
    std::vector<std::string> chosen;  // names, in order
    // A fragment of the expected error, matched as a substring.
    const char* error;                // fragment; empty when none
    // Expected only when a name given with --interface cannot be used. It is false when the
    // default search finds nothing.
    bool usageError;
};

class ChooseInterfacesTest : public ::testing::TestWithParam<Case> {};

TEST_P(ChooseInterfacesTest, Chooses) {
    const Case& c = GetParam();
    const InterfaceChoice choice = ChooseInterfaces(c.present, c.wanted);
    std::vector<std::string> names;
    // Only the names of the chosen interfaces are compared, in order; their addresses and flags
    // are not checked.
    for (const HostInterface& i : choice.interfaces) names.push_back(i.name);
    EXPECT_EQ(names, c.chosen);
    EXPECT_THAT(choice.error, ::testing::HasSubstr(c.error));
    // HasSubstr with an empty fragment always matches, so this line is what makes an empty
    // fragment demand no error at all.
    EXPECT_EQ(choice.error.empty(), std::string(c.error).empty());
    EXPECT_EQ(choice.usageError, c.usageError);
}

// NamedButDown shows that one unusable name empties the whole choice, eth0 included. NothingUsable
// offers only lo and the down eth1, so the default finds nothing. The lambda names each case after
// its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseInterfacesTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"DefaultIsUpAndNotLoopback",
         Present,
         {},
         {"eth0", "wlan0"},
         "",
         false},
        {"NamedKeepTheirOrder",
         Present,
         {"wlan0", "eth0"},
         {"wlan0", "eth0"},
         "",
         false},
        {"LoopbackWhenNamed", Present, {"lo"}, {"lo"}, "", false},
        {"NamedButDown",
         Present,
         {"eth0", "eth1"},
         {},
         "--interface eth1: the interface is down",
         true},
        {"NamedButAbsent",
         Present,
         {"eth9"},
         {},
         "--interface eth9: no such interface",
         true},
        {"NothingUsable",
         {Present[0], Present[2]},
         {},
         {},
         "no up IPv4 interface",
         false},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace namerd
