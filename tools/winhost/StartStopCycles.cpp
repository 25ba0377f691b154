// StartStopCycles: the cycles and the two measurements.
#include "tools/winhost/StartStopCycles.h"

#include <windows.h>

#include <cstdio>

#include "tools/winhost/HandleCount.h"
#include "tools/winhost/TestDevice.h"

namespace {

// One cycle, `pauseMs` between start and stop; raises `longestStopMs` to
// the stop's duration when that is longer.
CyclesResult Cycle(const LibraryExports& library, DWORD pauseMs,
                   ULONGLONG& longestStopMs) {
    // The device and interface are built anew for each cycle; the three null callbacks mean this
    // test registers no host callbacks.
    const DeviceInfo device = TestDevice();
    const InterfaceInfo wine0 = TestInterface();
    const InterfaceInfo* interfaces[] = {&wine0};
    if (library.initialize(&device, interfaces, 1, nullptr, nullptr, nullptr) ==
        nullptr)
        return CyclesResult::InitializeFailed;
    // A start that does not return 1 is still followed by a stop before the cycle reports the
    // failure.
    if (library.start() != 1) {
        library.stop();
        return CyclesResult::StartFailed;
    }
    Sleep(pauseMs);
    // Only the stop is timed, not the pause before it.
    const ULONGLONG stopping = GetTickCount64();
    library.stop();
    const ULONGLONG stopMs = GetTickCount64() - stopping;
    if (stopMs > longestStopMs) longestStopMs = stopMs;
    return CyclesResult::Passed;
}

}  // namespace

CyclesResult RunStartStopCycles(const LibraryExports& library,
                                unsigned long count) {
    ULONGLONG longestStopMs = 0;
    // The warm-up cycle with no pause runs before `before` is read; its stop time still counts
    // toward longestStopMs.
    CyclesResult result = Cycle(library, 0, longestStopMs);
    unsigned long before = 0;
    if (result != CyclesResult::Passed) return result;
    if (!ReadHandleCount(before)) return CyclesResult::NoHandleCount;
    // Pauses run 0, 1, ..., 24 ms and repeat: cycle 30 pauses 30 % 25 = 5 ms.
    for (unsigned long i = 0; i < count && result == CyclesResult::Passed; ++i)
        result = Cycle(library, DWORD(i % 25), longestStopMs);
    unsigned long after = 0;
    if (result != CyclesResult::Passed) return result;
    if (!ReadHandleCount(after)) return CyclesResult::NoHandleCount;
    std::printf(
        "winhost: %lu cycles, handles %lu -> %lu, longest stop %llu ms\n",
        count, before, after, longestStopMs);
    std::fflush(stdout);
    // With before 180 and HandleSlack 3, an after of up to 183 passes and 184 counts as a leak;
    // the leak is checked first, so a run that is both leaky and slow reports HandlesLeaked.
    if (after > before + HandleSlack) return CyclesResult::HandlesLeaked;
    return longestStopMs > SlowStopMs ? CyclesResult::StopTooSlow
                                      : CyclesResult::Passed;
}
