// Choosing the interface for a sender, and the way a response leaves: to
// its target, else to everyone on port 1069, else a level-3 line.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/commands/CommandTestSupport.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreRecordAccess.h"

namespace {

using namespace cmdtest;
using testwire::Datagram;

struct SelectCase {
    const char* name;
    uint32_t gateway0;
    uint32_t gateway1;
    uint32_t sender;
    int32_t expected;
};

// Interface 0: 192.168.1.5/24; interface 1: 10.1.1.5/16.
const std::vector<SelectCase> SelectCases = {
    {"sender_on_interface_1_subnet", 0, 0x0A010001, 0x0A01C809, 1},
    {"sender_on_interface_0_subnet", 0, 0x0A010001, 0xC0A80163, 0},
    {"outside_peer_via_gateway_of_interface_1", 0, 0x0A010001, 0xAC100001, 1},
    {"outside_peer_without_gateways", 0, 0, 0xAC100001, 0},
    {"gateway_all_ones_counts_as_none", 0xFFFFFFFF, 0x0A010001, 0xAC100001, 1},
    {"first_usable_gateway_wins", 0x0A010001, 0xC0A80101, 0xAC100001, 1},
    {"gateway_on_no_subnet", 0x08080808, 0, 0xAC100001, 0},
};

class SelectInterfaceTest : public ::testing::TestWithParam<SelectCase> {};

// The interface chosen for a sender is the one whose hello answers its
// query (record 34 names it); a query naming the device is answered at
// once, so the device stores a name that no hello carries.
TEST_P(SelectInterfaceTest, PicksTheInterface) {
    const SelectCase& c = GetParam();
    CoreHarness h(2);
    h.interfaces[0]->address = 0xC0A80105;
    h.interfaces[0]->netmask = 0xFFFFFF00;
    h.interfaces[0]->gateway = c.gateway0;
    h.interfaces[1]->address = 0x0A010105;
    h.interfaces[1]->netmask = 0xFFFF0000;
    h.interfaces[1]->gateway = c.gateway1;
    h.Build();
    CoreRecordAccess::SetTextRecord(*h.core, 34, "Dev", 2);
    ASSERT_TRUE(h.Start());

    Deliver(h, Datagram(2, 0, {{34, testwire::Text("Dev")}}), c.sender,
            PeerPort);
    h.ReleaseEventThread();
    const auto hellos = h.transport.WaitForSent(
        1, std::chrono::seconds(10),
        [&](const SentDatagram& d) { return d.address == c.sender; });
    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(ReadPacket(hellos[0].bytes).Find(34)->value,
              testwire::Text("eth" + std::to_string(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Senders, SelectInterfaceTest,
                         ::testing::ValuesIn(SelectCases),
                         [](const ::testing::TestParamInfo<SelectCase>& info) {
                             return std::string(info.param.name);
                         });

const std::string CouldNotSend = "Could not send namer response message";

class SendFailureTest : public ::testing::Test {
protected:
    void SetUp() override { h.Build(); }
    void Ping() { Deliver(h, Datagram(0, 0, {OwnAddress()})); }
    CoreHarness h;
};

// HandlePacket needs no running thread; on a core not started yet nothing
// leaves.
TEST_F(SendFailureTest, BeforeStartEveryAnswerFailsAndIsLogged) {
    Ping();
    Deliver(h, Datagram(64, 0, {OwnAddress()}));
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), 0);  // refused before the transport
    const std::vector<std::pair<int32_t, std::string>> logs = {
        {3, CouldNotSend}, {3, CouldNotSend}};
    EXPECT_EQ(h.host.Logs(), logs);
}

TEST_F(SendFailureTest, RefusedAnswerGoesToEveryone) {
    ASSERT_TRUE(h.Start());
    h.transport.RefuseSends(1);
    Ping();
    const std::vector<Expected> expected = {
        {EmptyReply(0, 0), Everyone, NamerPortNumber}};
    EXPECT_EQ(Render(h.transport.Sent()), Render(expected));
    EXPECT_EQ(h.transport.Refused(), 1);
    EXPECT_TRUE(h.host.Logs().empty());
}

TEST_F(SendFailureTest, TwiceRefusedAnswerIsLoggedOnce) {
    ASSERT_TRUE(h.Start());
    h.transport.RefuseSends(2);
    Ping();
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), 2);
    const std::vector<std::pair<int32_t, std::string>> logs = {
        {3, CouldNotSend}};
    EXPECT_EQ(h.host.Logs(), logs);
}

}  // namespace
