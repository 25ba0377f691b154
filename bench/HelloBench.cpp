// BuildHellos: the rebuild of the full and the short hello of every
// interface after the record table changed (HelloCache::Rebuild, which the
// core's BuildHellos runs under sendLock), for 1 and 8 interfaces with an
// empty service list and with 50 services.  The table is the one a core
// holds after construction, plus record 43; each iteration rebuilds every
// entry.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "namer/HelloCache.h"
#include "namer/RecordTable.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"
#include "tests/support/CoreHarness.h"

namespace {

// The table of a core as built, plus a service list of `services` names.
RecordTable DeviceTable(int64_t services) {
    RecordTable table = HarnessTable();
    std::vector<uint8_t> list;
    for (int64_t i = 0; i < services; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "service-%02d", static_cast<int>(i));
        const uint32_t length = static_cast<uint32_t>(std::strlen(name));
        uint32_t pos = static_cast<uint32_t>(list.size());
        list.resize(list.size() + ServiceEntrySize(length));
        WriteServiceEntry(reinterpret_cast<const uint8_t*>(name), length,
                          static_cast<uint16_t>(i), list.data(), pos);
    }
    if (services > 0)
        table.Set(Record::ServiceList, static_cast<uint32_t>(list.size()),
                  list.data(), VisibilityEveryHello);
    return table;
}

void BM_BuildHellos(benchmark::State& state) {
    std::vector<std::unique_ptr<FakeNetworkInterface>> fakes;
    std::vector<NetworkInterfaceBase*> interfaces;
    for (int64_t i = 0; i < state.range(0); ++i) {
        fakes.push_back(std::make_unique<FakeNetworkInterface>());
        interfaces.push_back(fakes.back().get());
    }
    const RecordTable table = DeviceTable(state.range(1));
    HelloCache cache(static_cast<int32_t>(interfaces.size()));
    const bench::AllocationMeter meter;
    for (auto _ : state)
        cache.Rebuild(interfaces.data(),
                      static_cast<int32_t>(interfaces.size()), fakes[0]->mac,
                      table.List());
    meter.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            (cache.Full(0)->Count() + cache.Short(0)->Count()) *
                            state.range(0));
}

BENCHMARK(BM_BuildHellos)
    ->ArgNames({"interfaces", "services"})
    ->ArgsProduct({{1, 8}, {0, 50}});

}  // namespace
