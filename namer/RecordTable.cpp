// RecordTable: storing, replacing and removing the device's own records.
#include "namer/RecordTable.h"

namespace {

// Stored types run from 32 to 127 inclusive, and Set rejects any other type before it touches the
// table.
const int32_t FirstStoredType = 32;
const int32_t LastStoredType = 127;

}  // namespace

bool RecordTable::Set(int32_t type, uint32_t length, const uint8_t* bytes,
                      int32_t visibility) {
    if (type < FirstStoredType || type > LastStoredType) return false;
    // Removing first keeps at most one record per type and moves the new one to the end: setting
    // type 40 in [40, 50] gives [50, 40].
    const bool replaced = Remove(type);
    records.Append(NamerRecord(type, bytes, length, visibility));
    // A replacement counts even at visibility 2.
    return replaced || visibility != VisibilityNoHello;
}

bool RecordTable::Remove(int32_t type) {
    for (uint32_t i = 0; i < records.Count(); ++i) {
        if (records[i].Type() == type) {
            records.Erase(static_cast<int32_t>(i), 1);
            return true;
        }
    }
    return false;
}

ByteString RecordTable::Text(int32_t type) const {
    const NamerRecord* r = Find(type);
    if (!r) return ByteString();
    // A record of length 0 gives an empty text, and its null data is never read because no bytes
    // are copied.
    return ByteString(r->Data(), 0, r->Length());
}
