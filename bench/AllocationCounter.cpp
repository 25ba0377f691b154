// The counting replacement of the global allocation functions.  Every form
// that the library and the tests use ends in malloc and free; the counters
// are plain thread-local integers, so counting costs a few instructions and
// no lock.  Over-aligned forms are not replaced: nothing here allocates
// over-aligned types.
#include "bench/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bench::AllocationCount allocations;

void* CountedAllocate(std::size_t size) {
    ++allocations.calls;
    allocations.bytes += size;
    return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
    void* p = CountedAllocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace bench {

AllocationCount AllocationsOnThisThread() { return allocations; }

AllocationCount AllocationMeter::Report(benchmark::State& state) const {
    const AllocationCount now = AllocationsOnThisThread();
    AllocationCount used;
    used.calls = now.calls - start_.calls;
    used.bytes = now.bytes - start_.bytes;
    state.counters["allocs/op"] = benchmark::Counter(
        static_cast<double>(used.calls), benchmark::Counter::kAvgIterations);
    state.counters["bytes/op"] = benchmark::Counter(
        static_cast<double>(used.bytes), benchmark::Counter::kAvgIterations);
    return used;
}

}  // namespace bench
