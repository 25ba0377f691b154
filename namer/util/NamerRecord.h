// NamerRecord: one type-length-value record with its own copy of the value.
//
// No two records share a buffer: constructing or copying a record copies its
// bytes.  `visibility` says which outgoing packets carry a stored record
// (0 every hello and the boot-up probe, 1 the full hello only, 2 no hello);
// it never goes on the wire.  When the copy of the bytes cannot be allocated
// the record ends up empty (length 0, data null) with its type and
// visibility kept; callers that must tell check Length() against what they
// asked for.
#ifndef NAMER_UTIL_NAMERRECORD_H
#define NAMER_UTIL_NAMERRECORD_H

#include <stdint.h>

// Which outgoing packets carry a stored record.
enum RecordVisibility {
    VisibilityEveryHello = 0,  // every hello and the boot-up probe
    VisibilityFullHello = 1,   // the full hello only
    VisibilityNoHello = 2      // no hello
};

class NamerRecord {
public:
    // Type 0, no value, visibility 1.
    NamerRecord();
    // Copies `length` bytes from `bytes`; a null `bytes` gives `length` zero
    // bytes, to be filled in through MutableData().
    NamerRecord(int32_t type, const uint8_t* bytes, uint32_t length,
                int32_t visibility = VisibilityFullHello);
    NamerRecord(const NamerRecord& other);
    NamerRecord(NamerRecord&& other);
    NamerRecord& operator=(const NamerRecord& other);
    NamerRecord& operator=(NamerRecord&& other);
    ~NamerRecord();

    int32_t Type() const { return type; }
    uint32_t Length() const { return length; }
    const uint8_t* Data() const { return data; }
    uint8_t* MutableData() { return data; }
    int32_t Visibility() const { return visibility; }

    bool InEveryHello() const { return visibility == VisibilityEveryHello; }
    bool InNoHello() const { return visibility == VisibilityNoHello; }

private:
    int32_t type;
    uint32_t length;
    uint8_t* data;
    int32_t visibility;

    // Replaces the value by a copy of `bytes` (zeros when null).
    void CopyValue(const uint8_t* bytes, uint32_t size);
    void TakeValue(NamerRecord& other);
};

#endif
