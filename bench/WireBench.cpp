// The codec on its own: building a datagram from a record list and parsing
// a payload back into one, at a few sizes, beside a memcpy of the same
// number of bytes as the floor that any encoder or decoder pays.
//
// Sizes are given as (value bytes per record, records): 30-byte values make
// records of 32 bytes on the wire, so 1, 16 and 250 of them give payloads
// of 32, 512 and 8000 bytes; 1-byte values give the densest lists a
// datagram of that size can carry (3 bytes per record).
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "namer/wire/Packet.h"

namespace {

RecordList MakeRecords(uint32_t valueSize, uint32_t count) {
    const std::vector<uint8_t> value(valueSize, 0xA5);
    RecordList list;
    for (uint32_t i = 0; i < count; ++i)
        list.Append(NamerRecord(32 + static_cast<int32_t>(i % 96), value.data(),
                                valueSize));
    return list;
}

// The payload of the packet that BuildPacket makes of the records.
std::vector<uint8_t> MakePayload(uint32_t valueSize, uint32_t count) {
    const OwningPtr<ByteArray> packet =
        BuildPacket(1, 0, 0, MakeRecords(valueSize, count));
    PacketHeader header;
    ReadHeader(packet->Items(), packet->Count(), header);
    const uint8_t* payload = packet->Items() + header.payloadOffset;
    return std::vector<uint8_t>(payload, payload + header.payloadLength);
}

void BM_BuildPacket(benchmark::State& state) {
    const RecordList records =
        MakeRecords(static_cast<uint32_t>(state.range(0)),
                    static_cast<uint32_t>(state.range(1)));
    uint32_t size = 0;
    const bench::AllocationMeter meter;
    for (auto _ : state) {
        OwningPtr<ByteArray> packet = BuildPacket(1, 0, 0, records);
        benchmark::DoNotOptimize(packet->Items());
        size = packet->Count();
    }
    meter.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_ParseRecords(benchmark::State& state) {
    const std::vector<uint8_t> payload =
        MakePayload(static_cast<uint32_t>(state.range(0)),
                    static_cast<uint32_t>(state.range(1)));
    const bench::AllocationMeter meter;
    for (auto _ : state) {
        RecordList records =
            ParseRecords(payload.data(), static_cast<uint32_t>(payload.size()));
        benchmark::DoNotOptimize(records.Items());
    }
    meter.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(payload.size()));
}

// The floor: copying as many bytes as the built packet holds.
void BM_MemcpyBaseline(benchmark::State& state) {
    const uint32_t size = static_cast<uint32_t>(
        BuildPacket(1, 0, 0,
                    MakeRecords(static_cast<uint32_t>(state.range(0)),
                                static_cast<uint32_t>(state.range(1))))
            ->Count());
    const std::vector<uint8_t> from(size, 0x5A);
    std::vector<uint8_t> to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void PacketSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"value", "records"});
    b->Args({30, 1})->Args({30, 16})->Args({30, 250});
}

void ParseSizes(benchmark::internal::Benchmark* b) {
    PacketSizes(b);
    b->Args({1, 11})->Args({1, 171})->Args({1, 2666});
}

BENCHMARK(BM_MemcpyBaseline)->Apply(PacketSizes);
BENCHMARK(BM_BuildPacket)->Apply(PacketSizes);
BENCHMARK(BM_ParseRecords)->Apply(ParseSizes);

}  // namespace
