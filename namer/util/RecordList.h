// RecordList: a payload or record table held as a SharedArray of records,
// in wire (or storing) order, duplicates of a type allowed.
#ifndef NAMER_UTIL_RECORDLIST_H
#define NAMER_UTIL_RECORDLIST_H

#include <stdint.h>

#include "namer/util/NamerRecord.h"
#include "namer/util/SharedArray.h"

class RecordList : public SharedArray<NamerRecord> {
public:
    RecordList() {}
    RecordList(const RecordList& other) : SharedArray<NamerRecord>(other) {}
    RecordList& operator=(const RecordList& other) {
        SharedArray<NamerRecord>::operator=(other);
        return *this;
    }
    virtual ~RecordList();

    // The first record, in list order, whose type equals `type` (all 32 bits
    // compared), or null.  Points into the list: valid until the list
    // changes or goes.  Linear in the number of records.
    const NamerRecord* Find(int32_t type) const;
    NamerRecord* Find(int32_t type);
};

#endif
