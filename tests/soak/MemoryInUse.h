// MemoryInUse: the figure that a soak holds flat.
//
// In a plain build it is the resident set size, from /proc/self/statm
// (second field, in pages).  Under a sanitizer the resident size says
// little: AddressSanitizer keeps freed blocks in quarantine (256 MiB by
// default) and the runtimes keep state per thread ever started, so the
// resident size climbs for minutes without any leak.  There the figure is
// the sanitizer allocator's count of bytes handed out and not yet freed,
// which leaves out quarantine and runtime state, so it still shows a leak
// of reachable memory (LeakSanitizer reports the unreachable kind at exit).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>

// Provided by every sanitizer runtime; null in a plain build.
extern "C" size_t __sanitizer_get_current_allocated_bytes()
    __attribute__((weak));

namespace soak {

const int64_t MiB = 1024 * 1024;

inline int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t sizePages = 0, residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

inline bool UnderSanitizer() {
    return __sanitizer_get_current_allocated_bytes != nullptr;
}

inline int64_t MemoryInUse() {
    if (UnderSanitizer())
        return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
    return ResidentBytes();
}

inline const char* MemoryMeasure() {
    return UnderSanitizer() ? "sanitizer heap in use" : "resident set";
}

}  // namespace soak
