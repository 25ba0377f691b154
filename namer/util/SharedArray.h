// SharedArray: a growable array whose storage is shared between handle
// copies and counted.
//
// Copying or returning a handle costs one count increment; elements are only
// copied when a handle that shares its storage is changed.  Resize, Append
// and Erase first give such a handle a storage of its own (copy on write),
// and Allocate and AssignFrom give it a fresh one, so no other handle ever
// sees a stale count or items pointer.  Each handle keeps the storage's items
// and count beside the storage pointer so that reading costs no extra
// indirection.  No operation locks: handles that share a storage belong to
// one thread at a time.  Nothing throws; exhausted memory is reported by the
// results below.
#ifndef NAMER_UTIL_SHAREDARRAY_H
#define NAMER_UTIL_SHAREDARRAY_H

#include <stdint.h>

#include <functional>
#include <new>
#include <utility>

#include "namer/util/ArrayStorage.h"

template <typename T>
class SharedArray {
public:
    SharedArray() : storage(0), items(0), count(0) {}

    // n > 0: n default-constructed elements in an array of exactly n slots
    // (empty when memory ran out).  n = 0: empty, nothing allocated.
    explicit SharedArray(uint32_t n) : storage(0), items(0), count(0) {
        if (n > 0) {
            Allocate(n, true);
        }
    }

    SharedArray(const SharedArray& other)
        : storage(other.storage), items(other.items), count(other.count) {
        if (storage) {
            ++storage->refCount;
        }
    }

    SharedArray& operator=(const SharedArray& other) {
        if (storage != other.storage) {
            ReleaseStorage();
            storage = other.storage;
            if (storage) {
                ++storage->refCount;
            }
            SyncFromStorage();
        }
        return *this;
    }

    virtual ~SharedArray() { ReleaseStorage(); }

    uint32_t Count() const { return count; }
    uint32_t Capacity() const { return storage ? storage->capacity : 0; }

    // No bounds check: callers stay below Count().
    T& operator[](uint32_t i) { return items[i]; }
    const T& operator[](uint32_t i) const { return items[i]; }

    T* Items() { return items; }
    const T* Items() const { return items; }

    // Keeps the first min(Count(), n) elements.  True when the count is n
    // afterwards; on exhausted memory the old elements stay and the count is
    // min(n, Capacity()).  Costs a copy of the kept elements whenever the
    // array is reallocated (growth is exact, so on every growth).
    bool Resize(uint32_t n, bool shrink) {
        if (!storage) {
            if (n == 0) {
                return true;
            }
            if (!CreateStorage()) {
                return false;
            }
        } else if (!Detach(n)) {
            return false;
        }
        storage->Resize(n, shrink);
        SyncFromStorage();
        return count == n;
    }

    // Count becomes n; the contents are unspecified (old or default values).
    // A shared storage is left to its other holders first.  True when there
    // is an array or n is 0; on exhausted memory the array is empty.
    bool Allocate(uint32_t n, bool shrink) {
        if (storage && storage->refCount > 1) {
            ReleaseStorage();
        }
        if (!storage) {
            if (n == 0) {
                return true;
            }
            if (!CreateStorage()) {
                return false;
            }
        }
        storage->Allocate(n, shrink);
        SyncFromStorage();
        return items != 0 || n == 0;
    }

    // Adds a copy of element at the end and returns its index, or -1 with
    // nothing stored when memory ran out or the index would not fit in 31
    // bits.  The element may be one of this array's own.
    int32_t Append(const T& element) { return Store(element); }
    int32_t Append(T&& element) { return Store(std::move(element)); }

    // Removes n elements from index on (all from index on when fewer are
    // left).  Does nothing when index is outside the array or n is negative.
    // Never gives memory back.
    void Erase(int32_t index, int32_t n) {
        if (index < 0 || n < 0 || static_cast<uint32_t>(index) >= count) {
            return;
        }
        const uint32_t first = static_cast<uint32_t>(index);
        const uint32_t removed = static_cast<uint32_t>(n);
        if (!Detach(count)) {
            return;
        }
        if (removed >= count - first) {
            Resize(first, false);
            return;
        }
        for (uint32_t i = first + removed; i < count; ++i) {
            items[i - removed] = items[i];
        }
        Resize(count - removed, false);
    }

    // Replaces all elements by copies of other's, in order.  False when
    // memory ran out (the array is then empty).  Other holders of this
    // handle's former storage keep their contents.
    bool AssignFrom(const SharedArray& other) {
        if (this == &other) {
            return true;
        }
        if (!Allocate(other.count, true)) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            items[i] = other.items[i];
        }
        return true;
    }

private:
    ArrayStorage<T>* storage;
    T* items;
    uint32_t count;

    bool CreateStorage() {
        storage = new (std::nothrow) ArrayStorage<T>();
        return storage != 0;
    }

    void ReleaseStorage() {
        if (storage && --storage->refCount <= 0) {
            delete storage;
        }
        storage = 0;
        SyncFromStorage();
    }

    void SyncFromStorage() {
        items = storage ? storage->items : 0;
        count = storage ? storage->count : 0;
    }

    // Gives a shared handle a storage of its own, with an array of exactly
    // `slots` slots holding the first min(count, slots) elements.  A storage
    // that is not shared is kept as it is.  False, with nothing changed,
    // when memory ran out.
    bool Detach(uint32_t slots) {
        if (!storage || storage->refCount <= 1) {
            return true;
        }
        ArrayStorage<T>* own = new (std::nothrow) ArrayStorage<T>();
        if (!own) {
            return false;
        }
        const uint32_t keep = count < slots ? count : slots;
        if (!own->ReplaceArray(slots, items, keep)) {
            delete own;
            return false;
        }
        own->count = keep;
        --storage->refCount;
        storage = own;
        SyncFromStorage();
        return true;
    }

    template <typename U>
    int32_t Store(U&& element) {
        const uint32_t old = count;
        if (old >= static_cast<uint32_t>(INT32_MAX)) {
            return -1;
        }
        // The element may live in this array, which the growth below frees.
        const bool inside = !std::less<const T*>()(&element, items) &&
                            std::less<const T*>()(&element, items + old);
        const uint32_t source =
            inside ? static_cast<uint32_t>(&element - items) : 0;
        if (!Resize(old + 1, false)) {
            return -1;
        }
        if (inside) {
            items[old] = items[source];
        } else {
            items[old] = std::forward<U>(element);
        }
        return static_cast<int32_t>(old);
    }
};

typedef SharedArray<uint8_t> ByteArray;

#endif
