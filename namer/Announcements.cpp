// Announcements: the hellos (command 1) of every interface, sent from the
// cache (HelloCache.h), and the boot-up probe (command 3).
//
// The full hello carries the stored records of visibility 0 and 1, the
// short hello and the probe those of visibility 0 only (HelloRecords.h).
// Both hello variants of every interface are built in one pass and reused
// until the table changes; the probe is built afresh for each interface.
//
// A packet whose records could not all be allocated is never sent in a
// shortened form: its cache entry stays empty (the hello counts as a failed
// send and the next hello rebuilds), and a probe without a packet ends as
// if its first send had failed.
#include "namer/HelloRecords.h"
#include "namer/NamerCore.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "win32/Random.h"

namespace {

const uint32_t ProbeSendCount = 3;
const uint32_t ProbeIntervalMs = 500;
const uint32_t ProbeStartSpreadMs = 500;

}  // namespace

// Rebuilds the full and the short hello of every interface unless the
// cache is already valid.  Holds sendLock throughout: it reads the table
// and the interfaces' names, and no hello leaves while the entries change.
void NamerCore::BuildHellos() {
    rt::MutexLock guard(sendLock);
    if (hellos.IsFresh()) return;
    hellos.Rebuild(interfaces, interfaceCount, deviceMac, records.List());
}

void NamerCore::SendHello(uint32_t address, uint16_t port,
                          uint16_t interfaceIndex, bool shortHello) {
    const ByteArray* packet = 0;
    if (interfaceIndex < interfaceCount) {
        if (!hellos.IsFresh()) BuildHellos();
        // Only this thread replaces cache entries (BuildHellos runs on the
        // event thread alone), so the entry stays put between the rebuild
        // and the send even though sendLock is let go in between; a record
        // change meanwhile only clears the flag for the next hello.  An
        // entry left empty because memory ran out fails in SendPacket.
        packet = shortHello ? hellos.Short(interfaceIndex)
                            : hellos.Full(interfaceIndex);
    }
    if (!SendPacket(packet, address, port))
        Log(3, "Unable to send hello message");
}

bool NamerCore::PauseWhileRunning(uint32_t ms) {
    if (running) stopWake.Wait(ms);
    return running;
}

// Broadcasts the boot-up probe of interface i three times, 500 ms apart,
// after a random wait of 0 to 499 ms.  The first failed send ends the probe
// silently.  The boot-up wait of the host ends after the probe of the last
// interface (EventLoop.cpp), not here.  Blocks the event thread for
// up to about two seconds.
void NamerCore::BootUpProbe(int32_t interfaceIndex) {
    if (bootProbeActive) return;
    bootProbeActive = true;

    OwningPtr<ByteArray> packet;
    {
        RecordList list;
        bool listComplete;
        {
            rt::MutexLock guard(sendLock);
            listComplete = AddIdentityRecords(list, *interfaces[interfaceIndex],
                                              deviceMac) &&
                           AppendStoredRecords(list, records.List(), false);
        }
        if (listComplete)
            packet = BuildPacket(Command::BootUp, 0, StatusOk, list);
    }

    // The pauses end early when the core stops, so that a stop does not
    // wait for the rest of the probe.
    if (PauseWhileRunning(rt::Random(ProbeStartSpreadMs))) {
        for (uint32_t n = 0; n < ProbeSendCount; ++n) {
            if (!SendPacket(packet.Get(), BroadcastAll, NamerPort)) break;
            if (!PauseWhileRunning(ProbeIntervalMs)) break;
        }
    }

    bootProbeActive = false;
}
