// NamerCoreTestAccess: lets tests drive single steps of a core without its
// threads (mark it started, set the boot-up flag, read the queue and the
// reply slots) and read the state the threads would otherwise hide.
#pragma once

#include <vector>

#include "namer/NamerCore.h"

struct NamerCoreTestAccess {
    // Lets sends through without starting threads or opening the transport.
    static void MarkStarted(NamerCore& core) { core.started = true; }
    static void SetRunning(NamerCore& core, bool on) { core.running = on; }
    static void SetBootProbeActive(NamerCore& core, bool on) {
        core.bootProbeActive = on;
    }
    static bool BootProbeActive(const NamerCore& core) {
        return core.bootProbeActive;
    }
    static bool HelloCacheValid(const NamerCore& core) {
        return core.hellos.IsFresh();
    }
    static void SetHelloCacheValid(NamerCore& core, bool on) {
        core.hellos.SetFresh(on);
    }
    static uint64_t DeviceMac(const NamerCore& core) { return core.deviceMac; }
    static const RecordList& Records(const NamerCore& core) {
        return core.records.List();
    }
    static const ByteArray* FullHello(const NamerCore& core, int i) {
        return core.hellos.Full(i);
    }
    static const ByteArray* ShortHello(const NamerCore& core, int i) {
        return core.hellos.Short(i);
    }
    static ReplySlots& Slots(NamerCore& core) { return core.replySlots; }
    // Waits up to timeoutMs for the boot-up signal and takes it, as the
    // host's wait does; false when it did not come in time.
    static bool WaitBootDone(NamerCore& core, uint32_t timeoutMs) {
        return core.bootDoneEvent.Wait(timeoutMs);
    }
    // Gives the boot-up signal, e.g. to release a host wait a test gave up on.
    static void SignalBootDone(NamerCore& core) { core.bootDoneEvent.Set(); }
    // Everything posted to the event queue so far, oldest first (drains it).
    static std::vector<rt::NamerEvent> DrainEvents(NamerCore& core) {
        std::vector<rt::NamerEvent> out;
        rt::NamerEvent e;
        while (core.events.WaitAndPop(0, e)) out.push_back(e);
        return out;
    }
    static bool PostEvent(NamerCore& core, int32_t kind, uint32_t address,
                          uint32_t port, uint32_t interfaceIndex) {
        return core.events.Post(kind, address, port, interfaceIndex);
    }
};
