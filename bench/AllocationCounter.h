// AllocationCounter: counts the heap allocations made by the calling
// thread, through a replacement of the global operator new and delete in
// the benchmark binary (AllocationCounter.cpp).  Counting per thread keeps
// the work of a core's own threads out of the figures of the thread that
// runs a benchmark.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

namespace bench {

struct AllocationCount {
    uint64_t calls = 0;  // operator new calls of every form
    uint64_t bytes = 0;  // bytes those calls asked for
};

// What this thread has allocated since it started.
AllocationCount AllocationsOnThisThread();

// Reads the counter when built and, on Report(), adds "allocs/op" and
// "bytes/op" counters for the allocations made in between, averaged over
// the benchmark's iterations, and returns their totals (read before the
// counters themselves allocate).
class AllocationMeter {
public:
    AllocationMeter() : start_(AllocationsOnThisThread()) {}
    AllocationCount Report(benchmark::State& state) const;

private:
    AllocationCount start_;
};

}  // namespace bench
