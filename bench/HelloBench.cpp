// BuildHellos: the rebuild of the full and the short hello of every
// interface after the record table changed, for 1 and 8 interfaces with an
// empty service list and with 50 services.  The core is built but not
// started; each iteration marks the cache stale and rebuilds it.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "tests/support/CoreHarness.h"

namespace {

void BM_BuildHellos(benchmark::State& state) {
    CoreHarness h(static_cast<int>(state.range(0)));
    NamerCore& core = h.Build();
    for (int64_t i = 0; i < state.range(1); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "service-%02d", static_cast<int>(i));
        core.AddServiceRecord(ByteString(name), static_cast<uint16_t>(i));
    }
    const bench::AllocationMeter meter;
    for (auto _ : state) {
        NamerCoreTestAccess::SetHelloCacheValid(core, false);
        core.BuildHellos();
    }
    meter.Report(state);
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) *
        (NamerCoreTestAccess::FullHello(core, 0)->Count() +
         NamerCoreTestAccess::ShortHello(core, 0)->Count()) *
        state.range(0));
}

BENCHMARK(BM_BuildHellos)
    ->ArgNames({"interfaces", "services"})
    ->ArgsProduct({{1, 8}, {0, 50}});

}  // namespace
