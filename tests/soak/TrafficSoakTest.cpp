// Traffic soak: a started core on the fake transport takes batches of mixed
// requests (queries, pings, settings, record requests, host status, support
// queries, datagrams for other devices and malformed ones) on its receive
// thread while the host's thread adds and removes services and the event
// thread answers queries with hellos that the service changes keep
// rebuilding.  Each batch ends with a ping: its answer shows that the whole
// batch was handled, which keeps the traffic closed-loop and the fakes'
// records bounded.  The memory in use (MemoryInUse.h) must be flat from the
// tenth second on (from half-way in a short run) and nothing may hang.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "namer/wire/Protocol.h"
#include "namer/wire/Scramble.h"
#include "tests/soak/MemoryInUse.h"
#include "tests/soak/SoakSettings.h"
#include "tests/soak/Watchdog.h"
#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"

namespace {

using namespace testwire;

const uint32_t Peer = 0xC0A80132;  // 192.168.1.50, on interface 0
const uint16_t PeerPort = 5000;
const std::chrono::seconds Patience(20);  // a loaded machine under TSan
const int ServiceNames = 16;

// Counts the interface changes instead of recording them: the fake's
// records would grow all through the soak.
class CountingInterface : public FakeNetworkInterface {
public:
    std::atomic<long> renames{0};
    std::atomic<long> applied{0};
    int32_t setName(const char*) override {
        ++renames;
        return 0;
    }
    int32_t applySettings(uint8_t, uint32_t, uint32_t, uint32_t, uint32_t,
                          const char*) override {
        ++applied;
        return 0;
    }
};

// A harness whose interface 0 is a CountingInterface that it does not own
// (the harness's list would delete it through the fake's type).
struct CountingHarness {
    CountingInterface eth0;
    CoreHarness h;
    CountingHarness() { h.interfaces[0].reset(&eth0); }
    ~CountingHarness() {
        h.core.reset();
        h.interfaces[0].release();
    }
};

Bytes Scrambled(const std::string& plain) {
    std::vector<char> out(plain.size() + 2);
    Scramble(plain.c_str(), 17, out.data(), static_cast<uint32_t>(out.size()));
    return Str(out.data());
}

// One batch of requests from the peer; the ping goes last.
std::vector<Bytes> Batch(uint64_t mac) {
    const Rec own = {Record::HardwareAddress, Mac(mac)};
    Bytes credentials = Scrambled("admin");
    Append(credentials, Scrambled("secret"));
    Bytes settings = {0};
    Append(settings, U32(0xFFFFFF00));  // netmask
    Append(settings, U32(0xC0A80101));  // gateway
    Append(settings, U32(0));           // extra address
    Append(settings, Str("static"));
    Bytes inconsistent = Datagram(Command::Ping, 0, {own});
    inconsistent[8] = 0x7F;  // payload length beyond the datagram
    return {
        Datagram(Command::Query, 0, {{Record::DeviceType, {5, 7}}}),
        Datagram(Command::Query, FlagBroadcastReply,
                 {{Record::DeviceType, {5, 0}}}),
        Datagram(Command::Query, 0, {{Record::DeviceType, {6, 7}}}),
        Datagram(Command::GetRecords, 0,
                 {own,
                  {Record::DeviceType, {}},
                  {Record::DeviceText37, {}},
                  {Record::ServiceList, {}}}),
        Datagram(Command::SetNetworkSettings, 0,
                 {own,
                  {Record::Credentials, credentials},
                  {Record::Name, Text("eth0")},
                  {Record::Address, U32(0xC0A80114)},
                  {Record::NetworkSettings, settings}}),
        Datagram(Command::HostStatus, 0, {own}),
        Datagram(Command::GetRecords, FlagSupportQuery, {own}),
        Datagram(Command::Ping, 0, {{Record::HardwareAddress, Mac(mac + 1)}}),
        inconsistent,
        Datagram(Command::Ping, 0, {own}),
    };
}

bool IsAnswerTo(const SentDatagram& d, uint8_t command) {
    return d.bytes.size() > 6 && (d.bytes[5] & FlagResponse) &&
           d.bytes[6] == command;
}

bool IsHello(const SentDatagram& d) {
    return d.bytes.size() > 6 && d.bytes[5] == 0 &&
           d.bytes[6] == Command::Hello;
}

struct Seen {
    std::atomic<long> batches{0}, settingsAnswers{0}, recordAnswers{0},
        hellos{0};
    std::atomic<bool> stalled{false};
};

// The peer: sends batch after batch until `stop`, each once the previous
// one was fully answered.
void RunPeer(CoreHarness& h, const std::atomic<bool>& stop, Seen& seen,
             soak::Watchdog& dog) {
    const std::vector<Bytes> batch = Batch(h.Mac());
    while (!stop) {
        h.transport.ClearSent();
        h.host.Clear();
        for (const Bytes& d : batch) h.transport.Inject(d, Peer, PeerPort);
        const auto pings =
            h.transport.WaitForSent(1, Patience, [](const SentDatagram& d) {
                return d.address == Peer && IsAnswerTo(d, Command::Ping);
            });
        if (pings.empty()) {
            seen.stalled = true;
            return;
        }
        for (const SentDatagram& d : h.transport.Sent()) {
            seen.settingsAnswers += IsAnswerTo(d, Command::SetNetworkSettings);
            seen.recordAnswers += IsAnswerTo(d, Command::GetRecords);
            seen.hellos += IsHello(d);
        }
        ++seen.batches;
        dog.Kick();
    }
}

TEST(TrafficSoak, MixedTrafficWhileServicesChange) {
    const long seconds = soak::TrafficSeconds();
    const long baselineSecond = seconds >= 20 ? 10 : seconds / 2;
    CountingHarness counting;
    CoreHarness& h = counting.h;
    for (int32_t command : {4, 5, 7, 9, 10}) h.host.support[command] = StatusOk;
    h.Build();
    ASSERT_EQ(h.core->Start(), 1);

    soak::Watchdog dog("mixed traffic", std::chrono::seconds(30));
    std::atomic<bool> stop{false};
    Seen seen;
    std::thread peer([&] { RunPeer(h, stop, seen, dog); });

    // The host's thread: service edits, and one memory sample a second.
    std::vector<int64_t> inUse;
    const auto start = std::chrono::steady_clock::now();
    long edits = 0;
    while (!seen.stalled) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long second = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
        if (second >= static_cast<long>(inUse.size()))
            inUse.push_back(soak::MemoryInUse());
        if (second >= seconds) break;
        const std::string added = "svc-" + std::to_string(edits % ServiceNames);
        const std::string removed =
            "svc-" + std::to_string((edits + 5) % ServiceNames);
        h.core->AddServiceRecord(ByteString(added.c_str()),
                                 static_cast<uint16_t>(edits));
        h.core->RemoveServiceRecord(ByteString(removed.c_str()));
        ++edits;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    stop = true;
    peer.join();

    ASSERT_FALSE(seen.stalled)
        << "a batch was not answered within " << Patience.count() << " s";
    EXPECT_GT(seen.batches, 0);
    EXPECT_GT(seen.settingsAnswers, 0);
    EXPECT_GT(seen.recordAnswers, 0);
    EXPECT_GT(seen.hellos, 0);
    EXPECT_GT(counting.eth0.applied, 0);
    ASSERT_GT(inUse.size(), static_cast<size_t>(baselineSecond));
    const int64_t growth = inUse.back() - inUse[baselineSecond];
    EXPECT_LT(growth, soak::MiB)
        << soak::MemoryMeasure() << " grew by " << growth
        << " bytes from second " << baselineSecond << " to "
        << inUse.size() - 1;
    std::printf(
        "soak: %ld s of traffic, %ld batches, %ld service edits, %ld hellos; "
        "%s %lld KiB at second %ld, %lld KiB at the end; resident set %lld "
        "KiB\n",
        seconds, seen.batches.load(), edits, seen.hellos.load(),
        soak::MemoryMeasure(),
        static_cast<long long>(inUse[baselineSecond] / 1024), baselineSecond,
        static_cast<long long>(inUse.back() / 1024),
        static_cast<long long>(soak::ResidentBytes() / 1024));
}

}  // namespace
