// ArrayStorage: the counted element store behind every SharedArray handle.
//
// A storage holds `capacity` constructed elements of which the first `count`
// are in use, and is shared by `refCount` handles.  Growth is exact: a new
// array always has exactly the requested number of slots, so appending to a
// full storage reallocates and copies every element.  A shrink request only
// gives memory back when more than 64 bytes would be spare.  Nothing here
// throws: allocation uses new (std::nothrow), and an array whose byte size
// does not fit in 32 bits counts as exhausted memory.
#ifndef NAMER_UTIL_ARRAYSTORAGE_H
#define NAMER_UTIL_ARRAYSTORAGE_H

#include <stdint.h>

#include <new>

// Spare bytes above which a shrinking request gives its array back.
const uint32_t ArrayShrinkSlack = 64;

// An array of n default-constructed elements (bytes stay uninitialised), or
// null when memory ran out or the byte size does not fit in 32 bits.
template <typename T>
T* NewElementArray(uint32_t n) {
    if (n > UINT32_MAX / sizeof(T)) {
        return 0;
    }
    return new (std::nothrow) T[n];
}

template <typename T>
class ArrayStorage {
public:
    T* items;
    uint32_t count;
    uint32_t capacity;
    int32_t refCount;
    uint8_t owns;

    ArrayStorage() : items(0), count(0), capacity(0), refCount(1), owns(0) {}

    virtual ~ArrayStorage() { FreeItems(); }

    // True when a request for n elements needs a new array: the current one
    // is too small, or shrinking is wanted and it would waste over 64 bytes.
    bool NeedsReallocation(uint32_t n, bool shrink) const {
        if (capacity < n) {
            return true;
        }
        return shrink && static_cast<uint64_t>(capacity - n) * sizeof(T) >
                             ArrayShrinkSlack;
    }

    // count becomes n with unspecified contents; on exhausted memory the
    // storage is left without array (items null, count and capacity 0).
    void Allocate(uint32_t n, bool shrink) {
        if (NeedsReallocation(n, shrink)) {
            FreeItems();
            items = n > 0 ? NewElementArray<T>(n) : 0;
            owns = 1;
            capacity = items ? n : 0;
        }
        count = items ? n : 0;
    }

    // Keeps the first min(count, n) elements.  On exhausted memory the old
    // array stays and count becomes min(n, capacity).  Slots past the new
    // count keep their old values until they are assigned again.
    void Resize(uint32_t n, bool shrink) {
        if (NeedsReallocation(n, shrink)) {
            ReplaceArray(n, items, count < n ? count : n);
        }
        count = n < capacity ? n : capacity;
    }

    // Puts a new array of exactly n slots in place, its first `keep`
    // elements copy-assigned from `source` (which may be the old array).
    // False, with nothing changed, when memory ran out.
    bool ReplaceArray(uint32_t n, const T* source, uint32_t keep) {
        T* fresh = 0;
        if (n > 0) {
            fresh = NewElementArray<T>(n);
            if (!fresh) {
                return false;
            }
        }
        for (uint32_t i = 0; i < keep; ++i) {
            fresh[i] = source[i];
        }
        FreeItems();
        items = fresh;
        owns = 1;
        capacity = n;
        return true;
    }

    ArrayStorage(const ArrayStorage&) = delete;
    ArrayStorage& operator=(const ArrayStorage&) = delete;

private:
    void FreeItems() {
        if (owns) {
            delete[] items;
        }
        items = 0;
    }
};

#endif
