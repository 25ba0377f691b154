// CoreRecordAccess: the record operations of a NamerCore, for tests and
// the seed-corpus tool that set or read the table directly.  The core keeps
// them private, since its own code calls them holding sendLock; each
// function here takes sendLock for its one call in the same way, so it may
// run while the core's threads run.  Like any holder of sendLock it must
// not be called from where the core already holds it: the fake transport's
// send hooks and the fake interfaces' getter hooks.
#pragma once

#include <cstdint>
#include <memory>

#include "namer/NamerCore.h"
#include "namer/util/ByteString.h"
#include "namer/util/NamerRecord.h"
#include "win32/Mutex.h"

class CoreRecordAccess {
public:
    static void SetRecord(NamerCore& core, int32_t type, uint32_t length,
                          const uint8_t* bytes, int32_t visibility) {
        rt::MutexLock guard(core.sendLock);
        core.SetRecord(type, length, bytes, visibility);
    }
    static void SetTextRecord(NamerCore& core, int32_t type, const char* text,
                              int32_t visibility) {
        rt::MutexLock guard(core.sendLock);
        core.SetTextRecord(type, text, visibility);
    }
    static void RemoveRecord(NamerCore& core, int32_t type) {
        rt::MutexLock guard(core.sendLock);
        core.RemoveRecord(type);
    }
    // A copy of the stored record, taken under the lock; null when the
    // table holds no record of the type.
    static std::unique_ptr<NamerRecord> FindRecord(NamerCore& core,
                                                   int32_t type) {
        rt::MutexLock guard(core.sendLock);
        const NamerRecord* r = core.FindRecord(type);
        return r ? std::make_unique<NamerRecord>(*r) : nullptr;
    }
    static ByteString GetRecordText(NamerCore& core, int32_t type) {
        rt::MutexLock guard(core.sendLock);
        return core.GetRecordText(type);
    }
};
