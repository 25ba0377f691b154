// The hello cache: built once and reused until the table or the identity
// changes; a failed hello send is logged once at level 3.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"

using testwire::Bytes;

namespace {

const uint32_t kPeer = 0x0A000007;  // 10.0.0.7
const uint16_t kPeerPort = 5000;
const std::pair<int32_t, std::string> kSendFailed = {3, "Unable to send hello message"};

class HelloCache : public ::testing::Test {
protected:
    void SetUp() override {
        h.Build();
        h.MarkStarted();
    }

    NamerCore& Core() { return *h.core; }

    // Sends a full hello of interface 0 and returns what went out.
    Bytes HelloBytes() {
        h.transport.ClearSent();
        Core().SendHello(kPeer, kPeerPort, 0, false);
        const auto sent = h.transport.Sent();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? Bytes() : sent[0].bytes;
    }
    PacketView Hello() { return ReadPacket(HelloBytes()); }

    static Bytes Value(const PacketView& p, uint8_t type) {
        const testwire::Rec* r = p.Find(type);
        return r ? r->value : Bytes();
    }

    CoreHarness h;
};

TEST_F(HelloCache, FirstHelloBuildsTheCacheAndLaterOnesReuseIt) {
    EXPECT_FALSE(NamerCoreTestAccess::HelloCacheValid(Core()));
    const Bytes first = HelloBytes();
    EXPECT_TRUE(NamerCoreTestAccess::HelloCacheValid(Core()));
    const ByteArray* cached = NamerCoreTestAccess::FullHello(Core(), 0);

    // A change outside the table is not seen while the cache is valid.
    h.interfaces[0]->name = "renamed";
    EXPECT_EQ(HelloBytes(), first);
    EXPECT_EQ(NamerCoreTestAccess::FullHello(Core(), 0), cached);
}

TEST_F(HelloCache, AddingAServiceRebuildsEveryVariant) {
    Hello();
    Core().AddServiceRecord(ByteString("web"), 80);
    EXPECT_FALSE(NamerCoreTestAccess::HelloCacheValid(Core()));

    EXPECT_NE(Hello().Find(43), nullptr);
    h.transport.ClearSent();
    Core().SendHello(kPeer, kPeerPort, 0, true);
    ASSERT_EQ(h.transport.Sent().size(), 1u);
    EXPECT_NE(ReadPacket(h.transport.Sent()[0].bytes).Find(43), nullptr);
}

// What the set-name command does: rename the interface, clear the flag.
TEST_F(HelloCache, ClearedFlagPicksUpANewInterfaceName) {
    EXPECT_EQ(Value(Hello(), 34), testwire::Text("eth0"));
    h.interfaces[0]->name = "lab-7";
    NamerCoreTestAccess::SetHelloCacheValid(Core(), false);
    EXPECT_EQ(Value(Hello(), 34), testwire::Text("lab-7"));
}

TEST_F(HelloCache, RefreshIdentityPicksUpANewHardwareAddress) {
    Hello();
    h.interfaces[0]->mac = 0x0000AABBCCDDEEFFULL;
    Core().RefreshIdentity();
    EXPECT_EQ(Value(Hello(), 33), testwire::Mac(0xAABBCCDDEEFFULL));
}

TEST_F(HelloCache, FailedSendIsLoggedOnceAndTheCacheStays) {
    h.transport.RefuseSends(1);
    Core().SendHello(kPeer, kPeerPort, 0, true);
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.host.Logs(), (std::vector<std::pair<int32_t, std::string>>{kSendFailed}));
    EXPECT_TRUE(NamerCoreTestAccess::HelloCacheValid(Core()));

    EXPECT_TRUE(Hello().valid);
    EXPECT_EQ(h.host.Logs().size(), 1u) << "a successful hello logs nothing";
}

TEST(HelloSendFailure, HelloBeforeStartIsRefusedAndLogged) {
    CoreHarness h;
    h.Build();
    h.core->SendHello(kPeer, kPeerPort, 0, false);
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.transport.Refused(), 0) << "nothing reaches the transport";
    EXPECT_EQ(h.host.Logs(), (std::vector<std::pair<int32_t, std::string>>{kSendFailed}));
}

TEST(HelloSendFailure, UnknownInterfaceIndexSendsNothingAndLogs) {
    CoreHarness h(2);
    h.Build();
    h.MarkStarted();
    h.core->SendHello(kPeer, kPeerPort, 2, false);
    h.core->SendHello(kPeer, kPeerPort, 0xFFFF, true);
    EXPECT_TRUE(h.transport.Sent().empty());
    EXPECT_EQ(h.host.Logs(),
              (std::vector<std::pair<int32_t, std::string>>{kSendFailed, kSendFailed}));
}

}  // namespace
