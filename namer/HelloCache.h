// HelloCache: the full and the short hello of every interface, built once
// and reused until something they carry changes.
//
// The cache locks nothing.  In the core, the entries are rebuilt only by
// the thread that sends hellos (the event thread), holding sendLock, which
// guards the table and the names a rebuild reads; the validity flag is
// atomic, because any thread that changes the record table or a name marks
// the cache stale.
#ifndef NAMER_HELLOCACHE_H
#define NAMER_HELLOCACHE_H

#include <stdint.h>

#include <atomic>

#include "namer/NetworkInterfaceBase.h"
#include "namer/util/OwningPtr.h"
#include "namer/util/RecordList.h"
#include "namer/util/SharedArray.h"

class HelloCache {
public:
    // Room for `interfaceCount` pairs; check IsValid() afterwards.
    explicit HelloCache(int32_t interfaceCount);
    ~HelloCache();
    bool IsValid() const { return fullHellos && shortHellos; }

    // Whether every entry is built and still current.
    bool IsFresh() const { return fresh; }
    void MarkStale() { fresh = false; }
    void SetFresh(bool on) { fresh = on; }

    // Builds the full and the short hello of every interface afresh: the
    // identity records of interface i for the device `deviceMac`, then the
    // records of `table` that each kind carries (HelloRecords.h).  A packet
    // whose records could not all be allocated is never stored in a
    // shortened form: its entry stays empty.  The cache is fresh afterwards
    // only when every entry could be built.  Cost: one pass over the table
    // and two packet allocations per interface.
    void Rebuild(NetworkInterfaceBase* const* interfaces, int32_t count,
                 uint64_t deviceMac, const RecordList& table);

    // Stores the pair of interface i (either may be null: memory ran out);
    // true when both are there.
    bool Store(int32_t i, OwningPtr<ByteArray> full,
               OwningPtr<ByteArray> shortHello);
    const ByteArray* Full(int32_t i) const { return fullHellos[i].Get(); }
    const ByteArray* Short(int32_t i) const { return shortHellos[i].Get(); }

private:
    HelloCache(const HelloCache&);
    HelloCache& operator=(const HelloCache&);

    OwningPtr<ByteArray>* fullHellos;
    OwningPtr<ByteArray>* shortHellos;
    std::atomic<bool> fresh;
};

#endif
