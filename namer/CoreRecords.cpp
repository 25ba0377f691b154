// The core's side of the record table: every change that can alter a hello
// marks the hello cache stale.  No lock here: once the threads run, callers
// hold `sendLock` (see NamerCore.h).
#include <string.h>

#include "namer/NamerCore.h"

void NamerCore::SetRecord(int32_t type, uint32_t length, const uint8_t* bytes,
                          int32_t visibility) {
    Log(0, "SetRecord type=%d", type);
    if (records.Set(type, length, bytes, visibility)) hellos.MarkStale();
}

void NamerCore::SetTextRecord(int32_t type, const char* text,
                              int32_t visibility) {
    SetRecord(type, static_cast<uint32_t>(strlen(text)),
              reinterpret_cast<const uint8_t*>(text), visibility);
}

void NamerCore::RemoveRecord(int32_t type) {
    if (records.Remove(type)) hellos.MarkStale();
}

const NamerRecord* NamerCore::FindRecord(int32_t type) const {
    return records.Find(type);
}

ByteString NamerCore::GetRecordText(int32_t type) const {
    return records.Text(type);
}
