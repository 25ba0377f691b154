// The local record table: the device's own records of types 32 to 127, at
// most one per type, in the order they were stored.  Every change that can
// alter a hello marks the hello cache stale.  Once the threads run, callers
// hold `sendLock` (see NamerCore.h).
#include <string.h>

#include "namer/NamerCore.h"

namespace {

const int32_t FirstStoredType = 32;
const int32_t LastStoredType = 127;

}  // namespace

void NamerCore::SetRecord(int32_t type, uint32_t length, const uint8_t* bytes,
                          int32_t visibility) {
    Log(0, "SetRecord type=%d", type);
    if (type < FirstStoredType || type > LastStoredType) return;
    RemoveRecord(type);
    records.Append(NamerRecord(type, bytes, length, visibility));
    if (visibility != VisibilityNoHello) hellos.MarkStale();
}

void NamerCore::SetTextRecord(int32_t type, const char* text,
                              int32_t visibility) {
    SetRecord(type, static_cast<uint32_t>(strlen(text)),
              reinterpret_cast<const uint8_t*>(text), visibility);
}

void NamerCore::RemoveRecord(int32_t type) {
    for (uint32_t i = 0; i < records.Count(); ++i) {
        if (records[i].Type() == type) {
            records.Erase(static_cast<int32_t>(i), 1);
            hellos.MarkStale();
            return;
        }
    }
}

const NamerRecord* NamerCore::FindRecord(int32_t type) const {
    return records.Find(type);
}

ByteString NamerCore::GetRecordText(int32_t type) const {
    const NamerRecord* r = FindRecord(type);
    if (!r) return ByteString();
    return ByteString(r->Data(), 0, r->Length());
}
