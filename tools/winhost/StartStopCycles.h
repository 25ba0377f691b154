// StartStopCycles: the library started and stopped again and again in one
// process, as a host that restarts the service does, while the process's
// handle count (HandleCount.h: every socket, thread and event is a handle)
// shows whether a cycle leaves anything behind.
//
// A cycle is ZizOvedi_Initialize, ZizOvedi_Start, a pause of 0 to 24 ms
// and ZizOvedi_Stop: the stops fall across the receive thread's first
// readiness wait and the boot-up probe, which the stop cuts short.  One
// cycle runs before the count is first read, so that what the first start
// sets up for the life of the process is not counted.
//
// Prints "winhost: COUNT cycles, handles BEFORE -> AFTER, longest stop MS
// ms" after the last cycle.  The cycles fail when the count grew by more
// than HandleSlack, or when a stop took longer than SlowStopMs, which only
// a receive or event thread that the stop did not wake takes (the library
// then waits out its own 2000 ms bound on the thread).
#ifndef TOOLS_WINHOST_STARTSTOPCYCLES_H
#define TOOLS_WINHOST_STARTSTOPCYCLES_H

#include "tools/winhost/LibraryExports.h"

// Handles the process may gain over all cycles without counting as a leak:
// Wine or the C runtime may open one lazily.  A leak of one handle per
// cycle is far above it.
constexpr unsigned long HandleSlack = 3;
constexpr unsigned long SlowStopMs = 1500;

enum class CyclesResult {
    Passed,
    InitializeFailed,
    StartFailed,
    NoHandleCount,
    HandlesLeaked,
    StopTooSlow
};

CyclesResult RunStartStopCycles(const LibraryExports& library,
                                unsigned long count);

#endif
