// The core's hello cache, seen from outside: a hello is built once and
// reused until the table or the identity changes; a failed hello send is
// logged once at level 3.  Hellos are those that answer a query naming the
// device (a name stored with visibility 2, so that no hello carries it):
// the event thread sends the full hello at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "namer/NamerCore.h"
#include "tests/engine/PacketView.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/CoreRecordAccess.h"

using testwire::Bytes;

namespace {

const uint32_t Peer = 0x0A000007;  // 10.0.0.7
const std::pair<int32_t, std::string> SendFailed = {
    3, "Unable to send hello message"};

class HelloCache : public ::testing::Test {
protected:
    void SetUp() override {
        h.Build();
        CoreRecordAccess::SetTextRecord(Core(), 34, "Dev", 2);
        ASSERT_TRUE(h.Start());
        h.ReleaseEventThread();
    }

    NamerCore& Core() { return *h.core; }

    // Asks for a full hello of interface 0 from a port of its own and
    // returns what went out there.
    Bytes HelloBytes() {
        const uint16_t port = nextPort++;
        const Bytes query =
            testwire::Datagram(2, 0, {{34, testwire::Text("Dev")}});
        Core().HandlePacket(query.data(), static_cast<uint32_t>(query.size()),
                            Peer, port);
        const auto sent = h.transport.WaitForSent(
            1, std::chrono::seconds(10), [=](const SentDatagram& d) {
                return d.address == Peer && d.port == port;
            });
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? Bytes() : sent[0].bytes;
    }
    PacketView Hello() { return ReadPacket(HelloBytes()); }

    static Bytes Value(const PacketView& p, uint8_t type) {
        const testwire::Rec* r = p.Find(type);
        return r ? r->value : Bytes();
    }

    CoreHarness h;
    uint16_t nextPort = 6000;
};

TEST_F(HelloCache, FirstHelloBuildsTheCacheAndLaterOnesReuseIt) {
    const Bytes first = HelloBytes();
    EXPECT_EQ(Value(ReadPacket(first), 34), testwire::Text("eth0"));
    // A change outside the table is not seen while the cache is valid.
    h.interfaces[0]->name = "renamed";
    EXPECT_EQ(HelloBytes(), first);
}

TEST_F(HelloCache, AddingAServiceRebuildsTheHello) {
    EXPECT_EQ(Hello().Find(43), nullptr);
    Core().AddServiceRecord(ByteString("web"), 80);
    EXPECT_NE(Hello().Find(43), nullptr);
}

TEST_F(HelloCache, RefreshIdentityPicksUpANewHardwareAddress) {
    Hello();
    h.interfaces[0]->mac = 0x0000AABBCCDDEEFFULL;
    Core().RefreshIdentity();
    EXPECT_EQ(Value(Hello(), 33), testwire::Mac(0xAABBCCDDEEFFULL));
}

TEST_F(HelloCache, FailedSendIsLoggedOnceAndTheNextHelloGoesOut) {
    Hello();
    h.transport.RefuseSends(1);
    const Bytes query = testwire::Datagram(2, 0, {{34, testwire::Text("Dev")}});
    Core().HandlePacket(query.data(), static_cast<uint32_t>(query.size()), Peer,
                        5999);
    EXPECT_TRUE(Hello().valid) << "the hello after the refused one";
    EXPECT_EQ(h.transport.Refused(), 1);
    EXPECT_EQ(h.host.Logs(),
              (std::vector<std::pair<int32_t, std::string>>{SendFailed}));
}

}  // namespace
