// NamerRecord: construction, deep copies and moves of one record.
#include "namer/util/NamerRecord.h"

#include <string.h>

#include <new>

// Visibility 1 matches the default argument of the value constructor.
NamerRecord::NamerRecord() : type(0), length(0), data(0), visibility(1) {}

NamerRecord::NamerRecord(int32_t type, const uint8_t* bytes, uint32_t length,
                         int32_t visibility)
    : type(type), length(0), data(0), visibility(visibility) {
    CopyValue(bytes, length);
}

NamerRecord::NamerRecord(const NamerRecord& other)
    : type(other.type), length(0), data(0), visibility(other.visibility) {
    CopyValue(other.data, other.length);
}

NamerRecord::NamerRecord(NamerRecord&& other)
    : type(other.type), length(0), data(0), visibility(other.visibility) {
    // The moved-from record keeps its type and visibility but loses its value.
    TakeValue(other);
}

NamerRecord& NamerRecord::operator=(const NamerRecord& other) {
    if (this != &other) {
        type = other.type;
        visibility = other.visibility;
        // When the allocation fails, this record ends empty while taking other's type and
        // visibility.
        CopyValue(other.data, other.length);
    }
    return *this;
}

NamerRecord& NamerRecord::operator=(NamerRecord&& other) {
    if (this != &other) {
        type = other.type;
        visibility = other.visibility;
        // The own buffer is freed here because TakeValue overwrites data without freeing it.
        delete[] data;
        TakeValue(other);
    }
    return *this;
}

NamerRecord::~NamerRecord() { delete[] data; }

void NamerRecord::CopyValue(const uint8_t* bytes, uint32_t size) {
    // The old buffer is freed first, so a failed allocation leaves length 0 and data null rather
    // than the old value.
    delete[] data;
    data = 0;
    length = 0;
    // A zero size never allocates, so an empty value always has null data.
    if (size == 0) {
        return;
    }
    data = new (std::nothrow) uint8_t[size];
    if (!data) {
        return;
    }
    if (bytes) {
        memcpy(data, bytes, size);
    } else {
        memset(data, 0, size);
    }
    length = size;
}

// Takes other's buffer; other is left with no value.
void NamerRecord::TakeValue(NamerRecord& other) {
    // The buffer moves without a copy; clearing other keeps the two destructors from deleting it
    // twice.
    data = other.data;
    length = other.length;
    other.data = 0;
    other.length = 0;
}
