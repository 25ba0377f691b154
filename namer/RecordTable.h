// RecordTable: the device's own records of types 32 to 127, at most one per
// type, in the order they were stored.
//
// The table locks nothing: once the core's threads run, its callers hold
// the core's `sendLock` (see NamerCore.h).  It tells its caller when a
// change can alter a hello, and the caller marks the hellos stale.
#ifndef NAMER_RECORDTABLE_H
#define NAMER_RECORDTABLE_H

#include <stdint.h>

#include "namer/util/ByteString.h"
#include "namer/util/RecordList.h"

class RecordTable {
public:
    // Stores a copy of the value in place of the record of the same type,
    // at the end of the table.  A type outside 32..127 is ignored.  True
    // when a hello may have changed: a record was replaced, or the new one
    // is carried by a hello (visibility other than 2).
    bool Set(int32_t type, uint32_t length, const uint8_t* bytes,
             int32_t visibility);
    // True when a record of the type was there and is gone.
    bool Remove(int32_t type);

    const NamerRecord* Find(int32_t type) const { return records.Find(type); }
    NamerRecord* Find(int32_t type) { return records.Find(type); }
    // The record's value as text, or "" without one.
    ByteString Text(int32_t type) const;
    const RecordList& List() const { return records; }

private:
    RecordList records;
};

#endif
