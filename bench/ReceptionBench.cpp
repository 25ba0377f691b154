// HandlePacket on a started core (its receive and event threads running on
// the fake transport), fed directly from the benchmark's thread as the
// receive thread would: datagrams that are dropped (for another device, or
// with a wrong magic), a ping, a discovery query and a record request; and,
// as the worst cases that
// any peer can send, a query and a record request filling a whole receive
// buffer with the smallest records (every one of them parsed before the
// request is served).
//
// Only the benchmark thread's allocations are counted: the query's hello
// leaves later from the event thread and is not part of its figure.  Three
// cases carry the budget that the design sets, and report an error when
// they exceed it: a dropped datagram allocates nothing, and a ping's answer
// costs its packet's storage and bytes: two allocations (the handle lives
// on the stack, record 33 is written straight into the packet, no list is
// built).
// "sends/op" counts the datagrams sent by any thread meanwhile: 1 for an
// answered request, and small fractions from the event thread's hellos.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "namer/NamerCore.h"
#include "namer/wire/Protocol.h"
#include "tests/support/Datagram.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeNetworkInterface.h"
#include "tests/support/FakeTransport.h"

namespace {

using testwire::Bytes;
using testwire::Datagram;
using testwire::Mac;

const uint32_t Peer = 0xC0A80132;  // 192.168.1.50, on the interface's subnet
const uint16_t PeerPort = 5000;
const uint64_t DeviceMac = 0x001122334455ULL;
const uint64_t OtherDevice = 0x0A0B0C0D0E0FULL;
const uint8_t DeviceType = 5;
const uint8_t DeviceSubtype = 7;

// The fake transport without its record of sent datagrams: keeping a copy
// of each would allocate on the sending thread and hide the engine's own
// allocations.
class SinkTransport : public FakeTransport {
public:
    std::atomic<uint64_t> sends{0};
    bool send(const uint8_t*, uint32_t, uint32_t, uint16_t) override {
        sends.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
};

// One core for every case, started once and past its boot-up probe.
struct StartedCore {
    SinkTransport transport;
    FakeHost host;
    FakeNetworkInterface eth0;
    std::unique_ptr<NamerCore> core;

    StartedCore() {
        host.support[Command::GetRecords] = StatusOk;
        eth0.mac = DeviceMac;
        NetworkInterfaceBase* interfaces[] = {&eth0};
        core = std::make_unique<NamerCore>(transport, interfaces, 1, host,
                                           DeviceType, DeviceSubtype, "T37",
                                           "Device forty", "Text 39", "T38");
        core->Start();
        core->WaitForBootupComplete();
    }
};

StartedCore& SharedCore() {
    static StartedCore started;
    return started;
}

testwire::Rec OwnAddress() { return {Record::HardwareAddress, Mac(DeviceMac)}; }

// A query whose payload is ~8 KB of 3-byte records of a type the query
// does not compare.
Bytes DenseQuery() {
    const uint32_t records = (NamerCore::ReceiveBufferSize - 16) / 3;
    return Datagram(
        Command::Query, 0,
        std::vector<testwire::Rec>(records, testwire::Rec{200, {0}}));
}

// A record request of ~8 KB naming records 37 and 38 in turn, 2 bytes each.
Bytes DenseRecordRequest() {
    const uint32_t records = (NamerCore::ReceiveBufferSize - 32) / 2;
    std::vector<testwire::Rec> request = {OwnAddress()};
    for (uint32_t i = 0; i < records; ++i)
        request.push_back(
            {i % 2 ? Record::DeviceText37 : Record::DeviceText38, {}});
    return Datagram(Command::GetRecords, 0, request);
}

// A ping for this device whose magic is "ZYLS".
Bytes WithWrongMagic(Bytes datagram) {
    datagram[3] ^= 1;
    return datagram;
}

const int64_t NoBudget = -1;
const int64_t DroppedBudget = 0;
const int64_t PingAnswerBudget = 2;

void BM_HandlePacket(benchmark::State& state, const Bytes& datagram,
                     int64_t allocationBudget) {
    StartedCore& c = SharedCore();
    const uint64_t sendsBefore = c.transport.sends.load();
    const bench::AllocationMeter meter;
    for (auto _ : state)
        c.core->HandlePacket(datagram.data(),
                             static_cast<uint32_t>(datagram.size()), Peer,
                             PeerPort);
    const bench::AllocationCount used = meter.Report(state);
    if (allocationBudget != NoBudget &&
        used.calls >
            static_cast<uint64_t>(allocationBudget) * state.iterations())
        state.SkipWithError(
            "more allocations per operation than the design allows");
    state.counters["sends/op"] = benchmark::Counter(
        static_cast<double>(c.transport.sends.load() - sendsBefore),
        benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_HandlePacket, dropped_other_device,
                  Datagram(Command::Ping, 0,
                           {{Record::HardwareAddress, Mac(OtherDevice)}}),
                  DroppedBudget);
BENCHMARK_CAPTURE(BM_HandlePacket, dropped_bad_magic,
                  WithWrongMagic(Datagram(Command::Ping, 0, {OwnAddress()})),
                  DroppedBudget);
BENCHMARK_CAPTURE(BM_HandlePacket, ping,
                  Datagram(Command::Ping, 0, {OwnAddress()}), PingAnswerBudget);
BENCHMARK_CAPTURE(BM_HandlePacket, query,
                  Datagram(Command::Query, 0,
                           {{Record::DeviceType, {DeviceType, DeviceSubtype}}}),
                  NoBudget);
BENCHMARK_CAPTURE(BM_HandlePacket, get_records,
                  Datagram(Command::GetRecords, 0,
                           {OwnAddress(),
                            {Record::DeviceType, {}},
                            {Record::DeviceText37, {}},
                            {Record::DeviceText38, {}},
                            {Record::DeviceText39, {}},
                            {Record::DeviceText40, {}}}),
                  NoBudget);
BENCHMARK_CAPTURE(BM_HandlePacket, query_dense_8k, DenseQuery(), NoBudget)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HandlePacket, get_records_dense_8k, DenseRecordRequest(),
                  NoBudget)
    ->Unit(benchmark::kMillisecond);

}  // namespace
