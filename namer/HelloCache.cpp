// HelloCache: the per-interface pairs of cached hellos.
#include "namer/HelloCache.h"

#include <new>
#include <utility>

#include "namer/HelloRecords.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"

// With a count of zero or less, both arrays stay null and IsValid() is false. Each nothrow
// allocation can fail on its own, and the destructor's delete[] accepts a null array.
HelloCache::HelloCache(int32_t interfaceCount)
    : fullHellos(0), shortHellos(0), fresh(false) {
    if (interfaceCount <= 0) return;
    fullHellos = new (std::nothrow) OwningPtr<ByteArray>[interfaceCount];
    shortHellos = new (std::nothrow) OwningPtr<ByteArray>[interfaceCount];
}

HelloCache::~HelloCache() {
    delete[] fullHellos;
    delete[] shortHellos;
}

// Replaces both slots of interface i, even with nulls. i must be below the count given at
// construction.
bool HelloCache::Store(int32_t i, OwningPtr<ByteArray> full,
                       OwningPtr<ByteArray> shortHello) {
    fullHellos[i] = std::move(full);
    shortHellos[i] = std::move(shortHello);
    return fullHellos[i].Get() && shortHellos[i].Get();
}

void HelloCache::Rebuild(NetworkInterfaceBase* const* interfaces, int32_t count,
                         uint64_t deviceMac, const RecordList& table) {
    bool allBuilt = true;
    for (int32_t i = 0; i < count; ++i) {
        RecordList shortList;
        RecordList fullList;
        // The && short-circuits, so the first failed append skips the rest. Both packets then stay
        // empty, and Store overwrites the interface's previous pair with nulls.
        const bool listsComplete =
            AddIdentityRecords(shortList, *interfaces[i], deviceMac) &&
            AddIdentityRecords(fullList, *interfaces[i], deviceMac) &&
            AppendStoredRecords(shortList, table, false) &&
            AppendStoredRecords(fullList, table, true);
        OwningPtr<ByteArray> full;
        OwningPtr<ByteArray> shortHello;
        if (listsComplete) {
            full = BuildPacket(Command::Hello, 0, StatusOk, fullList);
            shortHello = BuildPacket(Command::Hello, 0, StatusOk, shortList);
        }
        // Store is called before "&& allBuilt" so that every interface is still rebuilt after an
        // earlier failure. For example, if interface 0 fails, interface 1 is still stored and the
        // cache stays stale.
        allBuilt = Store(i, std::move(full), std::move(shortHello)) && allBuilt;
    }
    SetFresh(allBuilt);
}
