// RecordList: lookup of a record by type.
#include "namer/util/RecordList.h"

// The body is empty; the SharedArray base destructor runs after it.
RecordList::~RecordList() {}

const NamerRecord* RecordList::Find(int32_t type) const {
    for (uint32_t i = 0; i < Count(); ++i) {
        if ((*this)[i].Type() == type) {
            return &(*this)[i];
        }
    }
    return 0;
}

// This reuses the const search; the cast is sound because this object is not const.
NamerRecord* RecordList::Find(int32_t type) {
    const RecordList& self = *this;
    return const_cast<NamerRecord*>(self.Find(type));
}
