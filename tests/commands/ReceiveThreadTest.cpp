// The receive thread for real: a started core on the fake transport takes
// injected datagrams on its own thread and answers them, and a loop whose
// core stops while a receive is under way drops what that receive returns.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/commands/CommandTestSupport.h"

namespace {

using namespace cmdtest;
using testwire::Datagram;

const std::chrono::seconds Patience(10);  // generous: a loaded 2-core box

TEST(ReceiveThreadTest, AnswersInjectedPingOnItsOwnThread) {
    CoreHarness h;
    h.Build();
    h.core->Start();

    h.transport.Inject(Datagram(0, 0, {OwnAddress()}), Peer, PeerPort);
    const auto answers = h.transport.WaitForSent(
        1, Patience, [](const SentDatagram& d) { return d.address == Peer; });

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(ToHex(answers[0].bytes), ToHex(EmptyReply(0, 0)));
    EXPECT_EQ(answers[0].port, PeerPort);
    h.core.reset();
}

// The query crosses from the receive thread to the event thread, which
// sends the short hello within its random delay of at most a second.
TEST(ReceiveThreadTest, QueryIsAnsweredByTheEventThread) {
    CoreHarness h;
    h.Build();
    h.core->Start();

    h.transport.Inject(Datagram(2, 0, {}), Peer, PeerPort);
    const auto hellos =
        h.transport.WaitForSent(1, Patience, [](const SentDatagram& d) {
            return d.address == Peer && d.bytes.size() > 6 && d.bytes[6] == 1;
        });

    ASSERT_EQ(hellos.size(), 1u);
    EXPECT_EQ(hellos[0].port, PeerPort);
    h.core.reset();
}

// A transport whose first receive stops the core (Halt, as a host callback
// on one of the core's threads may) and then returns a ping; later receives
// return nothing.  It counts the answers sent (flag 0x80), not the probes.
class StoppingTransport : public TransportBase {
public:
    NamerCore* core = nullptr;
    std::atomic<int> receives{0};
    std::atomic<int> answers{0};
    std::promise<void> halted;

    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const uint8_t* data, uint32_t length, uint32_t,
              uint16_t) override {
        if (length > 5 && (data[5] & 0x80)) ++answers;
        return true;
    }
    uint32_t receive(uint8_t* buffer, uint32_t size, uint32_t& address,
                     uint16_t& port) override {
        if (receives++ > 0) return 0;
        core->Halt();
        halted.set_value();
        const Bytes ping = Datagram(0, 0, {OwnAddress()});
        if (ping.size() > size) return 0;
        std::memcpy(buffer, ping.data(), ping.size());
        address = Peer;
        port = PeerPort;
        return static_cast<uint32_t>(ping.size());
    }
};

TEST(ReceiveLoopTest, DatagramReceivedWhileStoppingIsDropped) {
    StoppingTransport transport;
    FakeHost host;
    FakeNetworkInterface interface0;
    NetworkInterfaceBase* list[] = {&interface0};
    auto core = std::make_unique<NamerCore>(transport, list, 1, host, 5, 7, "",
                                            "", "", "");
    transport.core = core.get();

    ASSERT_EQ(core->Start(), 1);
    ASSERT_EQ(transport.halted.get_future().wait_for(Patience),
              std::future_status::ready);
    core.reset();  // waits for the receive thread to end

    EXPECT_EQ(transport.receives, 1)
        << "the loop ends after the halting receive";
    EXPECT_EQ(transport.answers, 0);
}

}  // namespace
