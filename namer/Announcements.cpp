// Announcements: the identity records of an interface, the cached hellos
// (command 1) of every interface, and the boot-up probe (command 3).
//
// A hello or probe of interface i carries, in this order, the identity
// records 33 (hardware address), 34 (name), 35 (address), 36 (network
// settings) of that interface, then stored records of the table in table
// order: the full hello those of visibility 0 and 1, the short hello and
// the probe those of visibility 0 only.  Both hello variants of every
// interface are built in one pass and reused until the table changes; the
// probe is built afresh for each interface.
//
// A packet whose records could not all be allocated is never sent in a
// shortened form: its cache entry stays empty (the hello counts as a failed
// send and the next hello rebuilds), and a probe without a packet ends as
// if its first send had failed.
#include <string.h>

#include <utility>

#include "namer/NamerCore.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"
#include "win32/Random.h"

namespace {

const uint32_t IdentityRecordCount = 4;

const uint32_t ProbeSendCount = 3;
const uint32_t ProbeIntervalMs = 500;
const uint32_t ProbeStartSpreadMs = 500;

// Appends `record` and tells whether the list now ends with a complete
// copy of it (a copy whose bytes could not be allocated is left empty).
bool AppendComplete(RecordList& list, const NamerRecord& record) {
    const int32_t at = list.Append(record);
    return at >= 0 && list[static_cast<uint32_t>(at)].Length() == record.Length();
}

// Appends copies of the stored records that a packet carries, in table
// order: visibility 0 always, visibility 1 as well when `withFullOnly`.
// False when memory ran out.
bool AppendStoredRecords(RecordList& list, const RecordList& table,
                         bool withFullOnly) {
    for (uint32_t i = 0; i < table.Count(); ++i) {
        const int32_t visibility = table[i].Visibility();
        const bool carried = visibility == VisibilityEveryHello ||
                             (withFullOnly && visibility == VisibilityFullHello);
        if (carried && !AppendComplete(list, table[i])) return false;
    }
    return true;
}

// Record 36 of an interface (layout in RecordValues.h); empty when memory
// ran out.
NamerRecord NetworkSettingsRecord(const NetworkInterfaceBase& n) {
    const char* text = n.getSettingsText();
    const SettingsValue settings = {
        n.isAutoAddress(), n.getNetmask(), n.getGateway(),
        n.getExtraAddress(), reinterpret_cast<const uint8_t*>(text),
        static_cast<uint32_t>(strlen(text))};
    const uint32_t length = SettingsValueSize(settings);
    NamerRecord record(Record::NetworkSettings, 0, length,
                       VisibilityEveryHello);
    if (record.Length() != length) return record;
    uint32_t pos = 0;
    WriteSettingsValue(settings, record.MutableData(), pos);
    return record;
}

}  // namespace

// Appends the four identity records of interface i, or none of them when
// memory ran out (callers check the count).  Reads the interface's name, so
// the caller holds sendLock.
void NamerCore::AddIdentityRecords(RecordList& list, int32_t interfaceIndex) {
    const NetworkInterfaceBase& n = *interfaces[interfaceIndex];
    const uint32_t before = list.Count();

    const char* name = n.getName();

    uint8_t address[U32Size];
    uint32_t addressEnd = 0;
    WriteU32(n.getAddress(), address, addressEnd);

    const bool complete =
        AppendComplete(list, HardwareAddressRecord(deviceMac,
                                                   VisibilityEveryHello)) &&
        AppendComplete(list, NamerRecord(Record::Name,
                                         reinterpret_cast<const uint8_t*>(name),
                                         static_cast<uint32_t>(strlen(name)),
                                         VisibilityEveryHello)) &&
        AppendComplete(list, NamerRecord(Record::Address, address, addressEnd,
                                         VisibilityEveryHello)) &&
        AppendComplete(list, NetworkSettingsRecord(n));
    if (!complete)
        list.Erase(static_cast<int32_t>(before),
                   static_cast<int32_t>(IdentityRecordCount));
}

// Rebuilds the full and the short hello of every interface unless the
// cache is already valid.  Holds sendLock throughout: it reads the table
// and the interfaces' names, and no hello leaves while the entries change.
// The cache counts as valid only when every entry could be built.
// Cost: one pass over the table and two packet allocations per interface.
void NamerCore::BuildHellos() {
    rt::MutexLock guard(sendLock);
    if (hellos.IsFresh()) return;

    bool allBuilt = true;
    for (int32_t i = 0; i < interfaceCount; ++i) {
        RecordList shortList;
        RecordList fullList;
        AddIdentityRecords(shortList, i);
        AddIdentityRecords(fullList, i);
        const bool listsComplete =
            shortList.Count() == IdentityRecordCount &&
            fullList.Count() == IdentityRecordCount &&
            AppendStoredRecords(shortList, records.List(), false) &&
            AppendStoredRecords(fullList, records.List(), true);
        OwningPtr<ByteArray> full;
        OwningPtr<ByteArray> shortHello;
        if (listsComplete) {
            full = BuildPacket(Command::Hello, 0, StatusOk, fullList);
            shortHello = BuildPacket(Command::Hello, 0, StatusOk, shortList);
        }
        allBuilt = hellos.Store(i, std::move(full), std::move(shortHello)) &&
                   allBuilt;
    }
    hellos.SetFresh(allBuilt);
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
            AddIdentityRecords(list, interfaceIndex);
            listComplete = list.Count() == IdentityRecordCount &&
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
